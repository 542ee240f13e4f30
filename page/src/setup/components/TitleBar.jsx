import { DRAG_REGION_ATTRIBUTE } from '@shell/page-api';
import { ignore, useBridge } from '../bridge/index.js';

function LineIcon({ path }) {
  return (
    <svg className="title-icon" viewBox="0 0 12 12" aria-hidden="true">
      <path d={path} fill="none" stroke="currentColor" strokeWidth="1.4" strokeLinecap="round" />
    </svg>
  );
}

// The window's title strip: the strip itself moves the window (the shell's page script handles
// presses on it); its buttons do not.
export function TitleBar() {
  const bridge = useBridge();
  const dragRegion = { [DRAG_REGION_ATTRIBUTE]: 'true' };
  return (
    <div className="title-bar" {...dragRegion}>
      <button
        type="button"
        className="title-button"
        aria-label="Minimize"
        onClick={() => bridge.minimize().catch(ignore)}
      >
        <LineIcon path="M2 6h8" />
      </button>
      <button
        type="button"
        className="title-button title-close"
        aria-label="Close"
        onClick={() => bridge.close().catch(ignore)}
      >
        <LineIcon path="M2.5 2.5l7 7M9.5 2.5l-7 7" />
      </button>
    </div>
  );
}
