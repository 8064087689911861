// glyphkit edit in a real browser: Debian's chromium driven through puppeteer-core (which
// downloads no browser). Every step waits for a signal the page gives (data attributes on
// <body>), never for a length of time, and every wait is bounded.
//
//   node edit_browser_test.mjs GLYPHKIT EXAMPLE.fon WORK_DIR [SCREENSHOT.png]
//
// Exits 77 (skipped) when chromium or node_modules is missing. GLYPH_EMULATOR, when set, runs
// glyphkit under it (wine for the Windows build), while the browser stays on this side.
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const SKIP = 77;
const here = path.dirname(fileURLToPath(import.meta.url));
const [glyphkit, example, workRoot, screenshot] = process.argv.slice(2);
const emulator = process.env.GLYPH_EMULATOR || '';

// glyphkit with its arguments as a program and its argv, under the emulator when there is one.
function command(args) {
  return emulator ? [emulator, [glyphkit, ...args]] : [glyphkit, args];
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    const r = spawnSync('sh', ['-c', 'command -v ' + name], { encoding: 'utf8' });
    if (r.status === 0 && r.stdout.trim()) return r.stdout.trim();
  }
  return null;
}

const chromium = findChromium();
if (!chromium) {
  console.log('SKIP: no chromium on PATH (apt install chromium)');
  process.exit(SKIP);
}
if (!fs.existsSync(path.join(here, 'node_modules', 'puppeteer-core'))) {
  console.log('SKIP: no node_modules in tests/browser (run npm ci there)');
  process.exit(SKIP);
}
const { default: puppeteer } = await import('puppeteer-core');

// The whole run is bounded: a hung browser or server fails it instead of blocking CI.
const watchdog = setTimeout(() => {
  console.error('FAIL: the browser tests took longer than 150 s');
  process.exit(1);
}, 150000);

const WAIT = { timeout: 20000 };
fs.mkdirSync(workRoot, { recursive: true });
const work = fs.mkdtempSync(path.join(workRoot, 'run-'));

function check(ok, what) {
  if (!ok) throw new Error(what);
}

// Every editor started, so that a case that fails leaves none running.
const editors = [];

// glyphkit edit on a font, its address read from its first line.
function startEditor(font) {
  // Run beside the font, so the page names it as a user would.
  const [program, argv] = command(['edit', '--no-browser', '--port', '0', path.basename(font)]);
  const proc = spawn(program, argv, {
    cwd: path.dirname(font),
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exited = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
  const url = new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/#token=[0-9a-f]+)/.exec(out);
      if (m) resolve(m[1]);
    });
    proc.stderr.on('data', (d) => process.stderr.write(d));
    proc.on('exit', () => reject(new Error('glyphkit edit ended before printing its address: ' + out)));
  });
  const editor = { proc, exited, url };
  editors.push(editor);
  return editor;
}

async function stopEditor(editor) {
  if (editor.proc.exitCode === null) editor.proc.kill('SIGINT');
  return editor.exited;
}

function run(args) {
  const [program, argv] = command(args);
  const r = spawnSync(program, argv, { encoding: 'utf8' });
  // Windows programs end their lines with CR LF.
  return { ...r, stdout: (r.stdout || '').replace(/\r\n/g, '\n') };
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  page.on('pageerror', (e) => { throw new Error('page error: ' + e.message); });
  page.on('dialog', (d) => d.accept());
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.body.dataset.ready === 'true', WAIT);
  return page;
}

// Every request the page has made has been answered.
async function idle(page) {
  await page.waitForFunction(() => document.body.dataset.pending === '0', WAIT);
}

async function key(page, combo) {
  const parts = combo.split('+');
  const last = parts.pop();
  for (const p of parts) await page.keyboard.down(p);
  await page.keyboard.press(last);
  for (const p of parts.reverse()) await page.keyboard.up(p);
}

