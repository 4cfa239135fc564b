// The game's page in headless Chromium on SwiftShader at 390 x 844 (a phone, touch): launch to
// first frame, the game's frame work and the browser's frame interval (median and P99) over
// ten seconds of the demo mode, and the wasm heap at its peak. Beside each, a reference taken
// in the same run: a blank page's first paint and frame interval in the same browser, and the
// heap at the first frame.
//   node bench/web_frames.mjs [SITE_DIR]   (after bash scripts/web.sh --build-only and the
//                                           browser test's npm install)
import {createRequire} from 'node:module';
import {createServer} from 'node:http';
import {readFile} from 'node:fs/promises';
import {extname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const require = createRequire(new URL('../tests/web/package.json', import.meta.url));
const puppeteer = (await import(require.resolve('puppeteer-core'))).default;
const site = process.argv[2] || fileURLToPath(new URL('../build-web/site/', import.meta.url));
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
const blank = '<!doctype html><body style="margin:0;background:#123"></body>';

const server = createServer(async (req, res) => {
  const path = new URL(req.url, 'http://x').pathname;
  if (path === '/blank.html') return res.writeHead(200, {'Content-Type': 'text/html'}), res.end(blank);
  try {
    const data = await readFile(join(site, path === '/' ? 'index.html' : path));
    res.writeHead(200, {'Content-Type': types[extname(path)] || 'application/octet-stream'});
    res.end(data);
  } catch {
    res.writeHead(404), res.end();
  }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({executablePath: '/usr/bin/chromium', headless: true,
  args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader']});

async function phone() {
  const page = await browser.newPage();
  await page.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1});
  return page;
}
// Frame intervals as the page's animation frames see them, for `ms`.
const intervals = (page, ms) => page.evaluate((ms) => new Promise((done) => {
  const out = [];
  let last = 0;
  const end = performance.now() + ms;
  const step = (t) => {
    if (last) out.push(t - last);
    last = t;
    if (t < end) requestAnimationFrame(step); else done(out);
  };
  requestAnimationFrame(step);
}), ms);
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};
const ms = (x) => `${x.toFixed(1)} ms`;

const reference = await phone();
let t0 = Date.now();
await reference.goto(base + 'blank.html');
await reference.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
const blankFirst = Date.now() - t0;
const blankIntervals = await intervals(reference, 3000);
await reference.close();

const page = await phone();
t0 = Date.now();
await page.goto(base + 'index.html?autoplay=1');
await page.waitForFunction(() => window.runnerPage.firstFrameAt > 0, {timeout: 120000});
const firstFrame = Date.now() - t0;
const heapAtFirst = await page.evaluate(() => Module.HEAP8.length);
await new Promise((ok) => setTimeout(ok, 2000));  // past the level's loading
const framesBefore = await page.evaluate(() => Module._runner_web_frames());
const gameIntervals = await intervals(page, 10000);
const work = await page.evaluate((before) => {
  const n = Module._runner_web_frames() - before, out = [];
  for (let i = 0; i < n; ++i) out.push(Module._runner_web_frame_ms(i));
  return out.filter((x) => x >= 0);
}, framesBefore);
const heapPeak = await page.evaluate(() => Module.HEAP8.length);
await browser.close();
server.close();

console.log(`headless Chromium, SwiftShader, 390x844, demo mode; ${work.length} frames`);
console.log(`launch to first frame    ${String(firstFrame).padStart(6)} ms   (blank page's first paint ${blankFirst} ms)`);
console.log(`frame work median / P99  ${ms(quantile(work, 0.5))} / ${ms(quantile(work, 0.99))}`);
console.log(`frame interval med / P99 ${ms(quantile(gameIntervals, 0.5))} / ${ms(quantile(gameIntervals, 0.99))}` +
    `   (blank page's ${ms(quantile(blankIntervals, 0.5))} / ${ms(quantile(blankIntervals, 0.99))})`);
console.log(`wasm heap at its peak    ${(heapPeak / 1048576).toFixed(1)} MiB   (at the first frame ${(heapAtFirst / 1048576).toFixed(1)} MiB)`);
