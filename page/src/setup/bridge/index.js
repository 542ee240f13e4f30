import { inShell } from '@shell/page-api';
import { createContext, useContext } from 'react';
import { createPreviewBridge } from './preview-bridge.js';
import { createShellBridge } from './shell-bridge.js';

/** The shell's bridge inside the window shell, else the preview bridge. */
export function chooseBridge() {
  return inShell() ? createShellBridge() : createPreviewBridge();
}

/** The bridge the page chose at start; every piece that calls out takes it from here. */
export const BridgeContext = createContext(null);

export function useBridge() {
  return useContext(BridgeContext);
}

/** Takes a refused bridge call where the refusal changes nothing on the page. */
export const ignore = () => {};
