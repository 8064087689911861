// glyphkit edit's page on a font in headless chromium: how long from loading the page to ready
// to draw, and from a pixel drawn to the sample text showing it. Prints the median of RUNS runs.
//   node bench/edit_page.mjs GLYPHKIT FONT.fon [RUNS]
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const [glyphkit, font, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const modules = path.join(here, '..', 'tests', 'browser', 'node_modules', 'puppeteer-core');
const { default: puppeteer } = await import(path.join(modules, 'lib', 'esm', 'puppeteer', 'puppeteer-core.js'));
const chromium = spawnSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).stdout.trim();

const editor = spawn(glyphkit, ['edit', '--no-browser', font], { stdio: ['ignore', 'pipe', 'inherit'] });
const url = await new Promise((resolve) => {
  let out = '';
  editor.stdout.on('data', (d) => {
    out += d;
    const m = /(http:\/\/\S+)/.exec(out);
    if (m) resolve(m[1]);
  });
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'glyphkit-bench-'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--user-data-dir=' + profile];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
const ready = [];
const drawn = [];
for (let i = 0; i < runs; i++) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const start = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  ready.push(Date.now() - start);
  // The sample is the glyph being drawn alone, so its top left pixel is the one drawn.
  await page.evaluate(() => {
    const input = document.getElementById('sample');
    input.value = String.fromCodePoint(Number(document.body.dataset.current));
    input.dispatchEvent(new Event('input'));
  });
  await page.waitForFunction(() => document.getElementById('sample-canvas').dataset.text ===
    String.fromCodePoint(Number(document.body.dataset.current)));
  // A pixel drawn (the press of a stroke) until the frame that draws the sample with it.
  drawn.push(await page.evaluate(() => new Promise((resolve) => {
    const c = document.getElementById('editor');
    const r = c.getBoundingClientRect();
    const t = performance.now();
    c.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, clientX: r.left + 2, clientY: r.top + 2 }));
    // The page draws the sample in the next animation frame; this one is queued after it.
    requestAnimationFrame(() => {
      const shown = document.getElementById('sample-canvas').getContext('2d').getImageData(0, 0, 1, 1).data[3] > 0;
      resolve(shown ? performance.now() - t : NaN);
    });
  })));
  await page.evaluate(() => window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true })));
  await page.close();
}
await browser.close();
editor.kill('SIGKILL');
fs.rmSync(profile, { recursive: true, force: true });
const median = (a) => a.slice().sort((x, y) => x - y)[Math.floor(a.length / 2)];
console.log(`page ready to draw: ${median(ready)} ms (goal: within 1000)`);
console.log(`pixel to the sample shown: ${median(drawn).toFixed(1)} ms (goal: the next frame)`);
