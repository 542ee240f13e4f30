import { PRIVACY_URL, TERMS_URL } from '../../site.js';
import { ignore, useBridge } from '../bridge/index.js';
import { formatSize, locationDrive } from '../format.js';
import { isUpdate } from '../update-mode.js';
import { LocationChip } from './LocationChip.jsx';
import { OptionCheckbox } from './OptionCheckbox.jsx';

function FolderIcon() {
  return (
    <svg className="folder-icon" viewBox="0 0 24 24" aria-hidden="true">
      <path
        d="M3 6.5A2.5 2.5 0 0 1 5.5 4h4l2 2.2h7A2.5 2.5 0 0 1 21 8.7v8.8a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17.5z"
        fill="currentColor"
      />
    </svg>
  );
}

function spaceLine(location, update) {
  if (location == null || location.free == null) {
    return update ? 'Current installation' : ' ';
  }
  const free = `${formatSize(location.free)} free`;
  const drive = locationDrive(location);
  return drive == null ? free : `${free} on ${drive}`;
}

export function WelcomeScreen({
  info,
  location,
  setLocation,
  desktop,
  setDesktop,
  autostart,
  setAutostart,
  onInstall,
}) {
  const bridge = useBridge();
  const update = isUpdate(info);
  const proposals = [info?.system, info?.nextToLol].filter((option) => option != null);
  const showChips = !update && proposals.length === 2;

  const change = () => {
    bridge.pickFolder(location?.path ?? '').then((answer) => {
      if (answer != null) {
        setLocation(answer);
      }
    }, ignore);
  };
  const open = (url) => bridge.openUrl(url).catch(ignore);

  return (
    <div className="screen welcome">
      <h1 className="heading">{update ? 'Update KesselGrint' : 'Install KesselGrint'}</h1>
      <p className="welcome-lead">
        {update
          ? 'KesselGrint is already installed - this will update it to the latest version.'
          : 'Auto-accept, bans & picks, runes and builds - right inside your League client.'}
      </p>
      <p className="caption">Install location</p>
      <div className="location-card">
        <div className="folder-tile">
          <FolderIcon />
        </div>
        <div className="folder-lines">
          <p className="folder-path" title={location?.path}>
            {location?.path ?? '…'}
          </p>
          <p className="folder-space">{spaceLine(location, update)}</p>
        </div>
        {!update && (
          <button type="button" className="change" onClick={change}>
            Change
          </button>
        )}
      </div>
      {showChips && (
        <div className="chips">
          {proposals.map((option, position) => (
            <LocationChip
              key={position}
              option={option}
              position={position}
              location={location}
              setLocation={setLocation}
            />
          ))}
        </div>
      )}
      {location != null && !location.writable && (
        <p className="admin-hint">Windows will ask for administrator permission to install here.</p>
      )}
      <div className="options">
        {!update && <OptionCheckbox checked={desktop} onChange={setDesktop} label="Create a desktop shortcut" />}
        <OptionCheckbox checked={autostart} onChange={setAutostart} label="Start KesselGrint with Windows" />
      </div>
      <div className="foot">
        <button type="button" className="accent-button install-button" disabled={location == null} onClick={onInstall}>
          {update ? 'Update' : 'Install'}
        </button>
        <p className="terms">
          By installing, you agree to the{' '}
          <button type="button" className="terms-link" onClick={() => open(TERMS_URL)}>
            Terms of Service
          </button>{' '}
          and{' '}
          <button type="button" className="terms-link" onClick={() => open(PRIVACY_URL)}>
            Privacy Policy
          </button>
          .
        </p>
      </div>
    </div>
  );
}
