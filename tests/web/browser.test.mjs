// The game's page in headless Chromium on SwiftShader, driven like a phone (390 x 844, touch):
// it loads without a console error and draws its first frame within the budget; a touch starts
// the run and a drag steers the character; the picture is sky over road; a hidden page pauses
// and stays paused when shown; touches play Level 1 to a win; a won level's counter outlives a
// reload; with the server gone the service worker still plays it; a bad address shows its message;
// the editor (?edit=1) saves by download and reads a picked level file, refusing one that is not a
// level with the reader's word; with the browser's storage blocked it says so once and plays on; a
// new build is taken on the next visit; the canvas follows a turn of the phone.
//   node --test tests/web/browser.test.mjs   (after bash scripts/web.sh --build-only)
import assert from 'node:assert/strict';
import {test, before, after} from 'node:test';
import {cp, mkdtemp, readdir, readFile, rm, stat, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {createServer} from 'node:http';
import {extname, join, normalize} from 'node:path';
import {fileURLToPath} from 'node:url';
import {inflateSync} from 'node:zlib';
import puppeteer from 'puppeteer-core';

const built = process.env.RUNNER_SITE ||
    fileURLToPath(new URL('../../build-web/site/', import.meta.url));
// Served from a copy, which the test of a new build changes.
let site;
// Launch to first frame on SwiftShader, measured at about 3 s on 15 cores and well under 10 s
// on 2: the budget leaves room for a loaded CI machine.
const kFirstFrameBudgetMs = 20000;
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.png': 'image/png'};

// The site as any static host serves it, on a port of its own; closed to take the host away.
function serve() {
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const file = join(site, path.endsWith('/') ? path + 'index.html' : path);
    try {
      if (!file.startsWith(site) || !(await stat(file)).isFile()) throw new Error();
      res.writeHead(200, {'Content-Type': types[extname(file)] || 'application/octet-stream'});
      res.end(await readFile(file));
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok(server)));
}

// RGBA pixels of a PNG as Chromium writes its screenshots (8-bit RGB or RGBA, not interlaced).
function decodePng(buffer) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const kind = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 6 ? 4 : 3;
      assert.equal(body[8], 8, 'screenshot: 8 bits a channel');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i];
      const c = i >= channels ? prev[i - channels] : 0;
      let p = line[i];
      if (filter === 1) p += a;
      else if (filter === 2) p += b;
      else if (filter === 3) p += (a + b) >> 1;
      else if (filter === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = p & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = row[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? row[x * channels + 3] : 255;
    }
    row.copy(prev);
  }
  return {width, height, pixels: out};
}

// The mean colour of the rows from `top` to `bottom` and the columns from `left` to `right`, as
// fractions of the picture.
function bandColour(png, top, bottom, left, right) {
  const sum = [0, 0, 0];
  let n = 0;
  for (let y = Math.floor(png.height * top); y < Math.floor(png.height * bottom); ++y) {
    for (let x = Math.floor(png.width * left); x < Math.floor(png.width * right); ++x) {
      const i = (y * png.width + x) * 4;
      for (let k = 0; k < 3; ++k) sum[k] += png.pixels[i + k];
      ++n;
    }
  }
  return sum.map((s) => s / n);
}

let browser, page, server, base;
const problems = [], logged = [];
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const state = () => page.evaluate(() => window.runner.state());

async function open(query) {
  const start = Date.now();
  await page.goto(base + 'index.html' + query);
  await page.waitForFunction(
      () => window.runnerPage && (window.runnerPage.firstFrameAt > 0 || window.runnerPage.shown.length),
      {timeout: kFirstFrameBudgetMs * 2});
  return {ms: Date.now() - start, shown: await page.evaluate(() => window.runnerPage.shown)};
}

async function waitFor(what, predicate, timeoutMs) {
  const end = Date.now() + timeoutMs;
  let last;
  while (Date.now() < end) {
    last = await state();
    if (predicate(last)) return last;
    await sleep(200);
  }
  assert.fail(`${what}: not within ${timeoutMs} ms; the page's state was ${JSON.stringify(last)}`);
}

before(async () => {
  site = join(await mkdtemp(join(tmpdir(), 'runner-site-')), 'site') + '/';
  await cp(built, site, {recursive: true});
  server = await serve();
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    executablePath: process.env.RUNNER_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'],
  });
  page = await browser.newPage();
  await page.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1});
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
    if (m.type() === 'log') logged.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(e.message));
});

