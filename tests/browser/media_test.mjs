// Films and sounds in the site as a visitor plays them, in Chromium over HTTP: the menu's
// posters load, the picture page of an AVI and of an MPEG film plays its video (metadata
// with a width, time that goes on past half a second), a WAV and an MP3 play in the audio element, and the
// keys still move between the pages. The films and sounds are made here from ffmpeg's
// test sources; without ffmpeg or Chromium the test is skipped.
//   node media_test.mjs --builder <gal_build_site> --program <program folder> --work <folder>
//                       [--screenshots <folder>]

import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const SKIP = 77;
const option = (name) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : undefined;
};
const builder = option('--builder');
const programDir = option('--program');
const work = option('--work');
const shots = option('--screenshots');

function which(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const p = path.join(dir, name);
    try { fs.accessSync(p, fs.constants.X_OK); return p; } catch { /* not here */ }
  }
  return null;
}

const chromium = which('chromium') || which('chromium-browser');
if (!which('ffmpeg') || !chromium) {
  console.log('SKIPPED: ffmpeg or chromium is missing');
  process.exit(SKIP);
}
let playwright;
try {
  playwright = await import('playwright-core');
} catch {
  console.log('SKIPPED: playwright-core is not installed (npm install in tests/browser)');
  process.exit(SKIP);
}

const source = path.join(work, 'media');
const site = path.join(work, 'media-site');
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(source, { recursive: true });
fs.mkdirSync(site, { recursive: true });

// Each: a file name and ffmpeg's arguments after the inputs' -f lavfi.
const video = (s) => ['-f', 'lavfi', '-i', `testsrc2=s=${s}:d=3:r=25`, '-f', 'lavfi', '-i', 'sine=f=440:d=3'];
const media = [
  ['mare.avi', [...video('320x240'), '-c:v', 'mpeg4', '-c:a', 'libmp3lame']],
  ['porto.mpeg', [...video('352x288'), '-c:v', 'mpeg2video', '-c:a', 'mp2']],
  ['onde.mp4', [...video('320x180'), '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac']],
  ['canto.wav', ['-f', 'lavfi', '-i', 'sine=f=440:d=3']],
  ['voce.mp3', ['-f', 'lavfi', '-i', 'sine=f=660:d=3', '-c:a', 'libmp3lame']],
];
const files = media.map(([name, args]) => {
  const file = path.join(source, name);
  execFileSync('ffmpeg', ['-hide_banner', '-v', 'error', '-y', ...args, '-shortest', file]);
  return file;
});
execFileSync(builder, ['--program', programDir, '--page', path.join(site, 'index.htm'), '--max', '9', ...files],
             { stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });

const TYPES = { '.htm': 'text/html; charset=utf-8', '.js': 'text/javascript', '.jpg': 'image/jpeg',
                '.gif': 'image/gif', '.mp4': 'video/mp4', '.m4a': 'audio/mp4' };
