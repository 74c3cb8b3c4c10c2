import { expect, test } from 'vitest';
import { serverUrl } from './host_mark';

// The scope the page runs in, with or without the host's mark.
const cases: { name: string; scope: object; url: string }[] = [
  { name: 'in a browser the path stays relative to the page', scope: {}, url: '/api/q9-rewrite' },
  {
    name: 'inside the host the base URL comes first',
    scope: { corvanaHost: Object.freeze({ serverBaseUrl: 'https://calls.example:8443' }) },
    url: 'https://calls.example:8443/api/q9-rewrite',
  },
  {
    name: 'a base URL ending with a slash gives one slash',
    scope: { corvanaHost: Object.freeze({ serverBaseUrl: 'https://calls.example/' }) },
    url: 'https://calls.example/api/q9-rewrite',
  },
  {
    name: 'a mark that is not frozen is no mark',
    scope: { corvanaHost: { serverBaseUrl: 'https://elsewhere.example' } },
    url: '/api/q9-rewrite',
  },
  {
    name: 'a mark without a text base URL is no mark',
    scope: { corvanaHost: Object.freeze({ serverBaseUrl: 42 }) },
    url: '/api/q9-rewrite',
  },
];

test.each(cases)('$name', ({ scope, url }) => {
  expect(serverUrl('/api/q9-rewrite', scope)).toBe(url);
});
