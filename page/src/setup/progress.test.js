import { describe, expect, it } from 'vitest';
import { fillWidth, percentLabel, progressView } from './progress.js';

describe('progressView', () => {
  const download = (done, total) => ({ stage: 'download', done, total });

  it.each([
    ['no progress yet', null, false, 0, 'Connecting to kesselgrint.app…'],
    ['a download of unknown size', download(500_000, 0), false, 0, 'Connecting to kesselgrint.app…'],
    ['the first download step', download(180_000, 2_960_000), false, 4.56, 'Downloading… 0.2 MB / 3.0 MB'],
    ['half the download', download(1_480_000, 2_960_000), false, 37.5, 'Downloading… 1.5 MB / 3.0 MB'],
    ['the whole download', download(2_960_000, 2_960_000), false, 75, 'Downloading… 3.0 MB / 3.0 MB'],
    ['the signature check', { stage: 'verify', done: 0, total: 0 }, false, 78, 'Checking the download signature…'],
    ['the installer run', { stage: 'install', done: 0, total: 0 }, false, 80, 'Installing KesselGrint…'],
    ['the installer run in update mode', { stage: 'install', done: 0, total: 0 }, true, 80, 'Updating KesselGrint…'],
    ['the end', { stage: 'done', done: 1, total: 1 }, false, 100, 'Done'],
    ['an unknown stage', { stage: 'unpack', done: 3, total: 4 }, false, 0, 'Connecting to kesselgrint.app…'],
  ])('%s', (_, progress, update, percent, status) => {
    const view = progressView(progress, update, 0);
    expect(view.percent).toBeCloseTo(percent, 2);
    expect(view.status).toBe(status);
  });

  it.each([
    [0, 80.0, '80%'],
    [5, 83.1, '83%'],
    [10, 85.6, '86%'],
    [25, 90.7, '91%'],
    [50, 94.7, '95%'],
    [75, 96.2, '96%'],
    [88, 96.5, '96%'],
    [89, 96.5, '97%'],
    [100, 96.7, '97%'],
    [500, 97.0, '97%'],
  ])('the install curve after %d ticks is %f (%s)', (ticks, percent, label) => {
    const view = progressView({ stage: 'install', done: 0, total: 0 }, false, ticks);
    expect(view.percent).toBeCloseTo(percent, 1);
    expect(view.percent).toBeLessThan(97);
    expect(percentLabel(view.percent)).toBe(label);
  });
});

describe('percentLabel and fillWidth', () => {
  it.each([
    [0, '0%', 3],
    [2.49, '2%', 3],
    [4.56, '5%', 4.56],
    [37.5, '38%', 37.5],
    [75, '75%', 75],
    [100, '100%', 100],
  ])('a percentage of %f is labelled %s with a fill width of %f', (percent, label, width) => {
    expect(percentLabel(percent)).toBe(label);
    expect(fillWidth(percent)).toBe(width);
  });
});
