import { useEffect, useState } from 'react';
import { fillWidth, INSTALL_TICK_MS, percentLabel, progressView } from '../progress.js';

export function InstallingScreen({ progress, update }) {
  const [ticks, setTicks] = useState(0);
  const stage = progress?.stage ?? 'download';

  // The install curve advances only while the installer runs.
  useEffect(() => {
    if (stage !== 'install') {
      return undefined;
    }
    const timer = setInterval(() => setTicks((count) => count + 1), INSTALL_TICK_MS);
    return () => clearInterval(timer);
  }, [stage]);

  const { percent, status } = progressView(progress, update, ticks);
  return (
    <div className="screen installing">
      <img className="installing-logo kessel-spin" src="/logo.svg" alt="" draggable="false" />
      <h1 className="heading">{update ? 'Updating…' : 'Installing…'}</h1>
      <p className="status">{status}</p>
      <div className="track">
        <div className="fill progress-shine" style={{ width: `${fillWidth(percent)}%` }} />
      </div>
      <p className="percent">{percentLabel(percent)}</p>
    </div>
  );
}
