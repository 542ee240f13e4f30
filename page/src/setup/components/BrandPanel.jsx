import { MAKER_HOST } from '../../site.js';

const FEATURES = [
  { title: 'Auto-accept', line: 'Never miss a queue pop' },
  { title: 'Bans & picks', line: 'Your champions, per role' },
  { title: 'Runes & builds', line: `From ${MAKER_HOST} stats` },
  { title: 'Live game', line: 'Every rank on the loading screen' },
];

export function BrandPanel() {
  return (
    <aside className="brand-panel">
      <div className="brand-backdrop" aria-hidden="true" />
      <div className="brand-group">
        <img className="brand-logo kessel-float" src="/logo.svg" alt="" draggable="false" />
        <p className="brand-name">
          Kessel<span className="brand-name-accent">Grint</span>
        </p>
        <p className="brand-tagline">Your League of Legends assistant</p>
      </div>
      <ul className="features">
        {FEATURES.map(({ title, line }) => (
          <li key={title} className="feature">
            <span className="feature-dot" aria-hidden="true" />
            <span className="feature-text">
              <span className="feature-title">{title}</span>
              <span className="feature-line">{line}</span>
            </span>
          </li>
        ))}
      </ul>
      <p className="brand-footer">{MAKER_HOST}</p>
    </aside>
  );
}
