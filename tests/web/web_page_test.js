// The web page in Debian's headless Chromium (WebGL on SwiftShader, Web Audio
// with no sound card), served from 127.0.0.1 and driven as a person would:
// the question, No, the boot screen against the OSMesa frame of the same code,
// the stripes, the noise after order 0, Space into full screen and back, the
// tab hidden for a while, the end look at order 2, F1's overlay, the sound the
// audio node played against xm2wav's render block by block (pcm_blocks),
// Escape; then Yes (Return) into full screen, and pages where sound cannot
// start running silent (No given with Escape). The song's times are real:
// about a minute in all. Test; depends on puppeteer-core, static_server.js,
// png.js and the native pcm_blocks command.
// Usage: node web_page_test.js WEB_DIR RENDER.wav BOOT_FRAME.png
//        FULL_SCREEN_BOOT_FRAME.png PCM_BLOCKS WORK_DIR
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {startServer} = require('./static_server.js');
const {decodePng, pixelAt} = require('./png.js');

const [webDir, renderWav, bootFramePng, fullBootFramePng, pcmBlocks, workDir] = process.argv.slice(2);
const CHROMIUM = '/usr/bin/chromium';
const MUSIC_START_S = 3;
const ORDER_TWO_HEARD_S = MUSIC_START_S + 20.97;  // orders 0 and 1 last 10.48 s each
const BOOT = [60, 48, 72];
const BOOT_LIT = [100, 80, 120];

let failures = 0;
function say(text) { console.log(text); }
function check(ok, text) {
  say(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
  if (!ok) failures += 1;
  return ok;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const near = (a, b, tolerance) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

// The browser's own autoplay policy: the click on the answer is what lets
// the page play sound.
async function launch(width, height) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: 'new',
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
           `--window-size=${width},${height}`],
    defaultViewport: null,
  });
}

// A page of the intro with its console errors counted; each of `before`
// runs in the page before its scripts (the audio tap, taking audio away).
async function openPage(browser, url, before = []) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  for (const script of before) await page.evaluateOnNewDocument(script);
  await page.goto(url);
  return page;
}

// The canvas as shown, in one capture of its area (quick enough for the
// boot screen's first second on a loaded machine).
async function shot(page, name) {
  const box = await page.evaluate(() => {
    const canvas = document.getElementById('snowfield-canvas');
    if (!canvas || canvas.hidden) return null;
    const r = canvas.getBoundingClientRect();
    return {x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height};
  });
  if (!box) return null;
  const file = path.join(workDir, `${name}.png`);
  await page.screenshot({path: file, clip: box, optimizeForSpeed: true, captureBeyondViewport: false});
  return decodePng(fs.readFileSync(file));
}

async function hold(page, key, ms = 300) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// A short press, still long enough to span a frame at 4 frames per second
// (the program reads a key that is down when a frame starts).
async function tap(page, key) { await hold(page, key, 250); }

async function answer(page, label) {
  await page.waitForSelector('.snowfield-dialog button', {timeout: 15000});
  const buttons = await page.$$('.snowfield-dialog button');
  for (const button of buttons) {
    if ((await button.evaluate((b) => b.textContent)) === label) {
      await button.click();
      return true;
    }
  }
  return false;
}

async function canvasSize(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('snowfield-canvas');
    return canvas ? [canvas.width, canvas.height] : null;
  });
}

async function waitFor(page, predicate, seconds, argument) {
  try {
    await page.waitForFunction(predicate, {timeout: seconds * 1000, polling: 50}, argument);
    return true;
  } catch (error) {
    return false;
  }
}

// --- the looks, as the desktop test reads them ---------------------------

function bootLook(image) {
  const a = pixelAt(image, 400, 400);
  const b = pixelAt(image, 400, 401);
  const lines = (near(a, BOOT, 3) && near(b, BOOT_LIT, 3)) || (near(a, BOOT_LIT, 3) && near(b, BOOT, 3));
  return lines && pixelAt(image, 1, 250).every((v) => v >= 180);
}

function column(image, x, from, to) {
  const rows = [];
  for (let y = from; y <= to; ++y) rows.push(pixelAt(image, x, y));
  return rows;
}

