import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chooseBridge } from './index.js';

// The shell's bridge object with a scripted answer per operation.
function installShellBridge(answers) {
  const callbacks = new Map();
  const bridge = {
    windowLabel: 'setup',
    invoke: vi.fn(async (name) => {
      if (!(name in answers)) {
        throw `Command ${name} not found`;
      }
      return answers[name];
    }),
    registerCallback: vi.fn((fn) => {
      callbacks.set(callbacks.size + 1, fn);
      return callbacks.size;
    }),
    unregisterCallback: vi.fn((id) => callbacks.delete(id)),
    callbacks,
  };
  Object.defineProperty(window, '__kgShellBridge', { value: bridge, configurable: true });
  return bridge;
}

describe('ShellBridge', () => {
  let shell;
  let bridge;
  beforeEach(() => {
    shell = installShellBridge({
      info: { installed: '', system: null, nextToLol: null },
      pick_folder: null,
      install: null,
      launch: null,
      open_url: null,
      'shell:event/listen': 3,
      'shell:event/unlisten': null,
      'shell:window/minimize': null,
      'shell:window/close': null,
    });
    bridge = chooseBridge();
  });
  afterEach(() => {
    delete window.__kgShellBridge;
  });

  it('calls the commands with named arguments', async () => {
    await expect(bridge.info()).resolves.toEqual({ installed: '', system: null, nextToLol: null });
    await expect(bridge.pickFolder('')).resolves.toBeNull();
    await bridge.install('C:\\KesselGrint', false);
    await bridge.launch('C:\\KesselGrint', true);
    await bridge.openUrl('https://kesselgrint.app/privacy');
    await expect(bridge.minimize()).resolves.toBeUndefined();
    await expect(bridge.close()).resolves.toBeUndefined();
    expect(shell.invoke.mock.calls).toEqual([
      ['info', {}],
      ['pick_folder', { current: '' }],
      ['install', { path: 'C:\\KesselGrint', desktop: false }],
      ['launch', { path: 'C:\\KesselGrint', autostart: true }],
      ['open_url', { url: 'https://kesselgrint.app/privacy' }],
      ['shell:window/minimize', { label: 'setup' }],
      ['shell:window/close', { label: 'setup' }],
    ]);
  });

  it('passes a command error text through', async () => {
    shell.invoke.mockRejectedValueOnce('the download is damaged or was not signed by KesselGrint');
    await expect(bridge.install('C:\\KesselGrint', true)).rejects.toBe(
      'the download is damaged or was not signed by KesselGrint',
    );
  });

  it('hands progress callbacks only the payload and ends the subscription', async () => {
    const callback = vi.fn();
    const remove = await bridge.onProgress(callback);
    const payload = { stage: 'download', done: 10, total: 20 };
    shell.callbacks.get(1)({ event: 'progress', id: 3, payload });
    expect(callback).toHaveBeenCalledWith(payload);

    await remove();
    expect(shell.callbacks.size).toBe(0);
    expect(shell.invoke).toHaveBeenLastCalledWith('shell:event/unlisten', { event: 'progress', eventId: 3 });
  });
});
