import { currentWindow, invoke, listen } from '@shell/page-api';

/** The bridge inside the window shell: the program's commands and the shell's own operations. */
export function createShellBridge() {
  return {
    info: () => invoke('info'),
    pickFolder: (current) => invoke('pick_folder', { current }),
    install: (path, desktop) => invoke('install', { path, desktop }),
    launch: (path, autostart) => invoke('launch', { path, autostart }),
    openUrl: (url) => invoke('open_url', { url }),
    onProgress: (callback) => listen('progress', (envelope) => callback(envelope.payload)),
    minimize: async () => {
      await currentWindow().minimize();
    },
    close: async () => {
      await currentWindow().close();
    },
  };
}