// Rows 4k+1 and 4k+2 lie in one stripe: pairs that differ show scan lines.
function stripeFigures(image) {
  const rows = column(image, 400, 241, 400);
  let differing = 0, offBoot = 0;
  rows.forEach((p, i) => {
    if (![BOOT, BOOT_LIT, [80, 64, 96]].some((c) => near(p, c, 0))) offBoot += 1;
    if (i % 4 === 0) {
      const d = Math.abs(p[0] + p[1] + p[2] - rows[i + 1].reduce((s, v) => s + v, 0));
      if (d > 12) differing += 1;
    }
  });
  return {differing, offBoot};
}

// Rows of the overlay's framed lines: brighter in its frame column than at x = 400.
function overlayRows(image) {
  let rows = 0;
  for (const y of [74, 78, 82, 186, 190, 194]) {
    let frame = 0;
    for (let x = 8; x <= 16; ++x) frame = Math.max(frame, pixelAt(image, x, y).reduce((s, v) => s + v, 0));
    if (frame - pixelAt(image, 400, y).reduce((s, v) => s + v, 0) >= 30) rows += 1;
  }
  return rows;
}

function greySpread(image, x0, y0, w, h) {
  let sum = 0, squares = 0;
  for (let y = y0; y < y0 + h; ++y) {
    for (let x = x0; x < x0 + w; ++x) {
      const [r, g, b] = pixelAt(image, x, y);
      const grey = (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
      sum += grey;
      squares += grey * grey;
    }
  }
  const n = w * h;
  return Math.sqrt(Math.max(0, squares / n - (sum / n) ** 2));
}

function noiseLook(image) {
  return pixelAt(image, 1, 250)[0] < 150 && greySpread(image, 300, 200, 200, 100) > 0.03;
}

// The end: the dark red background, the noise faded out.
function endLook(image) {
  let red = 0;
  for (let y = 280; y < 320; ++y) {
    const [r, g, b] = pixelAt(image, 600, y);
    if (r >= 60 && g <= 20 && b <= 20) red += 1;
  }
  return red >= 16;  // scan lines darken every other row
}

// Pixels of two same-sized pictures that differ by more than `tolerance` in a channel.
function differingPixels(a, b, tolerance) {
  let count = 0;
  for (let i = 0; i < a.rgb.length; i += 3) {
    if (Math.abs(a.rgb[i] - b.rgb[i]) > tolerance || Math.abs(a.rgb[i + 1] - b.rgb[i + 1]) > tolerance ||
        Math.abs(a.rgb[i + 2] - b.rgb[i + 2]) > tolerance) {
      count += 1;
    }
  }
  return count;
}

// --- the sound -----------------------------------------------------------

// Installed in the page before its scripts: every ScriptProcessor's output
// buffers, as 16-bit stereo, appended to window.playedSound as they play.
function tapAudioNodes() {
  window.playedSound = [];
  const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  Object.defineProperty(ScriptProcessorNode.prototype, 'onaudioprocess', {
    get() { return handler.get.call(this); },
    set(fill) {
      handler.set.call(this, fill && ((event) => {
        fill(event);
        const output = event.outputBuffer;
        const left = output.getChannelData(0);
        const right = output.getChannelData(output.numberOfChannels > 1 ? 1 : 0);
        const frames = new Int16Array(output.length * 2);
        for (let i = 0; i < output.length; ++i) {
          frames[2 * i] = Math.round(left[i] * 32768);
          frames[2 * i + 1] = Math.round(right[i] * 32768);
        }
        window.playedSound.push(frames);
      }));
    },
  });
}

// The tapped sound, fetched in parts (a page's answer is limited).
async function tappedSound(page) {
  const chunks = await page.evaluate(() => window.playedSound.length);
  const parts = [];
  for (let first = 0; first < chunks; first += 64) {
    const text = await page.evaluate((from) => {
      const bytes = [];
      for (const chunk of window.playedSound.slice(from, from + 64)) {
        const view = new Uint8Array(chunk.buffer);
        let line = '';
        for (let i = 0; i < view.length; ++i) line += String.fromCharCode(view[i]);
        bytes.push(line);
      }
      return btoa(bytes.join(''));
    }, first);
    parts.push(Buffer.from(text, 'base64'));
  }
  return Buffer.concat(parts);
}

// pcm_blocks' summary line as numbers.
function comparePcm(played, reference) {
  const report = execFileSync(pcmBlocks, ['compare', played, reference], {encoding: 'utf8'});
  fs.writeFileSync(path.join(workDir, 'pcm_blocks.txt'), report);
  const line = report.split('\n').find((l) => l.startsWith('summary '));
  const summary = {};
  for (const pair of line.split(' ').slice(1)) {
    const [key, value] = pair.split('=');
    summary[key] = Number(value);
  }
  return summary;
}

// --- the runs ------------------------------------------------------------

async function windowedRun(browser, url, bootFrame) {
  say('--- No: the whole show in the 800 x 500 canvas, with its sound tapped');
  const page = await openPage(browser, url, [tapAudioNodes]);
  await page.waitForSelector('.snowfield-dialog', {timeout: 15000});
  const dialog = await page.evaluate(() => ({
    caption: document.querySelector('.snowfield-dialog-caption').textContent,
    text: document.getElementById('snowfield-dialog-text').textContent,
    buttons: [...document.querySelectorAll('.snowfield-dialog button')].map((b) => b.textContent),
    focused: document.activeElement && document.activeElement.textContent,
  }));
  check(dialog.caption === 'Mandrel 2718 - snowfield cracktro' && dialog.text === 'fullscreen mode?' &&
        dialog.buttons.join('/') === 'Yes/No' && dialog.focused === 'Yes',
        `question: "${dialog.text}" in "${dialog.caption}", ${dialog.buttons.join('/')}, ${dialog.focused} focused`);
  check(await answer(page, 'No'), 'answered No with a click');
  const shown = Date.now();
  const seconds = () => (Date.now() - shown) / 1000;
  check(await waitFor(page, () => !!document.getElementById('snowfield-canvas'), 5), 'the window appears');
  check(JSON.stringify(await canvasSize(page)) === '[800,500]', 'its canvas is 800 x 500');
  check(await page.title() === 'Mandrel 2718 - snowfield cracktro', 'the page has the window title');

  // The boot screen holds for the first second; the first capture that shows
  // it is compared.
  let boot = null;
  while (seconds() < 0.9) {
    const image = await shot(page, 'boot');
    if (image && bootLook(image)) {
      boot = image;
      break;
    }
  }
  check(boot !== null, `boot screen ${boot ? `at ${seconds().toFixed(1)} s` : 'not seen in the first second'}: ` +
        'the boot colours under scan lines, the console frame');
  if (!boot) boot = await shot(page, 'boot');
  const differing = differingPixels(boot, bootFrame, 8);
  check(differing <= boot.width * boot.height * 0.005,
        `boot screen against the OSMesa frame: ${differing} of ${boot.width * boot.height} pixels off by more than 8`);

  await sleep(Math.max(0, 1300 - (Date.now() - shown)));
  const stripes = stripeFigures(await shot(page, 'stripes'));
  check(stripes.offBoot >= 80 && stripes.differing >= 30,
        `stripes at ${seconds().toFixed(1)} s: ${stripes.offBoot} of 160 rows off the boot colour, ${stripes.differing} of 40 pairs apart`);

  let noiseAt = null;
  while (seconds() < MUSIC_START_S + 8) {
    if (noiseLook(await shot(page, 'noise'))) {
      noiseAt = seconds();
      break;
    }
    await sleep(200);
  }
  check(noiseAt !== null, `noise look after order 0 ${noiseAt !== null ? `at ${noiseAt.toFixed(1)} s` : 'never seen'}`);

  const screen = await page.evaluate(() => [screen.width, screen.height]);
  await hold(page, 'Space');
  const full = await waitFor(page, (size) => {
    const canvas = document.getElementById('snowfield-canvas');
    return document.fullscreenElement && canvas && canvas.width === size[0] && canvas.height === size[1];
  }, 5, screen);
  check(full, `Space held: full screen at ${screen[0]} x ${screen[1]}`);
  await sleep(500);
  if (full) {
    // Grain at the middle of the screen and towards its corners.
    const image = await shot(page, 'full_screen');
    const spots = [[image.width / 2 - 100, image.height / 2 - 50], [20, image.height / 2 - 50],
                   [image.width - 220, image.height / 2 - 50]];
    const spreads = spots.map(([x, y]) => greySpread(image, x, y, 200, 100));
    check(image.width === screen[0] && spreads.every((spread) => spread > 0.03),
          `the noise fills the full screen (grey spread ${spreads.map((v) => v.toFixed(3)).join(', ')})`);
  }
  await tap(page, 'Space');
  check(await waitFor(page, () => !document.fullscreenElement &&
                      document.getElementById('snowfield-canvas').width === 800, 5), 'Space tapped: back to the 800 x 500 canvas');

  // Another tab in front for 2 s: the program sees itself minimised, and its
  // sound must go on without a gap (the comparison below spans this).
  const other = await browser.newPage();
  await other.bringToFront();
  const hidden = await waitFor(page, () => document.hidden, 5);
  await sleep(2000);
  await page.bringToFront();
  await other.close();
  check(hidden && await waitFor(page, () => !document.hidden, 5) &&
        await page.evaluate(() => window.snowfieldExitCode === undefined),
        `the tab hidden for 2 s at ${seconds().toFixed(1)} s and shown again: the program goes on`);

  // The end look stays, and its even background shows the overlay's frame.
  await sleep(Math.max(0, (ORDER_TWO_HEARD_S + 4) * 1000 - (Date.now() - shown)));
  const end = await shot(page, 'end');
  check(endLook(end), `end look at ${seconds().toFixed(1)} s, after order 2 is heard`);
  const overlayBefore = overlayRows(end);
  await hold(page, 'F1');
  await sleep(100);
  const overlay = await shot(page, 'overlay');
  const overlayOn = overlayRows(overlay);
  check(endLook(overlay) && overlayBefore <= 1 && overlayOn >= 5,
        `F1 held: overlay rows ${overlayBefore} of 6 before, ${overlayOn} after`);
  await tap(page, 'F1');
  await sleep(100);
  const overlayOff = overlayRows(await shot(page, 'overlay_off'));
  check(overlayOff <= 1, `F1 tapped: the overlay goes again (${overlayOff} of 6 rows)`);

  const played = path.join(workDir, 'played.raw');
  fs.writeFileSync(played, await tappedSound(page));
  const sound = comparePcm(played, renderWav);
  const clean = sound.blocks > 0 && sound.in_order === sound.blocks && sound.realignments === 0 &&
                sound.stale === 0 && sound.foreign === 0;
  check(clean && sound.blocks * 884 >= 20 * 44100,
        `sound tapped from the audio node: ${sound.blocks} blocks (${(sound.blocks * 884 / 44100).toFixed(1)} s), ` +
        `${sound.in_order} equal to the render in order from the first, ${sound.realigned} realigned, ` +
        `${sound.stale} stale, ${sound.foreign} foreign (pcm_blocks.txt)`);

  await tap(page, 'Escape');
  check(await waitFor(page, () => window.snowfieldExitCode === 0, 5), 'Escape ends the program with exit code 0');
  check(page.errors.length === 0, `no page errors${page.errors.length ? ': ' + page.errors.join(' | ') : ''}`);
  await page.close();
}

async function fullScreenRun(browser, url, fullBootFrame) {
  say('--- Yes: full screen from the answer, Escape back to the canvas');
  const page = await openPage(browser, url);
  const screen = await page.evaluate(() => [screen.width, screen.height]);
  // Return answers Yes; the key press is the gesture that allows full screen.
  await page.waitForSelector('.snowfield-dialog button', {timeout: 15000});
  const answered = Date.now();
  await tap(page, 'Enter');
  check(await waitFor(page, () => !document.querySelector('.snowfield-dialog'), 5), 'answered Yes with Return');
  const full = await waitFor(page, (size) => {
    const canvas = document.getElementById('snowfield-canvas');
    return document.fullscreenElement && canvas && canvas.width === size[0] && canvas.height === size[1];
  }, 5, screen);
  check(full, `full screen at the screen's ${screen[0]} x ${screen[1]}`);
  if (full) {
    // The fewest differing pixels among the captures of the boot second.
    const allowed = fullBootFrame.width * fullBootFrame.height * 0.005;
    let differing = Infinity;
    do {
      const image = await shot(page, 'yes_boot');
      if (image && image.width === fullBootFrame.width && image.height === fullBootFrame.height) {
        differing = Math.min(differing, differingPixels(image, fullBootFrame, 8));
      }
    } while (differing > allowed && Date.now() - answered < 900);
    check(differing <= allowed,
          `the boot screen at full size against the OSMesa frame: ${differing} pixels off by more than 8`);
  }
  await tap(page, 'Escape');
  check(await waitFor(page, () => !document.fullscreenElement &&
                      document.getElementById('snowfield-canvas') &&
                      document.getElementById('snowfield-canvas').width === 800, 5),
        'Escape leaves full screen for the 800 x 500 canvas; the program goes on');
  check(await page.evaluate(() => window.snowfieldExitCode === undefined), 'the program still runs');
  check(page.errors.length === 0, `no page errors${page.errors.length ? ': ' + page.errors.join(' | ') : ''}`);
  await page.close();
}

// Where the page cannot play: the browser has no Web Audio, or its audio
// context never starts (sound not allowed).
const SILENT_CASES = [
  ['no Web Audio', () => {
    delete window.AudioContext;
    delete window.webkitAudioContext;
  }],
  ['sound not allowed', () => {
    const Real = window.AudioContext;
    window.AudioContext = function(options) {
      const context = new Real(options);
      context.suspend();
      context.resume = () => new Promise(() => {});
      Object.defineProperty(context, 'state', {get: () => 'suspended'});
      return context;
    };
  }],
];

async function silentRun(browser, url, name, takeAudioAway) {
  say(`--- ${name}: the intro runs silent`);
  const page = await openPage(browser, url, [tapAudioNodes, takeAudioAway]);
  await page.waitForSelector('.snowfield-dialog button', {timeout: 15000});
  await tap(page, 'Escape');
  check(await waitFor(page, () => !document.querySelector('.snowfield-dialog'), 5), 'answered No with Escape');
  await sleep(MUSIC_START_S * 1000 + 1500);
  // A device that opened but never plays (the context never starts) gets the
  // first order's look a second after the music start, from the zero position.
  let first = null;
  let look = null;
  for (let waited = 0; waited <= 4000; waited += 500) {
    first = await shot(page, `silent_${name.replace(/ /g, '_')}`);
    look = first ? stripeFigures(first) : null;
    if (!look || look.offBoot >= 80) break;
    await sleep(500);
  }
  const running = await page.evaluate(() => window.snowfieldExitCode === undefined);
  check(running && first !== null, 'past the music start it still runs and draws');
  if (look) {
    check(look.offBoot >= 80, `silent, the first order's look comes (${look.offBoot} of 160 rows off the boot colour)`);
  }
  const playedSound = await page.evaluate(() => window.playedSound.some((frames) => frames.some((v) => v !== 0)));
  check(!playedSound, 'nothing was played');
  check(page.errors.length === 0, `no page errors${page.errors.length ? ': ' + page.errors.join(' | ') : ''}`);
  await page.close();
}

async function main() {
  if (!workDir || !fs.existsSync(path.join(webDir, 'index.html'))) {
    console.error('usage: node web_page_test.js WEB_DIR RENDER.wav BOOT_FRAME.png FULL_SCREEN_BOOT_FRAME.png ' +
                  'PCM_BLOCKS WORK_DIR');
    process.exit(2);
  }
  fs.mkdirSync(workDir, {recursive: true});
  const bootFrame = decodePng(fs.readFileSync(bootFramePng));
  const fullBootFrame = decodePng(fs.readFileSync(fullBootFramePng));
  const {server, url} = await startServer(webDir);
  say(`page served at ${url}`);
  const browser = await launch(1280, 800);
  try {
    await windowedRun(browser, url, bootFrame);
    await fullScreenRun(browser, url, fullBootFrame);
    for (const [name, takeAudioAway] of SILENT_CASES) await silentRun(browser, url, name, takeAudioAway);
  } finally {
    await browser.close();
    server.close();
  }
  say(`${failures} check(s) failed; screenshots in ${workDir}`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
