import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { BridgeContext } from './bridge/index.js';
import { SetupPage } from './SetupPage.jsx';

function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}

const SYSTEM = { path: 'C:\\Users\\Ana\\AppData\\Local\\KesselGrint', free: 182_000_000_000, writable: true };
const NEXT_TO_LOL = { path: 'D:\\Riot Games\\KesselGrint', free: 731_000_000_000, writable: true };
const NEW_INSTALL = { installed: null, system: SYSTEM, nextToLol: NEXT_TO_LOL };

// A bridge whose answers the test hands out when it wants them.
function fakeBridge() {
  const pending = { info: deferred(), install: [], pickFolder: [] };
  const subscribers = new Set();
  const bridge = {
    info: vi.fn(() => pending.info.promise),
    pickFolder: vi.fn(() => {
      const answer = deferred();
      pending.pickFolder.push(answer);
      return answer.promise;
    }),
    install: vi.fn(() => {
      const answer = deferred();
      pending.install.push(answer);
      return answer.promise;
    }),
    launch: vi.fn(async () => null),
    openUrl: vi.fn(async () => null),
    onProgress: vi.fn(async (callback) => {
      const registration = { callback };
      subscribers.add(registration);
      return () => subscribers.delete(registration);
    }),
    minimize: vi.fn(async () => {}),
    close: vi.fn(async () => {}),
  };
  return {
    bridge,
    subscribers,
    answerInfo: (info) => act(async () => pending.info.resolve(info)),
    failInfo: () => act(async () => pending.info.reject('no')),
    answerPick: (location) => act(async () => pending.pickFolder.shift().resolve(location)),
    answerInstall: () => act(async () => pending.install.shift().resolve(null)),
    failInstall: (reason) => act(async () => pending.install.shift().reject(reason)),
    emit: (progress) =>
      act(async () => {
        for (const { callback } of subscribers) callback(progress);
      }),
  };
}

async function renderPage(fake, { strict = false } = {}) {
  const page = (
    <BridgeContext value={fake.bridge}>
      <SetupPage />
    </BridgeContext>
  );
  await act(async () => render(strict ? <StrictMode>{page}</StrictMode> : page));
}

const heading = () => screen.getByRole('heading', { level: 1 }).textContent;
const button = (name) => screen.getByRole('button', { name });
const queryButton = (name) => screen.queryByRole('button', { name });
const checkbox = (name) => screen.getByRole('checkbox', { name });
const chips = () => document.querySelectorAll('.chip').length;
const pressedChips = () => screen.queryAllByRole('button', { pressed: true }).map((chip) => chip.textContent);
const pathLine = () => document.querySelector('.folder-path');
const spaceLine = () => document.querySelector('.folder-space').textContent;

afterEach(cleanup);

