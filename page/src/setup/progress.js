import { MAKER_HOST } from '../site.js';
import { formatSize } from './format.js';

/** How often the install curve advances one tick. */
export const INSTALL_TICK_MS = 120;

/**
 * What the installing screen shows for a progress record (or null), in update mode or not, after
 * `ticks` ticks of the install stage: the percentage (unrounded) and the status line.
 */
export function progressView(progress, update, ticks) {
  const stage = progress?.stage ?? 'download';
  if (stage === 'download' && progress != null && progress.total > 0) {
    return {
      percent: (progress.done / progress.total) * 75,
      status: `Downloading… ${formatSize(progress.done)} / ${formatSize(progress.total)}`,
    };
  }
  if (stage === 'verify') {
    return { percent: 78, status: 'Checking the download signature…' };
  }
  if (stage === 'install') {
    return {
      percent: 97 - 17 * Math.exp(-ticks / 25),
      status: update ? 'Updating KesselGrint…' : 'Installing KesselGrint…',
    };
  }
  if (stage === 'done') {
    return { percent: 100, status: 'Done' };
  }
  return { percent: 0, status: `Connecting to ${MAKER_HOST}…` };
}

/** The percentage label: the whole percentage, halves upward. */
export function percentLabel(percent) {
  return `${Math.round(percent)}%`;
}

/** The progress fill's width in percent of its track: never below a 3 % stub. */
export function fillWidth(percent) {
  return Math.max(3, percent);
}
