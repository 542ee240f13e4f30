// Stand-in for the main product's page, which is built with the product itself: it shares the
// style sheet, React and the shell's page-side interface with the setup page.
import '../styles.css';
import { inShell } from '@shell/page-api';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

function ProductPage() {
  return (
    <main className="product">
      <img className="product-logo" src="/logo.svg" alt="" draggable="false" />
      <h1 className="heading">KesselGrint</h1>
      <p className="product-note">{inShell() ? 'Running in the window shell.' : 'Running in a browser.'}</p>
    </main>
  );
}

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <ProductPage />
  </StrictMode>,
);