after(async () => {
  await browser?.close();
  server?.close();
  if (site) await rm(join(site, '..'), {recursive: true, force: true});
});

test('the page loads with no console error and draws its first frame within the budget', async () => {
  const {ms, shown} = await open('');
  assert.deepEqual(shown, [], 'nothing is said on a good start');
  assert.deepEqual(await page.evaluate(() => window.runnerPage.notes), []);
  assert.ok(ms < kFirstFrameBudgetMs, `first frame after ${ms} ms (budget ${kFirstFrameBudgetMs})`);
  console.log(`# first frame ${ms} ms after the address was opened`);
  assert.deepEqual(problems, []);
  // The analytics reports go to the browser's storage and, line by line, to the console.
  await waitFor('the level scene', (s) => 'offset' in s, 15000);
  const reports = logged.filter((l) => l.startsWith('{')).map((l) => JSON.parse(l));
  assert.ok(reports.some((r) => r.report === 'level_started'), `reports: ${JSON.stringify(reports)}`);
  assert.ok(await page.evaluate(() => Module.FS.readFile('/storage/analytics.jsonl', {encoding: 'utf8'})
      .includes('"level_started"')), 'the reports are in the browser\'s storage');
});

test('a touch starts the run and a drag steers the character sideways', async () => {
  const level = await waitFor('the level scene', (s) => s.scene !== 'Boot' && 'offset' in s, 15000);
  await page.touchscreen.touchStart(195, 600);
  await sleep(300);
  const before = (await state()).offset;
  for (let x = 195; x <= 315; x += 10) {
    await page.touchscreen.touchMove(x, 600);
    await sleep(50);
  }
  await sleep(500);
  const steered = await state();
  await page.touchscreen.touchEnd();
  const view = await page.evaluate(() => [scrollX, scrollY, visualViewport.scale,
    String(getSelection())]);
  assert.deepEqual(view, [0, 0, 1, ''], 'the drag neither scrolled, zoomed nor selected the page');
  assert.ok(Math.abs(steered.offset - before) > 0.3,
      `a drag of 120 px moved the character from ${before} to ${steered.offset} in ${level.scene}`);
  // The music's two layers loop on the page; the mood shares the music's level between them.
  const music = await page.evaluate(() => {
    const m = Module.runnerAudio && Module.runnerAudio.music;
    return m && m.layers.map((l) => [l.source.loop, l.source.buffer.duration > 1, l.gain.gain.value]);
  });
  assert.ok(music && music.length === 2, `the music plays in two layers: ${JSON.stringify(music)}`);
  assert.ok(music.every(([loop, long]) => loop && long), `both layers loop: ${JSON.stringify(music)}`);
  const heard = music[0][2] + music[1][2];
  assert.ok(music.every(([, , gain]) => gain >= 0) && heard > 0.1 && heard < 0.5,
      `the layers share a level well under the effects' 1: ${JSON.stringify(music)}`);
});

test('the picture shows sky over road', async () => {
  const png = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
  // The sky above the level's bar, the road below the character.
  const sky = bandColour(png, 0, 0.014, 0, 1), road = bandColour(png, 0.8, 0.95, 0.35, 0.65);
  const light = (c) => (c[0] + c[1] + c[2]) / 3;
  const [s, r] = [sky.map(Math.round), road.map(Math.round)];
  assert.ok(sky[2] >= sky[0] && light(sky) > light(road) + 30, `the top is pale sky: ${s} over ${r}`);
  assert.ok(Math.max(...road) - Math.min(...road) < 40 && light(road) > 50,
      `the bottom middle is grey road: ${r}`);
});

test('a hidden page pauses the game, and it stays paused when shown again', async () => {
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {value: h, configurable: true});
    Object.defineProperty(document, 'visibilityState', {value: h ? 'hidden' : 'visible', configurable: true});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  assert.equal((await state()).paused, false, 'the run plays before the page is hidden');
  await setHidden(true);
  await sleep(300);
  await setHidden(false);
  await waitFor('paused once hidden', (s) => s.paused, 3000);
  await sleep(1500);
  assert.equal((await state()).paused, true, 'nothing resumes by itself');
});

