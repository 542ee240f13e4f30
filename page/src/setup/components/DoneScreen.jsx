import { ignore, useBridge } from '../bridge/index.js';

const READY_TEXT =
  'It lives in the system tray next to the clock. Open it to turn on auto-accept, bans, picks and build import - ' +
  'English and Polish are both built in.';

export function DoneScreen({ onLaunch }) {
  const bridge = useBridge();
  return (
    <div className="screen done">
      <div className="upper">
        <div className="mark mark-done pop-in">
          <svg viewBox="0 0 24 24" aria-hidden="true">
            <path
              d="M5 12.5l4.5 4.5L19 7.5"
              fill="none"
              stroke="currentColor"
              strokeWidth="2.6"
              strokeLinecap="round"
              strokeLinejoin="round"
            />
          </svg>
        </div>
        <h1 className="heading">KesselGrint is ready!</h1>
        <p className="done-text">{READY_TEXT}</p>
      </div>
      <div className="foot">
        <button type="button" className="accent-button launch-button" onClick={onLaunch}>
          Launch KesselGrint
        </button>
        <button type="button" className="plain-close" onClick={() => bridge.close().catch(ignore)}>
          Close
        </button>
      </div>
    </div>
  );
}
