import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPreviewBridge } from './preview-bridge.js';

describe('PreviewBridge', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('offers the sample folders and a picked folder', async () => {
    const bridge = createPreviewBridge();
    const info = await bridge.info();
    expect(info.installed).toBeNull();
    expect(info.system).toEqual({
      path: expect.stringMatching(/^C:\\Users\\[^\\]+\\AppData\\Local\\KesselGrint$/),
      free: 182_000_000_000,
      writable: true,
    });
    expect(info.nextToLol).toEqual({ path: 'D:\\Riot Games\\KesselGrint', free: 731_000_000_000, writable: true });
    await expect(bridge.pickFolder('C:\\elsewhere')).resolves.toEqual({
      path: 'E:\\Games\\KesselGrint',
      free: 96_000_000_000,
      writable: true,
    });
  });

  it('simulates an install of about 4.34 s and reports it to the slot', async () => {
    const bridge = createPreviewBridge();
    const events = [];
    await bridge.onProgress((progress) => events.push({ at: Date.now() - start, ...progress }));
    const start = Date.now();
    let resolved = false;
    bridge.install('X:\\ignored', false).then(() => {
      resolved = true;
    });

    await vi.advanceTimersByTimeAsync(4339);
    expect(resolved).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(resolved).toBe(true);

    const downloads = events.filter((event) => event.stage === 'download');
    expect(downloads).toHaveLength(17);
    expect(downloads.map((event) => event.done)).toEqual(Array.from({ length: 17 }, (_, i) => i * 180_000));
    expect(downloads.every((event) => event.total === 2_960_000)).toBe(true);
    expect(events.slice(17)).toEqual([
      { at: 2040, stage: 'verify', done: 0, total: 0 },
      { at: 2540, stage: 'install', done: 0, total: 0 },
      { at: 4340, stage: 'done', done: 1, total: 1 },
    ]);
  });

  it('keeps one slot that a stale remover does not empty', async () => {
    const bridge = createPreviewBridge();
    const callback = vi.fn();
    const removeFirst = await bridge.onProgress(callback);
    const removeSecond = await bridge.onProgress(callback);

    removeFirst();
    bridge.install();
    await vi.advanceTimersByTimeAsync(0);
    expect(callback).toHaveBeenCalledTimes(1);

    removeSecond();
    await vi.advanceTimersByTimeAsync(5000);
    expect(callback).toHaveBeenCalledTimes(1);
  });

  it('hands only the latest registration the events', async () => {
    const bridge = createPreviewBridge();
    const first = vi.fn();
    const second = vi.fn();
    await bridge.onProgress(first);
    await bridge.onProgress(second);
    bridge.install();
    await vi.advanceTimersByTimeAsync(0);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith({ stage: 'download', done: 0, total: 2_960_000 });
  });

  it('opens the maker pages in a new tab', async () => {
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    await createPreviewBridge().openUrl('https://kesselgrint.app/terms');
    expect(open).toHaveBeenCalledWith('https://kesselgrint.app/terms', '_blank');
    open.mockRestore();
  });
});
