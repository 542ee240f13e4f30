// A scripted window shell for the built page: the bridge object is installed before the page's
// scripts run, exactly as the shell's document-start script defines it, and its messages come
// here, where the test answers them and sends events.

// Runs in the page. Mirrors the shell's injected script: invoke posts {key, id, name, args} to
// the "kgShell" message handler and is answered through __answer; events arrive through __event;
// a left press on an element that itself carries the drag-region marker moves the window.
function installShellBridge() {
  window.webkit = { messageHandlers: { kgShell: { postMessage: (text) => window.__kgTestShellPost(text) } } };
  const pending = new Map();
  const callbacks = new Map();
  let nextId = 1;
  let nextCallback = 1;
  const bridge = {
    windowLabel: 'setup',
    invoke(name, args = {}) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        const message = { key: 'test-invoke-key-00000', id, name, args };
        window.webkit.messageHandlers.kgShell.postMessage(JSON.stringify(message));
      });
    },
    registerCallback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    __answer(id, ok, value) {
      const call = pending.get(id);
      pending.delete(id);
      if (call) (ok ? call.resolve : call.reject)(value);
    },
    __event(callbackId, envelope) {
      callbacks.get(callbackId)?.(envelope);
    },
  };
  Object.defineProperty(window, '__kgShellBridge', { value: bridge, writable: false, configurable: false });
  document.addEventListener(
    'mousedown',
    (event) => {
      if (event.button !== 0 || event.target?.getAttribute?.('data-shell-drag-region') !== 'true') return;
      const operation = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging';
      bridge.invoke(`shell:window/${operation}`, { label: bridge.windowLabel });
      event.preventDefault();
      event.stopPropagation();
    },
    true,
  );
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
    await this.page.addInitScript(installShellBridge);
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
    return new Promise((resolve) =>
      this.waiters.push((message) => message.name === name && (resolve(message), true)),
    );
  }

  answer(message, ok, value) {
    this.reply(message.id, ok, value);
  }

  async emit(event, payload) {
    for (const [id, { event: name, handler }] of this.subscriptions) {
      if (name === event) {
        await this.page.evaluate(([handler, envelope]) => window.__kgShellBridge.__event(handler, envelope), [
          handler,
          { event, id, payload },
        ]);
      }
    }
  }
}
