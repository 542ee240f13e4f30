import { locationDrive } from '../format.js';

const LABELS = ['System drive', 'Next to League of Legends'];

// One of the proposed folders; pressed while it is the chosen folder.
export function LocationChip({ option, position, location, setLocation }) {
  const pressed = location != null && location.path === option.path;
  const drive = locationDrive(option);
  return (
    <button type="button" className="chip" aria-pressed={pressed} onClick={() => setLocation(option)}>
      {drive == null ? LABELS[position] : `${LABELS[position]} (${drive})`}
    </button>
  );
}
