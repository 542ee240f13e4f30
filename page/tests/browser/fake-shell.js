// A scripted window shell for the built page. The page gets the shell's own bridge script
// (platform/shell/bridge/page_bridge.js) before its scripts run, with the values the shell puts
// in; the script posts its calls to the "kgShell" message handler, which here hands them to the
// test, and the test answers them and sends events through the bridge object, as the shell does.
import { readFileSync } from 'node:fs';

const INVOKE_KEY = 'test-invoke-key-00000';
const WINDOW_LABEL = 'setup';

/** The shell's bridge script with this shell's invoke key and window label, as JSON literals. */
function bridgeScript() {
  const script = new URL('../../../platform/shell/bridge/page_bridge.js', import.meta.url);
  return readFileSync(script, 'utf8')
    .replace('@KEY@', () => JSON.stringify(INVOKE_KEY))
    .replace('@LABEL@', () => JSON.stringify(WINDOW_LABEL));
}

// Runs in the page: the stand-in for the web view's script-message handler.
function installMessageHandler() {
  window.webkit = { messageHandlers: { kgShell: { postMessage: (text) => window.__kgTestShellPost(text) } } };
}

/**
 * The test's side of the shell. `answers` maps an operation name to its answer: a value
 * (resolves), `{ reject: value }` (rejects) or `HOLD` (left pending until `answer` is called).
 */
export const HOLD = Symbol('hold');

export class FakeShell {
  constructor(page, answers) {
    this.page = page;
    this.answers = answers;
    this.calls = [];
    this.subscriptions = new Map();
    this.nextSubscription = 100;
    this.waiters = [];
  }

  async install() {
    await this.page.exposeBinding('__kgTestShellPost', (_, text) => this.receive(JSON.parse(text)));
    await this.page.addInitScript(installMessageHandler);
    await this.page.addInitScript({ content: bridgeScript() });
  }

  receive(message) {
    this.calls.push(message);
    const answer = this.answers[message.name] ?? { reject: `Command ${message.name} not found` };
    if (message.name === 'shell:event/listen' && !answer.reject) {
      const id = this.nextSubscription++;
      this.subscriptions.set(id, message.args);
      this.reply(message.id, true, id);
    } else if (message.name === 'shell:event/unlisten') {
      this.subscriptions.delete(message.args.eventId);
      this.reply(message.id, true, null);
    } else if (answer !== HOLD) {
      this.reply(message.id, !answer.reject, answer.reject ?? answer.value ?? null);
    }
    this.waiters = this.waiters.filter((waiter) => !waiter(message));
  }

  reply(id, ok, value) {
    // Not awaited, as the shell does not wait for its answers; a page closed meanwhile drops them.
    this.page
      .evaluate(([id, ok, value]) => window.__kgShellBridge.__answer(id, ok, value), [id, ok, value])
      .catch(() => {});
  }

  /** The first call of that name, waiting for it if it has not come yet. */
  call(name) {
    const seen = this.calls.find((call) => call.name === name);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve) => this.waiters.push((message) => message.name === name && (resolve(message), true)));
  }

  answer(message, ok, value) {
    this.reply(message.id, ok, value);
  }

  async emit(event, payload) {
    for (const [id, { event: name, handler }] of this.subscriptions) {
      if (name === event) {
        await this.page.evaluate(
          ([handler, envelope]) => window.__kgShellBridge.__event(handler, envelope),
          [handler, { event, id, payload }],
        );
      }
    }
  }
}
