export function ErrorScreen({ error, onRetry }) {
  return (
    <div className="screen error">
      <div className="upper">
        <div className="mark mark-error">
          <svg viewBox="0 0 24 24" aria-hidden="true">
            <path d="M12 7v6M12 16.5v.5" fill="none" stroke="currentColor" strokeWidth="2.6" strokeLinecap="round" />
          </svg>
        </div>
        <h1 className="heading">Installation failed</h1>
        <p className="error-message">{error}</p>
      </div>
      <div className="foot">
        <button type="button" className="retry" onClick={onRetry}>
          Try again
        </button>
      </div>
    </div>
  );
}