// The centre of pixel (x, y) of the glyph in the editor, in page coordinates.
async function pixelAt(page, x, y) {
  return page.evaluate((x, y) => {
    const c = document.getElementById('editor');
    const r = c.getBoundingClientRect();
    const width = Number(document.getElementById('width').value);
    const zoom = (c.width - 1) / (width + 4);
    return { x: r.left + (x + 0.5) * zoom, y: r.top + (y + 0.5) * zoom, zoom };
  }, x, y);
}

async function clickPixel(page, x, y) {
  const p = await pixelAt(page, x, y);
  await page.mouse.click(p.x, p.y);
  await idle(page);
}

async function goTo(page, what) {
  await page.click('#jump', { clickCount: 3 });
  await page.type('#jump', what);
  await page.keyboard.press('Enter');
}

async function setSample(page, text) {
  await page.click('#sample', { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type('#sample', text);
  await page.waitForFunction((t) => document.getElementById('sample-canvas').dataset.text === t, WAIT, text);
}

async function sampleWidth(page) {
  return page.$eval('#sample-canvas', (c) => Number(c.dataset.width));
}

async function setWidth(page, w) {
  await page.click('#width', { clickCount: 3 });
  await page.type('#width', String(w));
  await page.keyboard.press('Enter');
  await page.waitForFunction((w) => document.getElementById('width').value === String(w), WAIT, w);
  await idle(page);
}

async function waitSaved(page, n) {
  await page.waitForFunction((n) => document.body.dataset.saved === String(n), WAIT, n);
}

// The glyph as the server has it, asked from inside the page with its token.
async function serverGlyph(page, index) {
  return page.evaluate(async (i) => {
    const r = await fetch('/api/glyph/' + i, {
      headers: { Authorization: 'Bearer ' + sessionStorage.getItem('glyphkit-token') },
    });
    return r.json();
  }, index);
}

function copyExample(name) {
  const p = path.join(work, name);
  fs.copyFileSync(example, p);
  return p;
}

// ---- the cases ----

async function drawWidthSampleUndoSave(browser) {
  const font = copyExample('draw.fon');
  const editor = startEditor(font);
  const page = await openPage(browser, await editor.url);
  check(await page.$eval('body', (b) => b.dataset.current) === '65', 'the editor starts at A');
  check(await page.$eval('#count', (e) => e.textContent) === '91', 'the header shows 91 glyphs');

  // The sample text, laid out with the widths and the spacing: 3 x 5 + 2 x 1.
  await setSample(page, 'AAA');
  check(await sampleWidth(page) === 17, 'AAA is 17 px wide');
  check((await page.$eval('#sample-width', (e) => e.textContent)) === '17 px', 'the width is shown');

  // A click draws a pixel; a drag draws a row.
  await clickPixel(page, 0, 0);
  const a = await pixelAt(page, 0, 7);
  const b = await pixelAt(page, 4, 7);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y, { steps: 8 });
  await page.mouse.up();
  await idle(page);
  let g = await serverGlyph(page, 65);
  check(g.rows[0] === '####.' && g.rows[7] === '#####', 'the pixels drawn reach the server: ' + g.rows);

  // The sample follows the drawing: its canvas has the new ink.
  const inked = await page.$eval('#sample-canvas', (c) => {
    const d = c.getContext('2d').getImageData(0, 0, 1, 1).data;
    return d[3] > 0;
  });
  check(inked, 'the sample shows the pixel drawn at the top left');

  // The width, typed: the sample grows by 3 px.
  await setWidth(page, 6);
  check(await sampleWidth(page) === 20, 'AAA at width 6 is 20 px wide');

  // The width, dragged by its handle to 7.
  const handle = await page.$eval('#width-handle', (h) => {
    const r = h.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  const zoom = (await pixelAt(page, 0, 0)).zoom;
  await page.mouse.move(handle.x, handle.y);
  await page.mouse.down();
  await page.mouse.move(handle.x + zoom, handle.y, { steps: 4 });
  await page.mouse.up();
  await page.waitForFunction(() => document.getElementById('width').value === '7', WAIT);
  await idle(page);
  check(await sampleWidth(page) === 23, 'AAA at width 7 is 23 px wide');

  // Undo takes back the drag, then the typed width; redo brings the typed width back.
  await key(page, 'Control+z');
  await page.waitForFunction(() => document.getElementById('width').value === '6', WAIT);
  await key(page, 'Control+z');
  await page.waitForFunction(() => document.getElementById('width').value === '5', WAIT);
  await idle(page);
  check(await sampleWidth(page) === 17, 'undone, AAA is 17 px again');
  await key(page, 'Control+y');
  await page.waitForFunction(() => document.getElementById('width').value === '6', WAIT);
  await idle(page);
  check(await sampleWidth(page) === 20, 'redone, AAA is 20 px again');
  check(await page.$eval('body', (b) => b.dataset.changed) === '65', 'only glyph 65 is listed as changed');

  if (screenshot) {
    await setSample(page, 'HELLO, VESPERLANE');
    await page.screenshot({ path: screenshot });
  }

  await key(page, 'Control+s');
  await waitSaved(page, 1);
  check(await page.$eval('body', (b) => b.dataset.changed) === '', 'nothing is left to save');

  const diff = run(['diff', example, font]);
  check(diff.status === 1, 'the fonts differ');
  check(diff.stdout.includes('the fonts differ: 0 header values, 1 glyph\n'), 'exactly one glyph differs: ' + diff.stdout);
  check(diff.stdout.includes("glyph 65 ('A'): width 5 / 6\n"), 'glyph 65 is the one: ' + diff.stdout);
  g = await serverGlyph(page, 65);
  check(g.rows[0] === '####..' && g.rows[7] === '#####.', 'the saved glyph is the one drawn: ' + g.rows);

  // Quit from the page ends the server.
  await page.click('#quit');
  await page.waitForFunction(() => document.body.dataset.stopped === 'true', WAIT);
  check(await editor.exited === 0, 'glyphkit edit exits 0 on Quit');
  await page.close();
}

async function pasteIntoAnotherSlot(browser) {
  const font = copyExample('paste.fon');
  const editor = startEditor(font);
  const page = await openPage(browser, await editor.url);
  await goTo(page, 'B');
  await page.waitForFunction(() => document.body.dataset.current === '66', WAIT);
  await key(page, 'Control+c');
  await page.waitForFunction(() => document.body.dataset.clip === '66', WAIT);
  await goTo(page, '0x43');
  await page.waitForFunction(() => document.body.dataset.current === '67', WAIT);
  await key(page, 'Control+v');
  await idle(page);
  check(await page.$eval('body', (b) => b.dataset.changed) === '67', 'glyph 67 is changed');
  const b = await serverGlyph(page, 66);
  const c = await serverGlyph(page, 67);
  check(JSON.stringify(c.rows) === JSON.stringify(b.rows) && c.width === b.width, 'C is now B');
  // Shifted a pixel right, and back by undo.
  await key(page, 'Shift+ArrowRight');
  await idle(page);
  const shifted = await serverGlyph(page, 67);
  check(shifted.rows.every((r, j) => r === '.' + b.rows[j].slice(0, -1)), 'C is shifted right: ' + shifted.rows);
  await key(page, 'Control+z');
  await idle(page);
  check(JSON.stringify((await serverGlyph(page, 67)).rows) === JSON.stringify(b.rows), 'the shift is undone');
  await page.click('#save');
  await waitSaved(page, 1);
  const diff = run(['diff', example, font]);
  check(diff.stdout.includes('the fonts differ: 0 header values, 1 glyph\n'), 'one glyph differs: ' + diff.stdout);
  check(diff.stdout.includes("glyph 67 ('C')"), 'and it is C: ' + diff.stdout);
  await page.close();
  check(await stopEditor(editor) === 0, 'glyphkit edit exits 0 on Ctrl-C');
}

async function conflictOnDisk(browser) {
  const font = copyExample('conflict.fon');
  const editor = startEditor(font);
  const page = await openPage(browser, await editor.url);
  await clickPixel(page, 0, 0);
  // Another program writes the font meanwhile: the last byte of the last glyph's bitmap.
  const theirs = fs.readFileSync(font);
  theirs[theirs.length - 1] ^= 0x80;
  fs.writeFileSync(font, theirs);
  await key(page, 'Control+s');
  await page.waitForFunction(() => document.body.dataset.conflict === 'true', WAIT);
  const status = await page.$eval('#status', (e) => e.textContent);
  check(status.includes('was changed on disk since it was opened'), 'Save says why: ' + status);
  check(!(await page.$eval('#reload', (e) => e.hidden)), 'the page offers to reload');
  check(Buffer.compare(fs.readFileSync(font), theirs) === 0, 'the other program\'s font is kept');
  check(await page.$eval('body', (b) => b.dataset.changed) === '65', 'the change is still there');
  await page.click('#reload');
  await page.waitForFunction(() => document.body.dataset.conflict === undefined, WAIT);
  await idle(page);
  check(await page.$eval('body', (b) => b.dataset.changed) === '', 'reloaded, nothing is changed');
  // What is there now can be edited and saved.
  await clickPixel(page, 0, 0);
  await key(page, 'Control+s');
  await waitSaved(page, 1);
  const diff = run(['diff', example, font]);
  check(diff.stdout.includes('1 header values') === false && diff.stdout.includes('2 glyphs'), 'both changes are in: ' + diff.stdout);
  await page.close();
  await stopEditor(editor);
}

async function bigFont(browser) {
  const font = path.join(work, 'big.fon');
  const made = run(['new', font, '--count', '65536', '--height', '16']);
  check(made.status === 0, 'glyphkit new makes the font: ' + made.stderr);
  const editor = startEditor(font);
  const started = Date.now();
  const page = await openPage(browser, await editor.url);
  const readyMs = Date.now() - started;
  check(await page.$eval('#count', (e) => e.textContent) === '65536', 'the header shows 65536 glyphs');
  // Far down the grid, the cells in view are drawn.
  await page.$eval('#grid', (g) => { g.scrollTop = g.scrollHeight / 2; });
  await page.waitForFunction(() => {
    const cells = document.querySelectorAll('#grid-space .cell');
    return cells.length > 0 && Number(cells[cells.length - 1].dataset.index) > 30000;
  }, WAIT);
  await goTo(page, '65535');
  await page.waitForFunction(() => document.body.dataset.current === '65535' &&
    document.querySelector('#grid-space .cell[data-index="65535"]') !== null, WAIT);
  await setWidth(page, 8);
  await clickPixel(page, 3, 3);
  await key(page, 'Control+s');
  await waitSaved(page, 1);
  await page.close();
  await stopEditor(editor);
  const fresh = path.join(work, 'fresh.fon');
  run(['new', fresh, '--count', '65536', '--height', '16']);
  const diff = run(['diff', fresh, font]);
  check(diff.stdout.includes('the fonts differ: 0 header values, 1 glyph\n'), 'one glyph differs: ' + diff.stdout.slice(-200));
  check(diff.stdout.includes('glyph 65535 '), 'and it is the last: ' + diff.stdout.slice(0, 300));
  console.log(`65,536 glyphs: page ready ${readyMs} ms after loading began`);
}

// ---- the run ----

const cases = [drawWidthSampleUndoSave, pasteIntoAnotherSlot, conflictOnDisk, bigFont];
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'glyphkit-chromium-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, timeout: 30000 });
let passed = 0;
let failed = 0;
try {
  for (const c of cases) {
    try {
      await c(browser);
      console.log('ok - ' + c.name);
      passed++;
    } catch (e) {
      console.log('not ok - ' + c.name + ': ' + (e && e.stack ? e.stack : e));
      failed++;
    }
    for (const p of await browser.pages()) await p.close();
    while (editors.length) {
      const e = editors.pop();
      if (e.proc.exitCode === null) e.proc.kill('SIGKILL');
    }
  }
} finally {
  await browser.close();
  fs.rmSync(profile, { recursive: true, force: true });
  clearTimeout(watchdog);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
