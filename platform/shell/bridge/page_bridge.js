// The page side of the shell's bridge (see page_bridge.h), placed at the start of each of the
// shell's own pages before the page's scripts run. The shell embeds this file at build time and
// puts its invoke key and the window's label, as JSON string literals, in place of the two
// markers below (the page's browser tests do the same).
(() => {
  const key = @KEY@;
  const label = @LABEL@;
  const handler = window.webkit.messageHandlers.kgShell;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const pending = new Map();
  const callbacks = new Map();
  let nextCall = 1;
  let nextCallback = 1;
  const bridge = Object.freeze({
    windowLabel: label,
    invoke(name, args = {}) {
      return new Promise((resolve, reject) => {
        const id = nextCall++;
        pending.set(id, { resolve, reject });
        try {
          post(stringify({ key, id, name, args }));
        } catch (error) {
          pending.delete(id);
          reject(error);
        }
      });
    },
    registerCallback(callback) {
      const id = nextCallback++;
      callbacks.set(id, callback);
      return id;
    },
    unregisterCallback(id) {
      callbacks.delete(id);
    },
    __answer(id, ok, value) {
      const call = pending.get(id);
      if (call === undefined) return;
      pending.delete(id);
      (ok ? call.resolve : call.reject)(value);
    },
    __event(callbackId, envelope) {
      const callback = callbacks.get(callbackId);
      if (callback !== undefined) callback(envelope);
    },
  });
  Object.defineProperty(window, "__kgShellBridge", {
    value: bridge,
    writable: false,
    configurable: false,
    enumerable: false,
  });
  document.addEventListener("mousedown", (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element)) return;
    if (target.getAttribute("data-shell-drag-region") !== "true") return;
    const operation = event.detail === 2 ? "internal_toggle_maximize" : "start_dragging";
    bridge.invoke("shell:window/" + operation, { label }).catch(() => {});
    event.preventDefault();
    event.stopPropagation();
  });
})();
