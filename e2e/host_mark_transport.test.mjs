// The host's mark of both windows in Chromium: the script the WebKitGTK window
// runs (its transport a message handler whose postMessage answers) and the one
// the WebView2 window runs (window.chrome.webview's web messages, answered by
// request number), each against a stand-in for its transport that plays the
// host's side. The page sees one corvanaHost either way.
//   node e2e/host_mark_transport.test.mjs <print_host_mark>
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, describe, test } from 'node:test';

import { launchBrowser } from './workbench_browser.mjs';

const PRINT_HOST_MARK = process.argv[2];
const SERVER = 'https://corvana.invalid';

// The host's side as the stand-ins play it: one reply per message, and a
// download's events through corvanaHost.deliver before its reply.
function installHost(transport) {
  const reply = (text, deliver) => {
    const message = JSON.parse(text);
    switch (message.operation) {
      case 'version':
        return { ok: true, value: '1.1.0' };
      case 'downloadAndInstall':
        for (const event of [{ event: 'Started', contentLength: 200 }, { event: 'Progress', chunkLength: 200 },
          { event: 'Finished' }]) {
          deliver(message.channel, event);
        }
        return { ok: true, value: null };
      case 'check':
        return { ok: false, error: 'failed' };
      default:
        return { ok: false, error: 'refused', reason: `unknown operation "${message.operation}"` };
    }
  };
  // The version answers late, so that a later call's answer comes first.
  const delay = (text) => (JSON.parse(text).operation === 'version' ? 40 : 0);
  const deliver = (channel, event) => window.corvanaHost.deliver(channel, event);
  window.sentToHost = [];
  if (transport === 'webkit') {
    window.webkit = {
      messageHandlers: {
        corvana: {
          postMessage: (text) => {
            window.sentToHost.push(text);
            return new Promise((resolve) => {
              setTimeout(() => resolve(JSON.stringify(reply(text, deliver))), delay(text));
            });
          },
        },
      },
    };
    return;
  }
  const listeners = new EventTarget();
  const post = (data) => listeners.dispatchEvent(new MessageEvent('message', { data }));
  window.chrome = {
    webview: {
      addEventListener: (type, listener) => listeners.addEventListener(type, listener),
      postMessage: (envelope) => {
        window.sentToHost.push(envelope);
        const { request, message } = JSON.parse(envelope);
        setTimeout(() => {
          const answer = JSON.stringify(reply(message, deliver));
          // Messages that are no answer of this request are passed over.
          post('not json');
          post({ request, reply: answer });
          post(JSON.stringify({ request: request + 1000, reply: answer }));
          post(JSON.stringify({ request, reply: { ok: true } }));
          post(JSON.stringify({ request, reply: answer }));
        }, delay(message));
      },
    },
  };
}

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

for (const transport of ['webkit', 'webview']) {
  describe(`the ${transport} window's mark`, () => {
    let page;
    before(async () => {
      const mark = execFileSync(PRINT_HOST_MARK, [transport, SERVER], { encoding: 'utf8' });
      page = await (await browser.newContext()).newPage();
      await page.addInitScript(installHost, transport);
      await page.addInitScript(mark);
      await page.goto('data:text/html,<title>page</title>');
    });

    test('is a frozen corvanaHost with the server base URL', async () => {
      assert.deepEqual(await page.evaluate(() => {
        const mark = window.corvanaHost;
        window.corvanaHost = null;
        return [Object.isFrozen(mark), mark.serverBaseUrl, window.corvanaHost === mark,
          typeof mark.invoke, typeof mark.deliver];
      }), [true, SERVER, true, 'function', 'function']);
    });

    test('resolves with the value and rejects with the error the host answers', async () => {
      const outcome = (operation, options) => page.evaluate(([op, opts]) => window.corvanaHost.invoke(op, opts)
        .then((value) => ({ value }), (error) => ({ error: error.message })), [operation, options]);
      const cases = [
        ['version', {}, { value: '1.1.0' }],
        ['check', { timeoutMs: 1000 }, { error: 'failed' }],
        ['exit', {}, { error: 'refused: unknown operation "exit"' }],
      ];
      for (const [operation, options, expected] of cases) {
        assert.deepEqual(await outcome(operation, options), expected, operation);
      }
    });

    test('hands a download\'s events to its callback in order, before the reply', async () => {
      assert.deepEqual(await page.evaluate(async () => {
        const seen = [];
        await window.corvanaHost.invoke('downloadAndInstall', {}, (event) => seen.push(event.event));
        seen.push('reply');
        return seen;
      }), ['Started', 'Progress', 'Finished', 'reply']);
    });

    test('matches each reply to its own call when they come back out of order', async () => {
      assert.deepEqual(await page.evaluate(() => Promise.all([
        window.corvanaHost.invoke('version', {}),
        window.corvanaHost.invoke('check', { timeoutMs: 5 }).catch((error) => error.message),
      ])), ['1.1.0', 'failed']);
    });

    test('sends one message per call in the transport\'s form', async () => {
      const sent = await page.evaluate(() => window.sentToHost.slice(0, 2));
      if (transport === 'webkit') {
        assert.deepEqual(sent.map((text) => JSON.parse(text)),
          [{ operation: 'version' }, { timeoutMs: 1000, operation: 'check' }]);
      } else {
        assert.deepEqual(sent.map((text) => JSON.parse(text)), [
          { request: 1, message: '{"operation":"version"}' },
          { request: 2, message: '{"timeoutMs":1000,"operation":"check"}' },
        ]);
      }
    });
  });
}
