import '../styles.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BridgeContext, chooseBridge } from './bridge/index.js';
import { SetupPage } from './SetupPage.jsx';

const bridge = chooseBridge();

// The web view shows no context menu anywhere on the page.
document.addEventListener('contextmenu', (event) => event.preventDefault());

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <BridgeContext value={bridge}>
      <SetupPage />
    </BridgeContext>
  </StrictMode>,
);