const server = http.createServer((req, res) => {
  const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://here').pathname));
  let stat = null;
  try { stat = fs.statSync(file); } catch { /* missing */ }
  if (!file.startsWith(site + path.sep) || !stat || !stat.isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  // Ranges, as a web server answers a player that seeks.
  const range = /bytes=(\d*)-(\d*)/.exec(req.headers.range || '');
  const type = TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream';
  if (range) {
    const start = range[1] ? Number(range[1]) : 0;
    const end = range[2] ? Math.min(Number(range[2]), stat.size - 1) : stat.size - 1;
    res.writeHead(206, { 'Content-Type': type, 'Content-Length': end - start + 1, 'Accept-Ranges': 'bytes',
                         'Content-Range': `bytes ${start}-${end}/${stat.size}` });
    fs.createReadStream(file, { start, end }).pipe(res);
  } else {
    res.writeHead(200, { 'Content-Type': type, 'Content-Length': stat.size, 'Accept-Ranges': 'bytes' });
    fs.createReadStream(file).pipe(res);
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}/dir_0001/`;

let failures = 0;
let passed = 0;
function check(ok, what) {
  if (ok) {
    ++passed;
  } else {
    ++failures;
    console.log(`FAIL: ${what}`);
  }
}

const browser = await playwright.chromium.launch({
  executablePath: chromium,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
});
try {
  for (const viewport of [{ width: 390, height: 844 }, { width: 1280, height: 800 }]) {
    const page = await browser.newPage({ viewport });
    const label = `${viewport.width}x${viewport.height}`;

    // The menu: every film's poster loaded, with the play mark and the duration; the
    // sounds with their icon.
    await page.goto(base + 'menu.htm');
    await page.waitForFunction(() => [...document.images].every((i) => i.complete));
    const tiles = await page.$$eval('a.foto', (all) => all.map((a) => ({
      caption: a.querySelector('small').textContent,
      loaded: a.querySelector('img').naturalWidth,
      poster: /_anteprima\.jpg$/.test(a.querySelector('img').getAttribute('src')),
      mark: !!a.querySelector('.gioca'),
      length: (a.querySelector('.durata') || {}).textContent,
    })));
    check(tiles.length === 5, `${label} menu: five tiles, found ${tiles.length}`);
    // (The captions are the album's story: the files' names.)
    for (const [i, t] of tiles.slice(0, 3).entries())
      check(t.loaded > 0 && t.poster && t.mark && t.length === '0:03',
            `${label} menu: film ${i + 1} ${JSON.stringify(t)}`);
    for (const [i, t] of tiles.slice(3).entries())
      check(t.loaded > 0 && !t.poster && !t.mark && t.length === '0:03',
            `${label} menu: sound ${i + 4} ${JSON.stringify(t)}`);
    if (shots) await page.screenshot({ path: path.join(shots, `menu-films-${label}.png`) });

    // The films: the AVI, the MPEG and the MP4 that plays as it is.
    for (const n of [1, 2, 3]) {
      await page.goto(base + `img_00${n}.htm`);
      const state = await page.evaluate(async () => {
        const v = document.querySelector('video');
        if (!v) return { none: true };
        if (v.readyState < 1) {
          await new Promise((resolve) => {
            v.addEventListener('loadedmetadata', resolve, { once: true });
            v.addEventListener('error', resolve, { once: true });
            setTimeout(resolve, 10000);
          });
        }
        const width = v.videoWidth;
        const src = v.getAttribute('src');
        v.muted = true;
        await v.play().catch(() => {});
        // A second of play, however slowly a busy machine decodes it.
        const until = Date.now() + 15000;
        while (v.currentTime <= 0.5 && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 100));
        return { width, src, time: v.currentTime, poster: v.getAttribute('poster'), controls: v.controls,
                 preload: v.getAttribute('preload'), title: document.title,
                 original: document.getElementById('originale').getAttribute('href') };
      });
      check(state.width > 0, `${label} film ${n}: video width ${state.width} (${JSON.stringify(state)})`);
      check(state.time > 0.5, `${label} film ${n}: played to ${state.time}`);
      check(state.controls && state.preload === 'metadata' && /_schermo\.jpg$|_anteprima\.jpg$/.test(state.poster || ''),
            `${label} film ${n}: controls, preload and poster ${JSON.stringify(state)}`);
      check(state.src === (n === 3 ? 'img_003.mp4' : `img_00${n}_web.mp4`), `${label} film ${n}: plays ${state.src}`);
      check(/^img_00\d\.(avi|peg|mp4)$/.test(state.original), `${label} film ${n}: original link ${state.original}`);
      if (shots && n === 1) {
        await page.evaluate(() => { const v = document.querySelector('video'); v.pause(); v.currentTime = 0; });
        await page.waitForTimeout(300);
        await page.screenshot({ path: path.join(shots, `film-page-${label}.png`) });
      }
    }

    // The sounds: the WAV and the MP3 play as they are.
    for (const n of [4, 5]) {
      await page.goto(base + `img_00${n}.htm`);
      const state = await page.evaluate(async () => {
        const a = document.querySelector('audio');
        if (!a) return { none: true };
        await a.play().catch((e) => { a.dataset.failed = String(e); });
        const until = Date.now() + 15000;
        while (a.currentTime <= 0.5 && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 100));
        return { time: a.currentTime, src: a.getAttribute('src'), failed: a.dataset.failed || null };
      });
      check(state.time > 0.5, `${label} sound ${n}: played to ${JSON.stringify(state)}`);
    }

    // The arrows still lead from a film's page to the next page and back.
    await page.goto(base + 'img_002.htm');
    await page.keyboard.press('ArrowRight');
    await page.waitForURL(/img_003\.htm$/);
    await page.keyboard.press('ArrowLeft');
    await page.waitForURL(/img_002\.htm$/);
    check(true, `${label}: keys move between the film pages`);
    await page.close();
  }
} catch (e) {
  ++failures;
  console.log(`FAIL: ${e.stack || e}`);
} finally {
  await browser.close();
  server.close();
}
console.log(`browser test: ${passed} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
