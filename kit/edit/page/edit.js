// glyphkit edit's page: the glyph grid, the editor, the sample text, and the API calls behind
// them. Plain script, no framework; everything it loads comes from the program that served it.
'use strict';

const $ = (id) => document.getElementById(id);

// The session's token comes in the address's fragment, which never reaches a server; it is kept
// for the tab and taken out of the address bar.
const token = (() => {
  const m = /token=([0-9a-f]+)/.exec(location.hash);
  if (m) {
    sessionStorage.setItem('glyphkit-token', m[1]);
    history.replaceState(null, '', location.pathname);
    return m[1];
  }
  return sessionStorage.getItem('glyphkit-token') || '';
})();

const CHUNK = 256;
const state = {
  font: null,          // /api/font
  byIndex: null,       // Map index -> code point, null for the unicode map
  byChar: null,        // Map code point -> lowest index
  glyphs: new Map(),   // index -> {width, ink: Uint8Array}
  chunks: new Map(),   // chunk number -> Promise
  changed: new Set(),
  current: 0,
  zoom: 16,
  tool: 'pencil',
  undo: [],
  redo: [],
  clip: null,
  stroke: null,        // the drag in progress
  stopped: false,
};

// ---- API ----

let pending = 0;
function setPending(delta) {
  pending += delta;
  document.body.dataset.pending = String(pending);
}

