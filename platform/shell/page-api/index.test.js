import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentWindow, DRAG_REGION_ATTRIBUTE, inShell, invoke, listen } from './index.js';

// A bridge object as the shell injects it, answering from a table of operations.
function installBridge(answers = {}) {
  const callbacks = new Map();
  let nextCallback = 1;
  const bridge = {
    windowLabel: 'setup',
    invoke: vi.fn(async (name) => {
      const answer = answers[name];
      if (answer instanceof Error) {
        throw answer.message;
      }
      return answer ?? null;
    }),
    registerCallback: vi.fn((fn) => {
      callbacks.set(nextCallback, fn);
      return nextCallback++;
    }),
    unregisterCallback: vi.fn((id) => callbacks.delete(id)),
    deliver: (callbackId, envelope) => callbacks.get(callbackId)?.(envelope),
    callbacks,
  };
  Object.defineProperty(window, '__kgShellBridge', { value: bridge, configurable: true });
  return bridge;
}

afterEach(() => {
  delete window.__kgShellBridge;
});

describe('outside the shell', () => {
  it('reports no shell and refuses calls', async () => {
    expect(inShell()).toBe(false);
    await expect(invoke('info')).rejects.toBe('not running inside the window shell');
    await expect(listen('progress', () => {})).rejects.toBe('not running inside the window shell');
  });
});

describe('inside the shell', () => {
  let bridge;
  beforeEach(() => {
    bridge = installBridge({ info: { installed: null }, 'shell:event/listen': 7 });
  });

  it('forwards calls with an empty argument object by default', async () => {
    expect(inShell()).toBe(true);
    await expect(invoke('info')).resolves.toEqual({ installed: null });
    await invoke('pick_folder', { current: 'C:\\' });
    expect(bridge.invoke.mock.calls).toEqual([
      ['info', {}],
      ['pick_folder', { current: 'C:\\' }],
    ]);
  });

  it('subscribes with a callback, hands over envelopes and removes the subscription once', async () => {
    const handler = vi.fn();
    const remove = await listen('progress', handler);
    const callbackId = bridge.registerCallback.mock.results[0].value;
    expect(bridge.invoke).toHaveBeenCalledWith('shell:event/listen', {
      event: 'progress',
      target: { kind: 'Any' },
      handler: callbackId,
    });

    const envelope = { event: 'progress', id: 7, payload: { stage: 'verify', done: 0, total: 0 } };
    bridge.deliver(callbackId, envelope);
    expect(handler).toHaveBeenCalledWith(envelope);

    await remove();
    await remove();
    expect(bridge.unregisterCallback.mock.calls).toEqual([[callbackId]]);
    expect(bridge.invoke.mock.calls.filter(([name]) => name === 'shell:event/unlisten')).toEqual([
      ['shell:event/unlisten', { event: 'progress', eventId: 7 }],
    ]);
  });

  it('drops the callback when the shell refuses the subscription', async () => {
    bridge = installBridge({ 'shell:event/listen': new Error('Command shell:event/listen not allowed by ACL') });
    await expect(listen('progress', () => {})).rejects.toBe('Command shell:event/listen not allowed by ACL');
    expect(bridge.callbacks.size).toBe(0);
  });

  it('addresses the page window by its label', async () => {
    const window = currentWindow();
    expect(window.label).toBe('setup');
    await window.minimize();
    await window.close();
    expect(bridge.invoke.mock.calls).toEqual([
      ['shell:window/minimize', { label: 'setup' }],
      ['shell:window/close', { label: 'setup' }],
    ]);
  });
});

it('names the drag-region attribute', () => {
  expect(DRAG_REGION_ATTRIBUTE).toBe('data-shell-drag-region');
});
