// A whole row that toggles an option; the native checkbox stays focusable but out of sight.
export function OptionCheckbox({ checked, onChange, label }) {
  return (
    <label className="option">
      <input
        type="checkbox"
        className="option-input"
        checked={checked}
        onChange={(event) => onChange(event.target.checked)}
      />
      <span className="option-box" aria-hidden="true">
        {checked && (
          <svg className="option-check" viewBox="0 0 12 12">
            <path
              d="M2.5 6.2l2.3 2.3 4.7-5"
              fill="none"
              stroke="currentColor"
              strokeWidth="2"
              strokeLinecap="round"
              strokeLinejoin="round"
            />
          </svg>
        )}
      </span>
      <span className="option-label">{label}</span>
    </label>
  );
}