test('the canvas follows a turn of the phone, in device pixels', async () => {
  const canvas = () => page.$eval('#canvas', (c) => [c.width, c.height]);
  for (const [width, height, ratio] of [[844, 390, 1], [390, 844, 2], [390, 844, 1]]) {
    await page.setViewport({width, height, hasTouch: true, isMobile: true, deviceScaleFactor: ratio});
    await page.waitForFunction((w, h) => {
      const c = document.getElementById('canvas');
      return c.width === w && c.height === h;
    }, {timeout: 5000}, width * ratio, height * ratio).catch(() => {});
    assert.deepEqual(await canvas(), [width * ratio, height * ratio], `${width}x${height} at ${ratio}`);
  }
});

// Level 1 played by a finger: the scripted run that wins it natively (content/inputs/Level1Run.json),
// given as touches at the game's own times, on the phone-sized page.
test('a phone-sized page plays Level 1 to a win by touch', async () => {
  const script = JSON.parse(await readFile(
      fileURLToPath(new URL('../../content/inputs/Level1Run.json', import.meta.url)), 'utf8'));
  const seen = logged.length;
  await open('?scene=Level1');
  await waitFor('Level 1', (s) => s.scene === 'Level1' && 'offset' in s, 15000);
  const [down, ...rest] = script.events;
  const x0 = 195, y = 600;  // the script's 270 on its 540-wide screen; drags keep its pixels
  await page.touchscreen.touchStart(x0, y);
  const t0 = (await state()).uptime - down.t;
  for (const e of rest) {
    while ((await state()).uptime - t0 < e.t) await sleep(15);
    if (e.pointer === 'move') await page.touchscreen.touchMove(x0 + (e.x - down.x), y);
    else await page.touchscreen.touchEnd();
  }
  // The page echoes each analytics report to the console: the level's end says how it went.
  const end = Date.now() + 120000;
  let finished;
  while (!(finished = logged.slice(seen).find((l) => l.includes('"level_finished"'))) &&
         Date.now() < end)
    await sleep(250);
  assert.ok(finished, `no end of the level within 120 s; the page's state was ${JSON.stringify(await state())}`);
  assert.ok(JSON.parse(finished).won, `the run ended in a loss: ${finished}`);
});

test('a won level\'s counter outlives a reload', async () => {
  // A small page draws fast enough on SwiftShader for the game's time to keep up with the clock's.
  await page.setViewport({width: 180, height: 390, hasTouch: true, isMobile: true, deviceScaleFactor: 1});
  await open('?autoplay=1');
  const start = await waitFor('the level scene', (s) => 'offset' in s, 15000);
  const won = await waitFor('the demo winning its level', (s) => s.level > start.level, 150000);
  await sleep(1000);  // the store's write back to the browser's storage
  await open('');
  const again = await waitFor('the level scene again', (s) => 'offset' in s, 15000);
  assert.equal(again.level, won.level, 'the stored counter came back after the reload');
  await page.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1});
});

test('a bad address shows its message instead of a blank canvas', async () => {
  for (const [query, said] of [['?bogus=1', 'unknown parameter \'bogus\''],
    ['?level=NoSuchLevel', 'no level named \'NoSuchLevel\''], ['?seed=abc', 'seed is a whole number'],
    ['?scene=Nowhere', 'Nowhere']]) {
    const {shown} = await open(query);
    assert.ok(shown.some((m) => m.includes(said)), `${query}: ${JSON.stringify(shown)} says "${said}"`);
    assert.ok(await page.$eval('#message', (e) => e.offsetHeight > 0), `${query}: the message shows`);
  }
});

