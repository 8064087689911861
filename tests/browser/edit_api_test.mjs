// glyphkit edit's API spoken to over HTTP without a browser: the refusals a hostile page or
// program meets, a change saved through the API, Quit and Ctrl-C. Node's own http module, which
// sends a Host header of the test's choosing (a browser's fetch never would).
//
//   node edit_api_test.mjs GLYPHKIT EXAMPLE.fon WORK_DIR
//
// GLYPH_EMULATOR, when set, runs the programs under it (wine for the Windows build), so the
// server under test is that build's while the client stays on this side.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [glyphkit, example, workRoot] = process.argv.slice(2);
const emulator = process.env.GLYPH_EMULATOR || '';

const watchdog = setTimeout(() => {
  console.error('FAIL: the API tests took longer than 100 s');
  process.exit(1);
}, 100000);

function command(args) {
  return emulator ? [emulator, [glyphkit, ...args]] : [glyphkit, args];
}

function run(args) {
  const [program, argv] = command(args);
  const r = spawnSync(program, argv, { encoding: 'utf8' });
  // Windows programs end their lines with CR LF.
  return { ...r, stdout: (r.stdout || '').replace(/\r\n/g, '\n') };
}

const editors = [];

// glyphkit edit on a font, with its port and token once its address line is out.
function startEditor(font) {
  const [program, argv] = command(['edit', '--no-browser', '--port', '0', font]);
  const proc = spawn(program, argv, { stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
  let out = '';
  const ready = new Promise((resolve, reject) => {
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\/#token=([0-9a-f]+)/.exec(out);
      if (m) resolve({ port: Number(m[1]), token: m[2] });
    });
    proc.stderr.on('data', (d) => process.stderr.write(d));
    proc.on('exit', () => reject(new Error('glyphkit edit ended before its address: ' + out)));
  });
  const editor = { proc, exited, ready, output: () => out };
  editors.push(editor);
  return editor;
}

// One request; resolves with the status, the headers and the body as text.
function request(port, method, urlPath, headers = {}, body = undefined) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: urlPath, headers,
      agent: false, timeout: 15000 }, (res) => {
      let text = '';
      res.setEncoding('utf8');
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: text }));
    });
    req.on('timeout', () => req.destroy(new Error(method + ' ' + urlPath + ' timed out')));
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

function check(ok, what) {
  if (!ok) throw new Error(what);
}

const glyphA = JSON.stringify({ index: 65, width: 5,
  rows: ['#####', '#...#', '#...#', '#####', '#...#', '#...#', '#...#', '.....'] });

fs.mkdirSync(workRoot, { recursive: true });
const work = fs.mkdtempSync(path.join(workRoot, 'api-'));
// Spaces and characters outside ASCII in the path: the command line handed to the server keeps
// them on every system.
const dir = path.join(work, 'fonts ä ж');
fs.mkdirSync(dir);