async function api(method, path, body) {
  setPending(1);
  try {
    const init = { method, headers: { Authorization: 'Bearer ' + token } };
    if (body !== undefined) {
      init.headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    const res = await fetch('/api/' + path, init);
    let data = {};
    try { data = await res.json(); } catch (e) { data = { error: 'HTTP ' + res.status }; }
    return { ok: res.ok, status: res.status, data };
  } catch (e) {
    return { ok: false, status: 0, data: { error: 'the editor does not answer (was it stopped?)' } };
  } finally {
    setPending(-1);
  }
}

// Writes go out one after another, so the server sees them in the order they were made.
let writes = Promise.resolve();
function queueWrite(fn) {
  setPending(1);
  writes = writes.then(fn).finally(() => setPending(-1));
  return writes;
}

function say(text, error) {
  const s = $('status');
  s.textContent = text;
  s.classList.toggle('error', !!error);
}

// ---- glyphs ----

function decode(g) {
  const h = state.font.height;
  const ink = new Uint8Array(Math.max(g.width, 0) * h);
  for (let j = 0; j < g.rows.length; j++) {
    const row = g.rows[j];
    for (let k = 0; k < row.length; k++) if (row.charCodeAt(k) === 35) ink[j * g.width + k] = 1;
  }
  return { width: g.width, ink };
}

function encode(index, g) {
  const h = state.font.height;
  const rows = [];
  for (let j = 0; j < h; j++) {
    let row = '';
    for (let k = 0; k < g.width; k++) row += g.ink[j * g.width + k] ? '#' : '.';
    rows.push(row);
  }
  return { index, width: g.width, rows };
}

function loadChunk(n) {
  if (!state.chunks.has(n)) {
    const p = api('GET', 'glyphs/' + n * CHUNK + '/' + CHUNK).then((r) => {
      if (!r.ok) { state.chunks.delete(n); say(r.data.error, true); return; }
      r.data.glyphs.forEach((g, k) => {
        const i = r.data.from + k;
        if (!state.glyphs.has(i)) state.glyphs.set(i, decode(g));
      });
    });
    state.chunks.set(n, p);
  }
  return state.chunks.get(n);
}

async function glyph(index) {
  if (!state.glyphs.has(index)) await loadChunk(Math.floor(index / CHUNK));
  return state.glyphs.get(index);
}

function copyGlyph(g) {
  return { width: g.width, ink: new Uint8Array(g.ink) };
}

// Every change goes through here: kept for undo, drawn, and sent.
function change(index, before, after, fromHistory) {
  if (!fromHistory) {
    state.undo.push({ index, before: copyGlyph(before), after: copyGlyph(after) });
    state.redo.length = 0;
  }
  state.glyphs.set(index, copyGlyph(after));
  const body = encode(index, after);
  queueWrite(async () => {
    const r = await api('PUT', 'glyph/' + index, body);
    if (!r.ok) { say(r.data.error, true); return; }
    setChanged(r.data.changed);
  });
  redrawAll();
}

function setChanged(list) {
  state.changed = new Set(list);
  const ul = $('changed');
  ul.textContent = '';
  list.slice(0, 500).forEach((i) => {
    const li = document.createElement('li');
    const b = document.createElement('button');
    b.textContent = String(i);
    b.addEventListener('click', () => select(i, true));
    li.appendChild(b);
    ul.appendChild(li);
  });
  if (list.length > 500) {
    const li = document.createElement('li');
    li.textContent = 'and ' + (list.length - 500) + ' more';
    ul.appendChild(li);
  }
  document.body.dataset.changed = list.join(',');
  drawGrid();
}

// ---- characters ----

function charOf(index) {
  if (!state.byIndex) return index;
  return state.byIndex.has(index) ? state.byIndex.get(index) : null;
}

function indexOf(c) {
  if (!state.byChar) return c;
  return state.byChar.has(c) ? state.byChar.get(c) : null;
}

function charLabel(c) {
  if (c === null) return '';
  const printable = c > 0x20 && !(c >= 0x7f && c <= 0xa0) && !(c >= 0xd800 && c <= 0xdfff);
  return printable ? String.fromCodePoint(c) : 'U+' + c.toString(16).toUpperCase().padStart(4, '0');
}

// ---- the grid: only the cells in view exist ----

const CELL_W = 64;
const CELL_H = 64;
let gridQueued = false;

function drawGrid() {
  if (gridQueued || !state.font) return;
  gridQueued = true;
  requestAnimationFrame(() => { gridQueued = false; renderGrid(); });
}

function gridColumns() {
  return Math.max(1, Math.floor($('grid').clientWidth / CELL_W));
}

function renderGrid() {
  const grid = $('grid');
  const space = $('grid-space');
  const cols = gridColumns();
  const count = state.font.count;
  space.style.height = Math.ceil(count / cols) * CELL_H + 'px';
  const first = Math.floor(grid.scrollTop / CELL_H) * cols;
  const last = Math.min(count, first + (Math.ceil(grid.clientHeight / CELL_H) + 1) * cols);
  const keep = new Map();
  for (const el of Array.from(space.children)) {
    const i = Number(el.dataset.index);
    if (i < first || i >= last || el.dataset.cols !== String(cols)) el.remove();
    else keep.set(i, el);
  }
  const waiting = new Set();
  for (let i = first; i < last; i++) {
    let el = keep.get(i);
    if (!el) {
      el = document.createElement('div');
      el.className = 'cell';
      el.dataset.index = String(i);
      el.dataset.cols = String(cols);
      el.style.left = (i % cols) * CELL_W + 'px';
      el.style.top = Math.floor(i / cols) * CELL_H + 'px';
      el.innerHTML = '<div class="label"><span class="num"></span><span class="chr"></span></div><canvas></canvas>';
      el.querySelector('.num').textContent = String(i);
      el.querySelector('.chr').textContent = charLabel(charOf(i));
      space.appendChild(el);
    }
    el.classList.toggle('selected', i === state.current);
    el.classList.toggle('changed', state.changed.has(i));
    const g = state.glyphs.get(i);
    if (g) drawThumb(el.querySelector('canvas'), g);
    else waiting.add(Math.floor(i / CHUNK));
  }
  for (const n of waiting) loadChunk(n).then(drawGrid);
}

function drawThumb(canvas, g) {
  const h = state.font.height;
  const scale = Math.max(1, Math.min(3, Math.floor(40 / Math.max(h, 1))));
  const w = Math.min(Math.max(g.width, 1), Math.floor((CELL_W - 6) / scale));
  if (canvas.width !== w * scale || canvas.height !== h * scale) {
    canvas.width = w * scale;
    canvas.height = h * scale;
  }
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = '#1b1b1f';
  for (let j = 0; j < h; j++) {
    for (let k = 0; k < Math.min(g.width, w); k++) {
      if (g.ink[j * g.width + k]) ctx.fillRect(k * scale, j * scale, scale, scale);
    }
  }
}

// ---- the editor ----

// Columns beyond the width, so the handle can be dragged out.
const SPARE = 4;

function drawEditor() {
  const g = state.glyphs.get(state.current);
  if (!g) return;
  const h = state.font.height;
  const z = state.zoom;
  const canvas = $('editor');
  const cols = g.width + SPARE;
  canvas.width = cols * z + 1;
  canvas.height = h * z + 1;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = '#ece9df';
  ctx.fillRect(g.width * z, 0, SPARE * z + 1, canvas.height);
  ctx.fillStyle = '#1b1b1f';
  for (let j = 0; j < h; j++) {
    for (let k = 0; k < g.width; k++) if (g.ink[j * g.width + k]) ctx.fillRect(k * z, j * z, z, z);
  }
  if (state.stroke && state.stroke.tool === 'line' && state.stroke.end) {
    ctx.fillStyle = state.stroke.value ? 'rgba(27,27,31,.5)' : 'rgba(181,71,47,.5)';
    for (const [x, y] of linePoints(state.stroke.start, state.stroke.end)) {
      ctx.fillRect(x * z, y * z, z, z);
    }
  }
  ctx.strokeStyle = '#d6d3c8';
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let k = 0; k <= cols; k++) { ctx.moveTo(k * z + 0.5, 0); ctx.lineTo(k * z + 0.5, h * z); }
  for (let j = 0; j <= h; j++) { ctx.moveTo(0, j * z + 0.5); ctx.lineTo(cols * z, j * z + 0.5); }
  ctx.stroke();
  $('width-handle').style.left = g.width * z + 'px';
  const w = $('width');
  if (document.activeElement !== w) w.value = String(g.width);
  w.max = String(state.font.maxWidth);
  const c = charOf(state.current);
  $('glyph-title').textContent = 'Glyph ' + state.current + (c === null ? '' : ' ' + charLabel(c));
  $('undo').disabled = state.undo.length === 0;
  $('redo').disabled = state.redo.length === 0;
}