describe('WelcomeScreen', () => {
  it('before info answers offers a new install with nothing to install yet', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    expect(heading()).toBe('Install KesselGrint');
    expect(pathLine().textContent).toBe('…');
    expect(pathLine().hasAttribute('title')).toBe(false);
    expect(spaceLine()).toBe(' ');
    expect(queryButton('Change')).not.toBeNull();
    expect(chips()).toBe(0);
    expect(screen.queryByText(/administrator permission/)).toBeNull();
    expect(checkbox('Create a desktop shortcut').checked).toBe(true);
    expect(checkbox('Start KesselGrint with Windows').checked).toBe(true);
    expect(button('Install').disabled).toBe(true);
  });

  it('proposes the system folder with both chips', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo(NEW_INSTALL);
    expect(pathLine().textContent).toBe(SYSTEM.path);
    expect(pathLine().title).toBe(SYSTEM.path);
    expect(spaceLine()).toBe('182 GB free on C:');
    expect(pressedChips()).toEqual(['System drive (C:)']);
    fireEvent.click(button('Next to League of Legends (D:)'));
    expect(pressedChips()).toEqual(['Next to League of Legends (D:)']);
    expect(spaceLine()).toBe('731 GB free on D:');
    expect(button('Install').disabled).toBe(false);
  });

  it("names a Linux folder's drive by the mount point the program reports", async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo({
      installed: null,
      system: { path: '/home/ana/.local/share/KesselGrint', free: 81_800_000_000, writable: true, drive: '/' },
      nextToLol: { path: '/media/Games/KesselGrint', free: 96_000_000_000, writable: true, drive: '/media/Games' },
    });
    expect(spaceLine()).toBe('81.8 GB free on /');
    expect(pressedChips()).toEqual(['System drive (/)']);
    fireEvent.click(button('Next to League of Legends (/media/Games)'));
    expect(spaceLine()).toBe('96.0 GB free on /media/Games');
  });

  it('names no drive for a folder whose mount point the program did not find', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo({
      installed: null,
      system: { path: '/home/ana/.local/share/KesselGrint', free: 81_500_000_000, writable: true, drive: '' },
      nextToLol: { path: '/media/Games/KesselGrint', free: 96_000_000_000, writable: true, drive: '/media/Games' },
    });
    expect(spaceLine()).toBe('81.5 GB free');
    expect(pressedChips()).toEqual(['System drive']);
  });

  it('shows update mode for an existing installation', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo({ ...NEW_INSTALL, installed: 'C:\\Program Files\\KesselGrint' });
    expect(heading()).toBe('Update KesselGrint');
    expect(screen.getByText(/already installed - this will update it/)).not.toBeNull();
    expect(pathLine().textContent).toBe('C:\\Program Files\\KesselGrint');
    expect(spaceLine()).toBe('Current installation');
    expect(queryButton('Change')).toBeNull();
    expect(chips()).toBe(0);
    expect(screen.queryAllByRole('checkbox').map((box) => box.labels[0].textContent)).toEqual([
      'Start KesselGrint with Windows',
    ]);

    fireEvent.click(button('Update'));
    expect(heading()).toBe('Updating…');
    await fake.emit({ stage: 'install', done: 0, total: 0 });
    expect(screen.getByText('Updating KesselGrint…')).not.toBeNull();
  });

  it('treats an empty installed text as a new install', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo({ ...NEW_INSTALL, installed: '' });
    expect(heading()).toBe('Install KesselGrint');
    expect(pathLine().textContent).toBe(SYSTEM.path);
  });

  it('shows no chip at all when only the system folder is offered', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo({ installed: null, system: SYSTEM, nextToLol: null });
    expect(pathLine().textContent).toBe(SYSTEM.path);
    expect(chips()).toBe(0);
  });

  it('takes a picked folder, hinting at elevation while it is not writable', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo(NEW_INSTALL);

    fireEvent.click(button('Change'));
    expect(fake.bridge.pickFolder).toHaveBeenLastCalledWith(SYSTEM.path);
    await fake.answerPick({ path: 'C:\\Program Files\\KesselGrint', free: 999_950_000, writable: false });
    expect(screen.getByText('Windows will ask for administrator permission to install here.')).not.toBeNull();
    expect(spaceLine()).toBe('1000.0 MB free on C:');
    expect(pressedChips()).toEqual([]);

    fireEvent.click(button('Change'));
    await fake.answerPick(null);
    expect(pathLine().textContent).toBe('C:\\Program Files\\KesselGrint');

    fireEvent.click(button('Change'));
    await fake.answerPick({ path: 'E:\\Games\\KesselGrint', free: 99_960_000_000, writable: true });
    expect(screen.queryByText(/administrator permission/)).toBeNull();
    expect(spaceLine()).toBe('100.0 GB free on E:');

    fireEvent.click(button('Change'));
    await fake.answerPick({ path: 'F:\\Games', free: null, writable: true });
    expect(spaceLine()).toBe(' ');
  });

  it('lets Change enable Install when info failed', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.failInfo();
    expect(pathLine().textContent).toBe('…');
    fireEvent.click(button('Change'));
    expect(fake.bridge.pickFolder).toHaveBeenLastCalledWith('');
    await fake.answerPick({ path: 'E:\\Games\\KesselGrint', free: 96_000_000_000, writable: true });
    expect(button('Install').disabled).toBe(false);
  });

  it('opens the terms and privacy pages', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    fireEvent.click(button('Terms of Service'));
    fireEvent.click(button('Privacy Policy'));
    expect(fake.bridge.openUrl.mock.calls).toEqual([
      ['https://kesselgrint.app/terms'],
      ['https://kesselgrint.app/privacy'],
    ]);
    expect(document.querySelector('.terms').textContent).toBe(
      'By installing, you agree to the Terms of Service and Privacy Policy.',
    );
  });
});