async function refusalsAndASave() {
  const font = path.join(dir, 'v8 copy.fon');
  fs.copyFileSync(example, font);
  const editor = startEditor(font);
  const { port, token } = await editor.ready;
  check(token.length === 64, 'a 64-digit token: ' + editor.output());
  const host = '127.0.0.1:' + port;
  const own = { Host: host, Authorization: 'Bearer ' + token };
  const mine = { ...own, Origin: 'http://' + host, 'Content-Type': 'application/json' };

  let r = await request(port, 'GET', '/api/font', own);
  check(r.status === 200, 'the font is served: ' + r.status + ' ' + r.body);
  check(JSON.parse(r.body).count === 91, 'the font has 91 glyphs: ' + r.body);
  check(JSON.parse(r.body).name === font, 'the font is named by its path: ' + r.body);
  check(!('access-control-allow-origin' in r.headers), 'no CORS header');
  r = await request(port, 'GET', '/', { Host: host });
  check(r.status === 200 && r.body.includes('<!doctype html>'), 'the page is served');

  const refused = [
    ['no token', 'GET', '/api/font', { Host: host }, undefined, 403],
    ['a wrong token', 'GET', '/api/font', { Host: host, Authorization: 'Bearer ' + '0'.repeat(64) },
      undefined, 403],
    ['a foreign Host', 'GET', '/api/font', { ...own, Host: 'evil.example:' + port }, undefined, 403],
    ['a foreign Origin', 'PUT', '/api/glyph/65', { ...mine, Origin: 'http://evil.example' }, glyphA,
      403],
    ['a body over 1 MiB', 'PUT', '/api/glyph/65', mine, ' '.repeat(2 << 20), 413],
    ['an index outside the font', 'GET', '/api/glyph/91', own, undefined, 404],
    ['rows of the wrong width', 'PUT', '/api/glyph/65', mine,
      JSON.stringify({ index: 65, width: 5, rows: Array(8).fill('####') }), 400],
    ['a path out of the page', 'GET', '/..%2f..%2fetc/passwd', own, undefined, 404],
  ];
  for (const [what, method, urlPath, headers, body, status] of refused) {
    try {
      r = await request(port, method, urlPath, headers, body);
    } catch (e) {
      // A server may close the connection on an oversized body before the client is done.
      check(status === 413 && (e.code === 'EPIPE' || e.code === 'ECONNRESET'), what + ': ' + e);
      continue;
    }
    check(r.status === status, what + ' gets ' + status + ', not ' + r.status + ' ' + r.body);
  }

  // A second server may not listen beside this one and take the page's requests, token and all.
  const second = run(['edit', '--no-browser', '--port', String(port), font]);
  check(second.status === 255 && second.stderr.includes('cannot serve on 127.0.0.1 port ' + port),
    'a second server on the port is refused: ' + second.status + ' ' + second.stderr);

  r = await request(port, 'PUT', '/api/glyph/65', mine, glyphA);
  check(r.status === 200, 'the change is taken: ' + r.status + ' ' + r.body);
  r = await request(port, 'POST', '/api/save', mine, '');
  check(r.status === 200, 'the save succeeds: ' + r.status + ' ' + r.body);
  const diff = run(['diff', example, font]);
  check(diff.status === 1, 'the fonts differ: ' + diff.status + ' ' + diff.stderr);
  check(diff.stdout.includes('the fonts differ: 0 header values, 1 glyph'), 'one glyph: ' + diff.stdout);
  check(diff.stdout.includes("glyph 65 ('A'): width 5"), 'and it is A: ' + diff.stdout);

  r = await request(port, 'POST', '/api/quit', mine, '');
  check(r.status === 200, 'Quit is taken: ' + r.status);
  check(await editor.exited === 0, 'glyphkit edit exits 0 on Quit');
  check(JSON.stringify(fs.readdirSync(dir)) === JSON.stringify(['v8 copy.fon']),
    'nothing is left beside the font: ' + fs.readdirSync(dir));
}

// An editor on a copy of the example, holding one change not yet saved.
async function editorWithAnUnsavedChange(name) {
  const font = path.join(dir, name);
  fs.copyFileSync(example, font);
  const editor = startEditor(font);
  const { port, token } = await editor.ready;
  const r = await request(port, 'PUT', '/api/glyph/65',
    { Authorization: 'Bearer ' + token, 'Content-Type': 'application/json' }, glyphA);
  check(r.status === 200, 'the change is taken: ' + r.status + ' ' + r.body);
  return { font, editor, port, token };
}

async function ctrlCLeavesTheFontAsSaved() {
  const { font, editor } = await editorWithAnUnsavedChange('ctrl-c.fon');
  editor.proc.kill('SIGINT');
  check(await editor.exited === 0, 'glyphkit edit exits 0 on Ctrl-C');
  check(Buffer.compare(fs.readFileSync(font), fs.readFileSync(example)) === 0,
    'the font is as it was last saved');
}

// A killed glyphkit takes the server with it (on Windows they are two processes): within 10 s
// the port answers no more, and the font is as it was.
async function aKilledEditorLeavesNoServer() {
  const { font, editor, port, token } = await editorWithAnUnsavedChange('killed.fon');
  editor.proc.kill('SIGKILL');
  await editor.exited;
  let gone = false;
  for (let i = 0; i < 100 && !gone; i++) {
    try {
      await request(port, 'GET', '/api/font', { Authorization: 'Bearer ' + token });
      await new Promise((resolve) => setTimeout(resolve, 100));
    } catch (e) {
      gone = e.code === 'ECONNREFUSED';
    }
  }
  check(gone, 'the server is gone with glyphkit');
  check(Buffer.compare(fs.readFileSync(font), fs.readFileSync(example)) === 0,
    'the font is as it was');
}

let failed = 0;
for (const c of [refusalsAndASave, ctrlCLeavesTheFontAsSaved, aKilledEditorLeavesNoServer]) {
  try {
    await c();
    console.log('ok - ' + c.name);
  } catch (e) {
    console.log('not ok - ' + c.name + ': ' + (e && e.stack ? e.stack : e));
    failed++;
  }
  while (editors.length) {
    const e = editors.pop();
    if (e.proc.exitCode === null) e.proc.kill('SIGKILL');
  }
}
clearTimeout(watchdog);
process.exit(failed ? 1 : 0);
