// Stand-in for the window shell when the page is opened in an ordinary browser: sample folders
// and a simulated install; nothing leaves the page except the terms links, which open new tabs.

const SAMPLE_USER = 'Player';
const DOWNLOAD_TOTAL = 2_960_000;
const DOWNLOAD_STEP = 180_000;

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function createPreviewBridge() {
  // One progress callback slot for the whole page; a registration owns it until replaced.
  let slot = null;
  const send = (stage, done, total) => slot?.({ stage, done, total });

  return {
    info: async () => ({
      installed: null,
      system: { path: `C:\\Users\\${SAMPLE_USER}\\AppData\\Local\\KesselGrint`, free: 182_000_000_000, writable: true },
      nextToLol: { path: 'D:\\Riot Games\\KesselGrint', free: 731_000_000_000, writable: true },
    }),
    pickFolder: async () => ({ path: 'E:\\Games\\KesselGrint', free: 96_000_000_000, writable: true }),
    install: async () => {
      for (let done = 0; done <= DOWNLOAD_TOTAL; done += DOWNLOAD_STEP) {
        send('download', done, DOWNLOAD_TOTAL);
        await wait(120);
      }
      send('verify', 0, 0);
      await wait(500);
      send('install', 0, 0);
      await wait(1800);
      send('done', 1, 1);
      return null;
    },
    launch: async () => null,
    openUrl: async (url) => {
      window.open(url, '_blank');
      return null;
    },
    onProgress: async (callback) => {
      const registration = (progress) => callback(progress);
      slot = registration;
      return () => {
        if (slot === registration) {
          slot = null;
        }
      };
    },
    minimize: async () => {},
    close: async () => {},
  };
}