describe('install flow', () => {
  it('sends the folder and shortcut choice, shows progress and ends on the done screen at the answer', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo(NEW_INSTALL);
    fireEvent.click(button('Install'));
    expect(fake.bridge.install).toHaveBeenCalledWith(SYSTEM.path, true);
    expect(heading()).toBe('Installing…');
    expect(screen.getByText('Connecting to kesselgrint.app…')).not.toBeNull();
    expect(screen.getByText('0%')).not.toBeNull();
    expect(document.querySelector('.fill').style.width).toBe('3%');

    await fake.emit({ stage: 'download', done: 180_000, total: 2_960_000 });
    expect(screen.getByText('Downloading… 0.2 MB / 3.0 MB')).not.toBeNull();
    expect(screen.getByText('5%')).not.toBeNull();

    await fake.answerInstall();
    expect(heading()).toBe('KesselGrint is ready!');
    expect(screen.getByText(/English and Polish are both built in\.$/).textContent).toBe(
      'It lives in the system tray next to the clock. Open it to turn on auto-accept, bans, picks and build ' +
        'import - English and Polish are both built in.',
    );

    fireEvent.click(button('Launch KesselGrint'));
    expect(fake.bridge.launch).toHaveBeenCalledWith(SYSTEM.path, true);
    fireEvent.click(screen.getAllByRole('button', { name: 'Close' })[0]);
    expect(fake.bridge.close).toHaveBeenCalledTimes(1);
  });

  it('shows a rejection and lets Try again keep folder and options', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo(NEW_INSTALL);
    fireEvent.click(button('Next to League of Legends (D:)'));
    fireEvent.click(checkbox('Start KesselGrint with Windows'));
    fireEvent.click(button('Install'));
    await fake.emit({ stage: 'verify', done: 0, total: 0 });
    await fake.failInstall('the installer stopped with code 1603');

    expect(heading()).toBe('Installation failed');
    expect(screen.getByText('the installer stopped with code 1603')).not.toBeNull();

    fireEvent.click(button('Try again'));
    expect(heading()).toBe('Install KesselGrint');
    expect(pressedChips()).toEqual(['Next to League of Legends (D:)']);
    expect(checkbox('Start KesselGrint with Windows').checked).toBe(false);
    expect(checkbox('Create a desktop shortcut').checked).toBe(true);
    expect(fake.bridge.info).toHaveBeenCalledTimes(1);

    fireEvent.click(button('Install'));
    expect(fake.bridge.install).toHaveBeenLastCalledWith(NEXT_TO_LOL.path, true);
    expect(screen.getByText('Connecting to kesselgrint.app…')).not.toBeNull();
  });

  it('turns a rejection value that is not a text into text', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    await fake.answerInfo(NEW_INSTALL);
    fireEvent.click(button('Install'));
    await fake.failInstall(42);
    expect(document.querySelector('.error-message').textContent).toBe('42');
  });

  it('sends desktop false when the box was cleared before info reported an installation', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    fireEvent.click(checkbox('Create a desktop shortcut'));
    await fake.answerInfo({ ...NEW_INSTALL, installed: 'C:\\Program Files\\KesselGrint' });
    expect(screen.queryByRole('checkbox', { name: 'Create a desktop shortcut' })).toBeNull();
    fireEvent.click(button('Update'));
    expect(fake.bridge.install).toHaveBeenCalledWith('C:\\Program Files\\KesselGrint', false);
  });

  it('climbs the install curve every 120 ms and starts it anew on the next install', async () => {
    vi.useFakeTimers();
    try {
      const fake = fakeBridge();
      await renderPage(fake);
      await fake.answerInfo(NEW_INSTALL);
      fireEvent.click(button('Install'));
      await fake.emit({ stage: 'install', done: 0, total: 0 });
      expect(screen.getByText('80%')).not.toBeNull();
      await act(async () => vi.advanceTimersByTime(600));
      expect(screen.getByText('83%')).not.toBeNull();
      await fake.emit({ stage: 'done', done: 1, total: 1 });
      await act(async () => vi.advanceTimersByTime(6000));
      expect(screen.getByText('100%')).not.toBeNull();

      await fake.failInstall('network down');
      fireEvent.click(button('Try again'));
      fireEvent.click(button('Install'));
      await fake.emit({ stage: 'install', done: 0, total: 0 });
      expect(screen.getByText('80%')).not.toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('keeps exactly one progress subscription in strict mode', async () => {
    const fake = fakeBridge();
    await renderPage(fake, { strict: true });
    expect(fake.bridge.onProgress).toHaveBeenCalledTimes(2);
    expect(fake.subscribers.size).toBe(1);
  });

  it('stays in the connecting state and finishes on the answer when the subscription is refused', async () => {
    const fake = fakeBridge();
    // A plain function: a spy would handle the rejection itself.
    fake.bridge.onProgress = () => Promise.reject('Command shell:event/listen not allowed by ACL');
    await renderPage(fake);
    await fake.answerInfo(NEW_INSTALL);
    fireEvent.click(button('Install'));
    expect(screen.getByText('Connecting to kesselgrint.app…')).not.toBeNull();
    await fake.answerInstall();
    expect(heading()).toBe('KesselGrint is ready!');
  });

  it('ends the subscription when the page goes away', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    expect(fake.subscribers.size).toBe(1);
    await act(async () => cleanup());
    expect(fake.subscribers.size).toBe(0);
  });
});

describe('TitleBar', () => {
  it('is a drag handle whose buttons minimize and close the window', async () => {
    const fake = fakeBridge();
    await renderPage(fake);
    const minimize = button('Minimize');
    expect(minimize.parentElement.getAttribute('data-shell-drag-region')).toBe('true');
    expect(minimize.parentElement).toBe(document.querySelector('.setup').lastElementChild);
    fireEvent.click(minimize);
    fireEvent.click(button('Close'));
    expect(fake.bridge.minimize).toHaveBeenCalledTimes(1);
    expect(fake.bridge.close).toHaveBeenCalledTimes(1);
  });
});
