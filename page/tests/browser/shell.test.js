// The built setup page in Chromium with a scripted window shell behind the bridge object.
import assert from 'node:assert/strict';
import { after, afterEach, before, describe, it } from 'node:test';
import { FakeShell, HOLD } from './fake-shell.js';
import { launchBrowser, openPage, screenshot, startServer } from './harness.js';

const SYSTEM = { path: 'C:\\Users\\Ana\\AppData\\Local\\KesselGrint', free: 182_000_000_000, writable: true };
const NEXT_TO_LOL = { path: 'D:\\Riot Games\\KesselGrint', free: 731_000_000_000, writable: true };
const NEW_INSTALL = { installed: null, system: SYSTEM, nextToLol: NEXT_TO_LOL };
const WINDOW_OPERATIONS = {
  'shell:window/minimize': {},
  'shell:window/close': {},
  'shell:window/start_dragging': {},
  'shell:window/internal_toggle_maximize': {},
};

describe('setup page with the shell bridge', () => {
  let server;
  let browser;
  let opened;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  afterEach(async () => {
    assert.deepEqual(opened.problems, []);
    await opened.page.close();
  });

  async function open(answers) {
    opened = await openPage(browser.context);
    const shell = new FakeShell(opened.page, { 'shell:event/listen': {}, ...WINDOW_OPERATIONS, ...answers });
    await shell.install();
    await opened.page.goto(`${server.origin}/setup.html`);
    return { page: opened.page, shell };
  }

  it('asks for info, subscribes to progress and shows an update', async () => {
    const installed = 'C:\\Program Files\\KesselGrint';
    const { page, shell } = await open({ info: { value: { ...NEW_INSTALL, installed } }, install: HOLD });
    await page.getByText('Current installation').waitFor();

    const info = await shell.call('info');
    assert.deepEqual(info.args, {});
    assert.equal(info.key, 'test-invoke-key-00000');
    const listen = await shell.call('shell:event/listen');
    assert.deepEqual(Object.keys(listen.args).sort(), ['event', 'handler', 'target']);
    assert.equal(listen.args.event, 'progress');
    assert.deepEqual(listen.args.target, { kind: 'Any' });
    assert.equal(typeof listen.args.handler, 'number');
    assert.equal(await page.getByRole('heading').textContent(), 'Update KesselGrint');
    await screenshot(page, '7-welcome-update');

    await page.getByRole('button', { name: 'Update' }).click();
    assert.deepEqual((await shell.call('install')).args, { path: installed, desktop: true });
    await shell.emit('progress', { stage: 'download', done: 1_480_000, total: 2_960_000 });
    await page.getByText('Downloading… 1.5 MB / 3.0 MB').waitFor();
    assert.equal(await page.locator('.percent').textContent(), '38%');
    await shell.emit('progress', { stage: 'install', done: 0, total: 0 });
    await page.getByText('Updating KesselGrint…').waitFor();
    assert.equal(await page.getByRole('heading').textContent(), 'Updating…');
  });

  it('shows a rejected install with a capital first letter, the text itself unchanged', async () => {
    const { page, shell } = await open({ info: { value: NEW_INSTALL }, install: HOLD });
    await page.getByText('182 GB free on C:').waitFor();
    await page.getByRole('button', { name: 'Install', exact: true }).click();
    const install = await shell.call('install');
    assert.deepEqual(install.args, { path: SYSTEM.path, desktop: true });

    await page.getByText('Connecting to kesselgrint.app…').waitFor();
    const fill = await page.evaluate(() => [
      document.querySelector('.fill').getBoundingClientRect().width,
      document.querySelector('.track').getBoundingClientRect().width,
    ]);
    assert.ok(Math.abs(fill[0] - fill[1] * 0.03) < 0.5, `fill ${fill[0]} of track ${fill[1]}`);
    await screenshot(page, '8-installing-connecting');

    shell.answer(install, false, 'the installer stopped with code 1603');
    const message = page.locator('.error-message');
    await message.waitFor();
    assert.equal(await message.textContent(), 'the installer stopped with code 1603');

    // Shown, each text takes exactly the room of the text with the expected letter raised.
    const rendered = await message.evaluate((element) => {
      const style = getComputedStyle(element);
      const plainWidth = (text) => {
        const probe = document.createElement('span');
        probe.style.font = style.font;
        probe.style.letterSpacing = style.letterSpacing;
        probe.textContent = text;
        document.body.append(probe);
        const width = probe.getBoundingClientRect().width;
        probe.remove();
        return width;
      };
      const original = element.textContent;
      const cases = [
        ['the installer stopped with code 1603', 'The installer stopped with code 1603'],
        ['"quoted" folder', '"Quoted" folder'],
        ['1603 failed', '1603 failed'],
      ].map(([text, raised]) => {
        element.textContent = text;
        element.style.display = 'inline-block';
        const width = element.getBoundingClientRect().width;
        element.style.display = '';
        // Within half a pixel: the first letter is laid out as a box of its own.
        const near = (other) => Math.abs(width - other) < 0.5;
        return [text, near(plainWidth(raised)), near(plainWidth(text))];
      });
      element.textContent = original;
      return cases;
    });
    assert.deepEqual(rendered, [
      ['the installer stopped with code 1603', true, false],
      ['"quoted" folder', true, false],
      ['1603 failed', true, true],
    ]);
    await screenshot(page, '9-error');

    await page.getByRole('button', { name: 'Try again' }).click();
    assert.equal(await page.locator('.chip[aria-pressed="true"]').textContent(), 'System drive (C:)');
  });

  it('moves, minimizes and closes the window from the title strip', async () => {
    const { page, shell } = await open({ info: { value: NEW_INSTALL } });
    await page.getByText('182 GB free on C:').waitFor();
    const strip = page.locator('.title-bar');
    const operations = () => shell.calls.filter((call) => call.name.startsWith('shell:window/'));

    await strip.click({ position: { x: 300, y: 20 } });
    await strip.dblclick({ position: { x: 300, y: 20 } });
    await page.getByRole('button', { name: 'Minimize' }).click();
    await page.getByRole('button', { name: 'Close' }).click();
    await shell.call('shell:window/close');
    assert.deepEqual(
      operations().map(({ name, args }) => [name, args]),
      [
        ['shell:window/start_dragging', { label: 'setup' }],
        ['shell:window/start_dragging', { label: 'setup' }],
        ['shell:window/internal_toggle_maximize', { label: 'setup' }],
        ['shell:window/minimize', { label: 'setup' }],
        ['shell:window/close', { label: 'setup' }],
      ],
    );
  });

  it('finishes on the install answer when the shell refuses the progress subscription', async () => {
    const { page, shell } = await open({
      info: { value: NEW_INSTALL },
      'shell:event/listen': { reject: 'Command shell:event/listen not allowed by ACL' },
      install: HOLD,
    });
    await page.getByText('182 GB free on C:').waitFor();
    await page.getByRole('button', { name: 'Install', exact: true }).click();
    const install = await shell.call('install');
    await page.getByText('Connecting to kesselgrint.app…').waitFor();
    shell.answer(install, true, null);
    await page.getByRole('heading', { name: 'KesselGrint is ready!' }).waitFor();
    assert.equal(shell.subscriptions.size, 0);
  });

  it('keeps Install disabled until there is a folder, and cuts a long one', async () => {
    const { page, shell } = await open({ info: HOLD });
    const info = await shell.call('info');
    await page.getByRole('button', { name: 'Install', exact: true }).waitFor();
    assert.equal(await page.locator('.folder-path').textContent(), '…');
    assert.equal(await page.locator('.install-button').evaluate((b) => getComputedStyle(b).opacity), '0.5');
    await screenshot(page, '10-welcome-before-info');

    const changeWidth = () => page.locator('.change').evaluate((b) => b.getBoundingClientRect().width);
    const before = await changeWidth();
    const path = 'C:\\Users\\Анна Петрова\\AppData\\Local\\Очень длинная папка для установки\\KesselGrint';
    shell.answer(info, true, { installed: null, system: { ...SYSTEM, path, writable: false }, nextToLol: null });
    await page.getByText('Windows will ask for administrator permission to install here.').waitFor();
    const cut = await page
      .locator('.folder-path')
      .evaluate((line) => [line.scrollWidth > line.clientWidth, getComputedStyle(line).textOverflow, line.title]);
    assert.deepEqual(cut, [true, 'ellipsis', path]);
    assert.equal(await changeWidth(), before);
    assert.equal(await page.locator('.chip').count(), 0);
    await page.waitForFunction(() => document.fonts.status === 'loaded');
    assert.ok(server.requests.some((request) => /^\/assets\/inter-cyrillic-wght-normal-/.test(request)));
    await screenshot(page, '11-welcome-long-cyrillic');
  });
});