function cellAt(ev) {
  const r = $('editor').getBoundingClientRect();
  return [Math.floor((ev.clientX - r.left) / state.zoom), Math.floor((ev.clientY - r.top) / state.zoom)];
}

function inside(g, x, y) {
  return x >= 0 && y >= 0 && x < g.width && y < state.font.height;
}

function linePoints(a, b) {
  const pts = [];
  let [x0, y0] = a;
  const [x1, y1] = b;
  const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
  const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  let err = dx + dy;
  for (;;) {
    pts.push([x0, y0]);
    if (x0 === x1 && y0 === y1) break;
    const e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
  return pts;
}

function startStroke(ev) {
  const g = state.glyphs.get(state.current);
  if (!g || ev.button !== 0) return;
  const [x, y] = cellAt(ev);
  if (!inside(g, x, y)) return;
  ev.preventDefault();
  leaveFields();
  // Starting on ink erases, anywhere else draws.
  const value = g.ink[y * g.width + x] ? 0 : 1;
  state.stroke = { tool: state.tool, before: copyGlyph(g), value, start: [x, y], end: [x, y], last: [x, y] };
  if (state.tool === 'pencil') paint(g, [[x, y]], value);
  redrawLive();
}

function moveStroke(ev) {
  const s = state.stroke;
  if (!s) return;
  const g = state.glyphs.get(state.current);
  const p = cellAt(ev);
  if (s.tool === 'pencil') {
    paint(g, linePoints(s.last, p), s.value);
    s.last = p;
    redrawLive();
  } else {
    s.end = p;
    drawEditor();
  }
}

function endStroke() {
  const s = state.stroke;
  if (!s) return;
  state.stroke = null;
  const g = state.glyphs.get(state.current);
  if (s.tool === 'line') paint(g, linePoints(s.start, s.end), s.value);
  if (g.ink.some((v, i) => v !== s.before.ink[i])) change(state.current, s.before, g);
  else drawEditor();
}

function paint(g, points, value) {
  for (const [x, y] of points) if (inside(g, x, y)) g.ink[y * g.width + x] = value;
}

// While drawing, the editor and the sample follow in the same frame.
let liveQueued = false;
function redrawLive() {
  if (liveQueued) return;
  liveQueued = true;
  requestAnimationFrame(() => { liveQueued = false; drawEditor(); drawSample(); });
}

function redrawAll() {
  drawEditor();
  drawSample();
  drawGrid();
}

function withWidth(g, width) {
  const h = state.font.height;
  const out = { width, ink: new Uint8Array(width * h) };
  for (let j = 0; j < h; j++) {
    for (let k = 0; k < Math.min(width, g.width); k++) out.ink[j * width + k] = g.ink[j * g.width + k];
  }
  return out;
}

function setWidth(width) {
  const g = state.glyphs.get(state.current);
  if (!g) return;
  width = Math.max(0, Math.min(state.font.maxWidth, Math.round(width)));
  if (!Number.isFinite(width) || width === g.width) return;
  change(state.current, g, withWidth(g, width));
}

function shift(dx, dy) {
  const g = state.glyphs.get(state.current);
  if (!g) return;
  const h = state.font.height;
  const out = { width: g.width, ink: new Uint8Array(g.ink.length) };
  for (let j = 0; j < h; j++) {
    for (let k = 0; k < g.width; k++) {
      const x = k - dx, y = j - dy;
      if (x >= 0 && y >= 0 && x < g.width && y < h) out.ink[j * g.width + k] = g.ink[y * g.width + x];
    }
  }
  change(state.current, g, out);
}

function undo() {
  const e = state.undo.pop();
  if (!e) return;
  state.redo.push(e);
  change(e.index, e.after, e.before, true);
  select(e.index, true);
}

function redo() {
  const e = state.redo.pop();
  if (!e) return;
  state.undo.push(e);
  change(e.index, e.before, e.after, true);
  select(e.index, true);
}

function copy() {
  const g = state.glyphs.get(state.current);
  if (!g) return;
  state.clip = { from: state.current, glyph: copyGlyph(g) };
  document.body.dataset.clip = String(state.current);
  say('Copied glyph ' + state.current + '.');
}

function paste() {
  const g = state.glyphs.get(state.current);
  if (!g || !state.clip) return;
  change(state.current, g, state.clip.glyph);
  say('Pasted glyph ' + state.clip.from + ' into ' + state.current + '.');
}

async function select(index, scroll) {
  if (!state.font) return;
  index = Math.max(0, Math.min(state.font.count - 1, index));
  state.current = index;
  document.body.dataset.current = String(index);
  await glyph(index);
  if (state.current !== index) return;
  if (scroll) {
    const grid = $('grid');
    const top = Math.floor(index / gridColumns()) * CELL_H;
    if (top < grid.scrollTop || top + CELL_H > grid.scrollTop + grid.clientHeight) {
      grid.scrollTop = Math.max(0, top - grid.clientHeight / 2);
    }
  }
  drawEditor();
  drawGrid();
}

// ---- the sample text, laid out as glyphkit show lays it out ----

let sampleSeq = 0;
async function drawSample() {
  if (!state.font) return;
  const seq = ++sampleSeq;
  const text = Array.from($('sample').value);
  const indices = text.map((ch) => {
    const i = indexOf(ch.codePointAt(0));
    return i !== null && i < state.font.count ? i : null;
  });
  const need = new Set(indices.filter((i) => i !== null && !state.glyphs.has(i)).map((i) => Math.floor(i / CHUNK)));
  if (need.size) {
    setPending(1);
    try { await Promise.all(Array.from(need, loadChunk)); } finally { setPending(-1); }
    if (seq !== sampleSeq) return;
  }
  const h = Math.max(state.font.height, 0);
  const spacing = state.font.spacing;
  const box = Math.max(3, Math.floor((h + 1) / 2));
  let x = 0, width = 0;
  const placed = [];
  for (const i of indices) {
    const g = i === null ? null : state.glyphs.get(i);
    const w = g ? Math.max(g.width, 0) : box;
    placed.push({ x, w, g });
    width = Math.max(width, x + w);
    // A negative spacing lets glyphs overlap, but never pushes one before the start.
    x = Math.max(0, x + w + spacing);
  }
  const scale = Math.max(1, Math.min(4, Math.floor(48 / Math.max(h, 1))));
  const canvas = $('sample-canvas');
  canvas.width = Math.max(width, 1) * scale;
  canvas.height = Math.max(h, 1) * scale;
  const ctx = canvas.getContext('2d');
  ctx.clearRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = '#1b1b1f';
  for (const p of placed) {
    for (let j = 0; j < h; j++) {
      for (let k = 0; k < p.w; k++) {
        const on = p.g ? p.g.ink[j * p.g.width + k] : (j === 0 || j === h - 1 || k === 0 || k === p.w - 1);
        if (on) ctx.fillRect((p.x + k) * scale, j * scale, scale, scale);
      }
    }
  }
  canvas.dataset.width = String(width);
  canvas.dataset.text = $('sample').value;
  $('sample-width').textContent = width + ' px';
}

// ---- save, revert, reload, quit ----

async function save() {
  await writes;
  const r = await api('POST', 'save');
  if (r.ok) {
    setChanged([]);
    say('Saved ' + state.font.name + ' (' + r.data.saved + ' glyphs changed).');
    document.body.dataset.saved = String(Number(document.body.dataset.saved || 0) + 1);
    $('reload').hidden = true;
  } else {
    say(r.data.error, true);
    if (r.data.conflict) {
      $('reload').hidden = false;
      document.body.dataset.conflict = 'true';
    }
  }
}

async function startOver(path, words) {
  await writes;
  const r = await api('POST', path);
  if (!r.ok) { say(r.data.error, true); return; }
  state.glyphs.clear();
  state.chunks.clear();
  state.undo.length = 0;
  state.redo.length = 0;
  applyFont(r.data);
  $('reload').hidden = true;
  delete document.body.dataset.conflict;
  await select(state.current, false);
  redrawAll();
  say(words);
}

async function quit() {
  if (state.changed.size && !confirm(state.changed.size + ' changed glyphs are not saved. Quit anyway?')) return;
  await writes;
  await api('POST', 'quit');
  state.stopped = true;
  document.body.dataset.stopped = 'true';
  say('The editor has stopped; this tab can be closed.');
}

// ---- start ----

function applyFont(f) {
  state.font = f;
  $('font-name').textContent = f.name;
  $('count').textContent = String(f.count);
  $('height').textContent = String(f.height);
  $('spacing').textContent = String(f.spacing);
  $('map').textContent = f.map;
  document.title = f.name + ' - glyphkit edit';
  setChanged(f.changed);
}

function jump(text) {
  text = text.trim();
  if (!text) return;
  let index = null;
  if (/^(0x[0-9a-f]+|[0-9]+)$/i.test(text)) index = Number(text);
  else if (/^u\+[0-9a-f]+$/i.test(text)) index = indexOf(parseInt(text.slice(2), 16));
  else if (Array.from(text).length === 1) index = indexOf(text.codePointAt(0));
  if (index === null || index >= state.font.count) { say('No glyph for ' + text + ' in this font.', true); return; }
  select(index, true);
  // Back to the glyphs, so the shortcuts work on the one found.
  $('grid').focus();
}

// A drag on the editor or its handle takes the focus from a field, as a click would.
function leaveFields() {
  if (document.activeElement instanceof HTMLInputElement) document.activeElement.blur();
}

function onKey(ev) {
  const typing = ev.target instanceof HTMLInputElement;
  const ctrl = ev.ctrlKey || ev.metaKey;
  const k = ev.key;
  if (ctrl && k.toLowerCase() === 's') { ev.preventDefault(); save(); return; }
  if (typing) return;
  if (ctrl && k.toLowerCase() === 'z') { ev.preventDefault(); ev.shiftKey ? redo() : undo(); return; }
  if (ctrl && k.toLowerCase() === 'y') { ev.preventDefault(); redo(); return; }
  if (ctrl && k.toLowerCase() === 'c') { ev.preventDefault(); copy(); return; }
  if (ctrl && k.toLowerCase() === 'v') { ev.preventDefault(); paste(); return; }
  if (ctrl || ev.altKey) return;
  const shifts = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  if (ev.shiftKey && shifts[k]) { ev.preventDefault(); shift(...shifts[k]); return; }
  const actions = {
    ArrowLeft: () => select(state.current - 1, true),
    ArrowRight: () => select(state.current + 1, true),
    ArrowUp: () => select(state.current - gridColumns(), true),
    ArrowDown: () => select(state.current + gridColumns(), true),
    p: () => setTool('pencil'), l: () => setTool('line'),
    '+': () => setZoom(state.zoom + 2), '=': () => setZoom(state.zoom + 2), '-': () => setZoom(state.zoom - 2),
    '[': () => widen(-1),
    ']': () => widen(1),
    g: () => $('jump').focus(),
  };
  const a = actions[k];
  if (a) { ev.preventDefault(); a(); }
}

function widen(by) {
  const g = state.glyphs.get(state.current);
  if (g) setWidth(g.width + by);
}

function setTool(t) {
  state.tool = t;
  $('tool-pencil').setAttribute('aria-pressed', String(t === 'pencil'));
  $('tool-line').setAttribute('aria-pressed', String(t === 'line'));
}

function setZoom(z) {
  state.zoom = Math.max(4, Math.min(48, z));
  drawEditor();
}

function wire() {
  const canvas = $('editor');
  canvas.addEventListener('mousedown', startStroke);
  window.addEventListener('mousemove', moveStroke);
  window.addEventListener('mouseup', endStroke);
  canvas.addEventListener('contextmenu', (ev) => ev.preventDefault());

  // The width handle: dragged, the width follows the pointer to the nearest column edge.
  let drag = null;
  $('width-handle').addEventListener('mousedown', (ev) => {
    ev.preventDefault();
    leaveFields();
    drag = { left: canvas.getBoundingClientRect().left };
  });
  window.addEventListener('mousemove', (ev) => {
    if (!drag) return;
    const w = Math.max(0, Math.round((ev.clientX - drag.left) / state.zoom));
    $('width-handle').style.left = w * state.zoom + 'px';
    drag.width = w;
  });
  window.addEventListener('mouseup', () => {
    if (!drag) return;
    const w = drag.width;
    drag = null;
    if (w !== undefined) setWidth(w); else drawEditor();
  });
  $('width').addEventListener('change', (ev) => setWidth(Number(ev.target.value)));
  // Enter sets the width and gives the keys back to the editor.
  $('width').addEventListener('keydown', (ev) => { if (ev.key === 'Enter') ev.target.blur(); });

  $('grid').addEventListener('scroll', drawGrid, { passive: true });
  $('grid').addEventListener('click', (ev) => {
    const cell = ev.target.closest('.cell');
    if (cell) select(Number(cell.dataset.index), false);
  });
  window.addEventListener('resize', drawGrid);
  $('jump-form').addEventListener('submit', (ev) => { ev.preventDefault(); jump($('jump').value); });
  $('sample').addEventListener('input', drawSample);
  document.addEventListener('keydown', onKey);

  $('tool-pencil').addEventListener('click', () => setTool('pencil'));
  $('tool-line').addEventListener('click', () => setTool('line'));
  $('zoom-in').addEventListener('click', () => setZoom(state.zoom + 2));
  $('zoom-out').addEventListener('click', () => setZoom(state.zoom - 2));
  $('shift-left').addEventListener('click', () => shift(-1, 0));
  $('shift-right').addEventListener('click', () => shift(1, 0));
  $('shift-up').addEventListener('click', () => shift(0, -1));
  $('shift-down').addEventListener('click', () => shift(0, 1));
  $('copy').addEventListener('click', copy);
  $('paste').addEventListener('click', paste);
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  $('save').addEventListener('click', save);
  $('revert').addEventListener('click', () => startOver('revert', 'Every change was dropped.'));
  $('reload').addEventListener('click', () => startOver('reload', 'Reloaded the font from disk.'));
  $('quit').addEventListener('click', quit);
  window.addEventListener('beforeunload', (ev) => {
    if (state.changed.size && !state.stopped) { ev.preventDefault(); ev.returnValue = ''; }
  });
}

async function start() {
  wire();
  const [f, m] = await Promise.all([api('GET', 'font'), api('GET', 'map')]);
  if (!f.ok || !m.ok) {
    say((f.ok ? m : f).data.error || 'cannot reach the editor', true);
    document.body.dataset.ready = 'failed';
    return;
  }
  if (!m.data.identity) {
    state.byIndex = new Map();
    state.byChar = new Map();
    for (const [i, c] of m.data.pairs) {
      state.byIndex.set(i, c);
      if (!state.byChar.has(c)) state.byChar.set(c, i);
    }
  }
  applyFont(f.data);
  state.zoom = Math.max(6, Math.min(32, Math.floor(320 / Math.max(f.data.height, 1))));
  // The first glyph with a character that prints is where editing starts.
  const first = indexOf(0x41);
  await select(first !== null && first < f.data.count ? first : 0, true);
  await drawSample();
  renderGrid();
  document.body.dataset.ready = 'true';
}

start();