test('the editor takes keys and the mouse, saves by download, and reads a picked level file', async () => {
  const desk = await browser.newPage();
  await desk.setViewport({width: 1280, height: 720});
  desk.on('pageerror', (e) => problems.push(e.message));
  const downloads = await mkdtemp(join(tmpdir(), 'runner-downloads-'));
  const cdp = await desk.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  const look = () => desk.evaluate(() => [window.runner.state(), window.runnerPage.shown]);
  try {
    await desk.goto(base + 'index.html?edit=1');
    await desk.waitForFunction(() => window.runnerPage.firstFrameAt > 0, {timeout: kFirstFrameBudgetMs});
    assert.equal((await look())[0].scene, 'Editor');
    // W lays a road forward, twice; then the Save button, top right.
    for (let i = 0; i < 2; ++i) {
      await desk.keyboard.down('KeyW');
      await sleep(150);
      await desk.keyboard.up('KeyW');
      await sleep(150);
    }
    await desk.mouse.move(1200, 23);
    await sleep(200);
    await desk.mouse.down();
    await sleep(200);
    await desk.mouse.up();
    let saved = [];
    for (let i = 0; i < 50 && !saved.includes('level.json'); ++i, await sleep(100)) saved = await readdir(downloads);
    assert.ok(saved.includes('level.json'), `Save downloads the level: ${saved}`);
    const level = JSON.parse(await readFile(join(downloads, 'level.json'), 'utf8'));
    assert.equal(level.kind, 'level');
    assert.equal(level.roads.length, 3, 'the first road and the two typed');

    const notLevel = join(downloads, 'scene.json'), tooBig = join(downloads, 'huge.json');
    await writeFile(notLevel, '{"kind": "scene"}');
    await writeFile(tooBig, Buffer.alloc(17 << 20, 32));
    for (const [file, said] of [[notLevel, 'scene.json: '], [tooBig, 'huge.json: ']]) {
      await (await desk.$('#pick')).uploadFile(file);
      await desk.waitForFunction((s) => window.runnerPage.shown.some((m) => m.startsWith(s)), {timeout: 5000}, said);
      await desk.click('#message');
    }
    // A level the reader takes is continued in the editor after the reload.
    await (await desk.$('#pick')).uploadFile(fileURLToPath(new URL('../../content/levels/Level5.json', import.meta.url)));
    await desk.waitForFunction(() => location.search.includes('dropped=1') && window.runnerPage.firstFrameAt > 0,
        {timeout: kFirstFrameBudgetMs});
    const [after, shown] = await look();
    assert.deepEqual(shown, []);
    assert.equal(after.scene, 'Editor');
  } finally {
    await desk.close();
    await rm(downloads, {recursive: true, force: true});
  }
});

test('with the browser\'s storage blocked the page says so once and plays on', async () => {
  const blocked = await browser.newPage();
  await blocked.setViewport({width: 390, height: 844, hasTouch: true, isMobile: true, deviceScaleFactor: 1});
  await blocked.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', {value: undefined}));
  try {
    await blocked.goto(base + 'index.html');
    await blocked.waitForFunction(() => window.runnerPage.firstFrameAt > 0, {timeout: kFirstFrameBudgetMs});
    await blocked.waitForFunction(() => window.runner.state().uptime > 1, {timeout: 15000});
    const [shown, notes, played] = await blocked.evaluate(() => [window.runnerPage.shown,
      window.runnerPage.notes, window.runner.state()]);
    assert.deepEqual(shown, [], 'nothing stops the game');
    assert.equal(notes.length, 1, JSON.stringify(notes));
    assert.match(notes[0], /keeps no storage/);
    assert.ok(await blocked.$eval('#note', (e) => e.offsetHeight > 0), 'the note shows');
    assert.ok('offset' in played, `the level runs: ${JSON.stringify(played)}`);
  } finally {
    await blocked.close();
  }
});

test('a new build on the host is taken on the next visit', async () => {
  await open('');
  await page.evaluate(() => navigator.serviceWorker.ready);
  const worker = await readFile(join(site, 'sw.js'), 'utf8');
  const version = /const VERSION = '([0-9a-f]+)'/.exec(worker)[1];
  await writeFile(join(site, 'sw.js'), worker.replace(version, 'nextbuild'));
  const pageText = await readFile(join(site, 'index.html'), 'utf8');
  await writeFile(join(site, 'index.html'), pageText.replace('<title>', '<meta name="build" content="next">\n<title>'));
  await open('');  // the worker of this visit finds the new one, which fills its cache and takes over
  await page.waitForFunction(async () => (await caches.keys()).join() === 'runner-nextbuild', {timeout: 15000});
  await open('');
  assert.ok(await page.$('meta[name="build"][content="next"]'), 'the new build\'s page is shown');
  await waitFor('the level scene of the new build', (s) => 'offset' in s, 15000);
});

test('with the server gone, a reload still plays through the service worker', async () => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  const closed = new Promise((ok) => server.close(ok));
  server.closeAllConnections();
  await closed;
  server = null;
  const {shown} = await open('');
  assert.deepEqual(shown, []);
  await waitFor('the level scene offline', (s) => 'offset' in s && s.uptime > 1, 15000);
});
