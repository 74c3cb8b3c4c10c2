import { expect, test } from 'vitest';
import { markupParts } from './report_markup';

test('a report\'s markup splits into its start tag, its top-level blocks and its end tag', () => {
  const report =
    '<article class="feishu-report" data-copy-revision="daily-copy-v2">' +
    '<div class="report-title"><strong>日报</strong></div>' +
    'a &lt;b&gt; text' +
    '<img src="data:image/png;base64,AAA=" alt="x > y">' +
    '<div class="table-scroll"><table><tbody><tr><td>1<br>2</td></tr></tbody></table></div>' +
    '<!-- a <div> in a comment -->' +
    '<div title="&quot;<p>&quot;"><div><div></div></div></div>' +
    '</article>';
  expect(markupParts(report)).toEqual({
    start: '<article class="feishu-report" data-copy-revision="daily-copy-v2">',
    children: [
      '<div class="report-title"><strong>日报</strong></div>',
      'a &lt;b&gt; text',
      '<img src="data:image/png;base64,AAA=" alt="x > y">',
      '<div class="table-scroll"><table><tbody><tr><td>1<br>2</td></tr></tbody></table></div>',
      '<!-- a <div> in a comment -->',
      '<div title="&quot;<p>&quot;"><div><div></div></div></div>',
    ],
    end: '</article>',
  });
  expect(markupParts('<article class="feishu-report"></article>')).toEqual({
    start: '<article class="feishu-report">', children: [], end: '</article>',
  });
});

test.each([
  ['empty markup', ''],
  ['text', 'report'],
  ['two elements', '<div></div><div></div>'],
  ['an element and text', '<div></div>x'],
  ['a void element', '<img src="a">'],
  ['an end tag left open', '<article><div></article>'],
  ['an end tag too many', '<article></div></article>'],
  ['a tag never closed', '<article><div class="x></article>'],
  ['a style element inside', '<article><style>div{}</style></article>'],
  ['another element\'s end', '<article><div></div></section>'],
])('no parts for %s: the markup is put in whole', (_, markup) => {
  expect(markupParts(markup)).toBeNull();
});
