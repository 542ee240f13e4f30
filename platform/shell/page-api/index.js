// Page-side interface to the window shell. The shell injects `window.__kgShellBridge` into its own
// pages before their scripts run; pages reach the shell only through the functions below.

/** Marks an element (the element itself, not its descendants) as a handle that moves the window. */
export const DRAG_REGION_ATTRIBUTE = 'data-shell-drag-region';

function shellBridge() {
  return typeof window === 'undefined' ? undefined : window.__kgShellBridge;
}

/** True when the page runs inside the window shell. */
export function inShell() {
  return shellBridge() != null;
}

/**
 * Calls a program command ("info") or a shell operation ("shell:window/close") with a JSON object
 * of named arguments. Resolves with the answer; rejects with the error value (a text for commands).
 */
export function invoke(name, args = {}) {
  const bridge = shellBridge();
  if (bridge == null) {
    return Promise.reject('not running inside the window shell');
  }
  return bridge.invoke(name, args);
}

/**
 * Subscribes to an event sent to any target. The handler receives each envelope
 * `{event, id, payload}`. Resolves with an async remover that drops the handler and ends the
 * subscription in the shell.
 */
export async function listen(event, handler) {
  const bridge = shellBridge();
  if (bridge == null) {
    throw 'not running inside the window shell';
  }
  const callbackId = bridge.registerCallback(handler);
  let eventId;
  try {
    eventId = await bridge.invoke('shell:event/listen', { event, target: { kind: 'Any' }, handler: callbackId });
  } catch (error) {
    bridge.unregisterCallback(callbackId);
    throw error;
  }
  let removed = false;
  return async () => {
    if (removed) {
      return;
    }
    removed = true;
    bridge.unregisterCallback(callbackId);
    await bridge.invoke('shell:event/unlisten', { event, eventId });
  };
}

/** The page's own window: its label and the operations that address it. */
export function currentWindow() {
  const label = shellBridge()?.windowLabel;
  return {
    label,
    minimize: () => invoke('shell:window/minimize', { label }),
    close: () => invoke('shell:window/close', { label }),
  };
}
