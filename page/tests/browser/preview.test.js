// The built setup page in Chromium with the preview bridge: the whole flow, the layout and the
// page's document rules.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { assetKey, distDir, launchBrowser, listFiles, openPage, screenshot, startServer } from './harness.js';

describe('built page folder', () => {
  it('holds the two pages, the logo, three scripts, one style sheet and ten fonts', () => {
    const keys = listFiles(distDir).map(assetKey).sort();
    const tagged = (name, ext) => new RegExp(`^/assets/${name}-[A-Za-z0-9_-]{8}\\.${ext}$`);
    const fonts = [
      'bricolage-grotesque-latin-ext',
      'bricolage-grotesque-latin',
      'bricolage-grotesque-vietnamese',
      'inter-cyrillic-ext',
      'inter-cyrillic',
      'inter-greek-ext',
      'inter-greek',
      'inter-latin-ext',
      'inter-latin',
      'inter-vietnamese',
    ];
    const expected = [
      ...fonts.map((font) => tagged(`${font}-wght-normal`, 'woff2')),
      tagged('main', 'js'),
      tagged('setup', 'js'),
      tagged('styles', 'css'),
      tagged('styles', 'js'),
      /^\/index\.html$/,
      /^\/logo\.svg$/,
      /^\/setup\.html$/,
    ];
    assert.equal(keys.length, 17, keys.join('\n'));
    for (const pattern of expected) {
      assert.equal(keys.filter((key) => pattern.test(key)).length, 1, `${pattern} in\n${keys.join('\n')}`);
    }
  });

  it('has a setup document with only external references', () => {
    const html = readFileSync(join(distDir, 'setup.html'), 'utf8');
    const keys = listFiles(distDir).map(assetKey);
    const find = (pattern) => keys.find((key) => pattern.test(key));
    const script = find(/^\/assets\/setup-/);
    const shared = find(/^\/assets\/styles-.*\.js$/);
    const sheet = find(/^\/assets\/styles-.*\.css$/);
    assert.match(html, /^<!doctype html>\s*<html lang="en">/i);
    assert.match(html, /<meta charset="UTF-8"/);
    assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1.0"/);
    assert.match(html, /<title>KesselGrint Setup<\/title>/);
    assert.ok(html.includes(`<script type="module" crossorigin src="${script}"></script>`), html);
    assert.ok(html.includes(`<link rel="modulepreload" crossorigin href="${shared}">`), html);
    assert.ok(html.includes(`<link rel="stylesheet" crossorigin href="${sheet}">`), html);
    assert.match(html, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
    assert.equal(html.match(/<script/g).length, 1);
    assert.doesNotMatch(html, /<style|style=/);
  });
});

// Moves the page's clock on, a tenth of a second at a time, until the locator shows; fails after a
// minute of the page's time.
async function runClockUntil(page, locator) {
  for (let step = 0; !(await locator.isVisible()); step++) {
    assert.ok(step < 600, `never shown: ${locator}`);
    await page.clock.runFor(100);
  }
}

describe('setup page with the preview bridge', () => {
  let server;
  let browser;
  let page;
  let problems;

  before(async () => {
    server = await startServer();
    browser = await launchBrowser();
    ({ page, problems } = await openPage(browser.context));
    await page.goto(`${server.origin}/setup.html`);
    await page.getByText('182 GB free on C:').waitFor();
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('lays out the frame at 880 × 560 without scrolling', async () => {
    const layout = await page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const panel = document.querySelector('.brand-panel');
      const scroller = document.scrollingElement;
      return {
        panel: box('.brand-panel').width,
        panelBorder: getComputedStyle(panel).borderRightWidth,
        area: box('.screen-area').width,
        titleHeight: box('.title-bar').height,
        panelContent: [box('.brand-group').width, box('.features').top - box('.brand-group').top > 0],
        screen: [box('.screen').width, box('.screen').height, box('.screen').top],
        scrollWidth: scroller.scrollWidth,
        scrollHeight: scroller.scrollHeight,
        areaOverflows: [...document.querySelectorAll('.screen-area, .brand-panel')].some(
          (element) => element.scrollHeight > element.clientHeight,
        ),
      };
    });
    assert.deepEqual(layout, {
      panel: 360,
      panelBorder: '1px',
      area: 520,
      titleHeight: 44,
      panelContent: [287, true],
      screen: [440, 472, 56],
      scrollWidth: 880,
      scrollHeight: 560,
      areaOverflows: false,
    });
  });

  it('offers the sample folders and suppresses the context menu and text selection', async () => {
    const chips = await page.locator('.chip').allTextContents();
    assert.deepEqual(chips, ['System drive (C:)', 'Next to League of Legends (D:)']);
    assert.equal(await page.locator('.chip[aria-pressed="true"]').textContent(), 'System drive (C:)');

    const menuCancelled = await page.evaluate(() =>
      ['.heading', '.brand-logo', '.change'].map((selector) => {
        const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
        document.querySelector(selector).dispatchEvent(event);
        return event.defaultPrevented;
      }),
    );
    assert.deepEqual(menuCancelled, [true, true, true]);

    await page.locator('.welcome-lead').click({ clickCount: 3 });
    assert.equal(await page.evaluate(() => window.getSelection().toString()), '');
    await screenshot(page, '1-welcome');
  });

  it('rings an option box for keyboard focus only', async () => {
    const ring = () => page.evaluate(() => getComputedStyle(document.querySelectorAll('.option-box')[0]).boxShadow);
    await page.locator('.option').first().click();
    await page.locator('.option').first().click();
    assert.equal(await ring(), 'none');
    await page.locator('.option-input').first().focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    assert.match(await ring(), /0px 0px 0px 2px/);
  });

  it('opens the terms pages in new tabs', async () => {
    for (const [name, url] of [
      ['Terms of Service', 'https://kesselgrint.app/terms'],
      ['Privacy Policy', 'https://kesselgrint.app/privacy'],
    ]) {
      const popup = browser.context.waitForEvent('page');
      await page.getByRole('button', { name }).click();
      const tab = await popup;
      await tab.waitForLoadState();
      assert.equal(tab.url(), url);
      await tab.close();
    }
  });

  it('picks the sample folder with Change', async () => {
    await page.getByRole('button', { name: 'Change' }).click();
    await page.getByText('96.0 GB free on E:').waitFor();
    assert.equal(await page.locator('.folder-path').textContent(), 'E:\\Games\\KesselGrint');
    assert.equal(await page.locator('.chip[aria-pressed="true"]').count(), 0);
    await screenshot(page, '2-welcome-picked');
  });

  it('runs the simulated install to the done screen', async () => {
    // The simulation's timers run on the page's clock, which moves only when the test moves it,
    // so no screen of the install can pass before it has been read.
    await page.clock.install();
    await page.getByRole('button', { name: 'Install', exact: true }).click();
    await page.getByText(/^Downloading… /).waitFor();
    await screenshot(page, '3-installing-download');
    await runClockUntil(page, page.getByText('Checking the download signature…'));
    assert.equal(await page.locator('.percent').textContent(), '78%');
    await screenshot(page, '4-installing-verify');
    await runClockUntil(page, page.getByText('Installing KesselGrint…'));
    await screenshot(page, '5-installing-install');
    await runClockUntil(page, page.getByRole('heading', { name: 'KesselGrint is ready!' }));
    await screenshot(page, '6-done');

    await page.getByRole('button', { name: 'Launch KesselGrint' }).click();
    await page.getByRole('button', { name: 'Minimize' }).click();
    await page.getByRole('button', { name: 'Close' }).first().click();
    assert.equal(await page.getByRole('heading').textContent(), 'KesselGrint is ready!');
  });

  it('loaded everything from its own origin without a single error', () => {
    assert.deepEqual(problems, []);
    assert.ok(server.requests.includes('/logo.svg'));
    assert.ok(server.requests.some((path) => /^\/assets\/inter-latin-wght-normal-/.test(path)));
    assert.ok(server.requests.some((path) => /^\/assets\/bricolage-grotesque-latin-wght-normal-/.test(path)));
    assert.ok(!server.requests.some((path) => /cyrillic|greek|vietnamese/.test(path)), server.requests.join('\n'));
  });
});
