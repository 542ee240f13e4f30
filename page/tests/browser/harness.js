// Serves the built page folder the way the window shell does (content-security header on pages,
// scripts admitted by their hashes) and drives it in Debian's Chromium.
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repo = fileURLToPath(new URL('../../../', import.meta.url));
export const distDir = process.env.KG_PAGE_DIST ?? join(repo, 'dist');
export const screenshotDir = process.env.KG_PAGE_SCREENSHOTS ?? join(repo, 'build', 'page-screenshots');

const POLICY =
  "default-src 'self'; img-src 'self' data:; connect-src 'self' ipc: http://ipc.localhost; " +
  "style-src 'self' 'unsafe-inline'; font-src 'self' data:";

const MEDIA_TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
};

export function listFiles(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? listFiles(path) : [path];
  });
}

/** The asset key of a built file: "/" and its path inside the page folder. */
export function assetKey(path) {
  return `/${relative(distDir, path).split(sep).join('/')}`;
}

function scriptHashes() {
  return listFiles(distDir)
    .filter((path) => path.endsWith('.js'))
    .map((path) => `'sha256-${createHash('sha256').update(readFileSync(path)).digest('base64')}'`);
}

/** A static server for the page folder; `requests` lists every path asked for. */
export async function startServer() {
  const policy = `${POLICY}; script-src 'self' ${scriptHashes().join(' ')}`;
  const files = new Map(listFiles(distDir).map((path) => [assetKey(path), path]));
  const requests = [];
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://page').pathname);
    requests.push(path);
    const key = path === '/' ? '/index.html' : path;
    const file = files.get(key) ?? files.get(`${key}.html`) ?? files.get('/index.html');
    const type = MEDIA_TYPES[extname(file)] ?? 'application/octet-stream';
    const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
    if (type === 'text/html') {
      headers['Content-Security-Policy'] = policy;
    }
    response.writeHead(200, headers);
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((done) => server.close(done)),
  };
}

/** Headless Chromium with a fresh profile and nothing running in the background. */
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'kg-page-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.KG_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    viewport: { width: 880, height: 560 },
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
  // Only the local server is reachable; the maker's pages opened by the terms links get a stub.
  await context.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>stub</title>' }),
  );
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * A page whose script errors, console errors and content-security violations are collected in
 * `problems`.
 */
export async function openPage(context) {
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
  });
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) => {
      console.error(`CSP violation: ${event.violatedDirective} ${event.blockedURI}`);
    });
  });
  return { page, problems };
}

export async function screenshot(page, name) {
  mkdirSync(screenshotDir, { recursive: true });
  const path = resolve(screenshotDir, `${name}.png`);
  await page.screenshot({ path, animations: 'disabled' });
  return path;
}
