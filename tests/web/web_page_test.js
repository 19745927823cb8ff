// The web page in Debian's headless Chromium (WebGL on llvmpipe), served
// from 127.0.0.1, its sound going to a private PulseAudio whose sink's
// monitor is recorded (run_web_test.sh starts it), driven as a person would.
// No: the boot screen against the OSMesa frame of the same code, the
// stripes, the noise after order 0, a busy page, Space into full screen and
// back, the tab hidden for a while, the end look at order 2, F1's overlay,
// Escape. Yes (Return), with the server's latency at 200 ms: full screen,
// its boot screen, Escape back to the canvas, Escape. In both: every block
// the sink played against xm2wav's render, in order with nothing repeated
// and no silence put in, from the first sound to the end, which comes within
// 0.1 s of Escape; order 0's and 1's flash and order 2's red, in the frames
// the program drew, against the moment the sink played their sound; the
// position against the sink; the screen's frames against the program's.
// Then pages where sound cannot start run silent. The song's times are real:
// about a minute and a half in all. Test; depends on puppeteer-core,
// static_server.js, png.js, sink.js, frame_probe.js and the native
// pcm_blocks command.
// Usage: node web_page_test.js WEB_DIR RENDER.wav BOOT_FRAME.png
//        FULL_SCREEN_BOOT_FRAME.png PCM_BLOCKS WORK_DIR
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {chromiumArgs} = require('./chromium_args.js');
const {startServer} = require('./static_server.js');
const {decodePng, pixelAt} = require('./png.js');
const sink = require('./sink.js');
const probe = require('./frame_probe.js');

const [webDir, renderWav, bootFramePng, fullBootFramePng, pcmBlocks, workDir] = process.argv.slice(2);
const CHROMIUM = '/usr/bin/chromium';
const MUSIC_START_S = 3;
const ORDER_TWO_HEARD_S = MUSIC_START_S + 2 * sink.ORDER_FRAMES / sink.RATE;
// The triggers timed, with the look each brings.
const TRIGGERS = [[0, 'flash'], [1, 'flash'], [2, 'red']];
// A look may show at most this much before its sound, and must show in the
// first frame that begins this much after it: one output block (as on the
// desktop).
const GOAL_MS = 20;
// The frame that first shows a look must be drawn in this long: a look
// whose first frame waited for a shader to be built took 13 to 90 ms, the
// frames of the noise look take 0.3 to 4 ms.
const DRAW_LIMIT_MS = 10;
// Below this frame rate no timing is believed: the test fails instead.
const FRAME_RATE_FLOOR = 15;
// The program's sound must end this soon after Escape goes down.
const STOP_LIMIT_MS = 100;
// The program's frames are read back around the triggers only (ms from its
// first frame: order 0 at 3 s, 1 at 13.5 s, 2 at 24 s).
const LOOK_STRETCHES = [[2000, 5000], [12500, 15500], [23000, 26000]];
// A busy page: the main thread held for this long must cost no sound.
const BUSY_MS = 300;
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
// the page play sound. puppeteer mutes a headless browser unless told not
// to; `env` reaches the browser's audio service (PULSE_LATENCY_MSEC).
async function launch(width, height, env = {}) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: 'new',
    ignoreDefaultArgs: ['--mute-audio'],
    args: chromiumArgs(width, height),
    defaultViewport: null,
    env: {...process.env, ...env},
  });
}

// A page of the intro with its console errors counted; each of `before`
// runs in the page before its scripts (the frame probe, taking audio away).
async function openPage(browser, url, before = []) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  for (const script of before) {
    if (Array.isArray(script)) {
      await page.evaluateOnNewDocument(...script);
    } else {
      await page.evaluateOnNewDocument(script);
    }
  }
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

// --- the sound and the timing --------------------------------------------

// The page's clock as Unix milliseconds, the clock of the sink's stamps.
async function pageNowMs(page) {
  return page.evaluate(() => performance.timeOrigin + performance.now());
}

// Presses a key and gives the Unix time at which it went down.
async function pressAt(page, key, ms = 250) {
  await page.keyboard.down(key);
  const at = Date.now();
  await sleep(ms);
  await page.keyboard.up(key);
  return at;
}

// The sink's recording against the render: every block from the first
// sound to the last in order, none repeated or lost, no silence put in, and
// the sound's end within STOP_LIMIT_MS of Escape.
function checkSound(name, sound, escapeMs) {
  const clean = sound.blocks > 0 && sound.in_order === sound.blocks && sound.realignments === 0 &&
                sound.stale === 0 && sound.foreign === 0 && sound.gaps === 0;
  check(clean, `${name}: at the sink, ${sound.blocks} blocks (${(sound.blocks * 884 / sink.RATE).toFixed(1)} s) ` +
        `from the first sound: ${sound.in_order} equal to the render in order, ${sound.realignments} jumps ` +
        `(${sound.lost_frames} frames lost, ${sound.repeated_frames} repeated), ${sound.stale} stale, ` +
        `${sound.foreign} foreign, ${sound.gap_blocks} with silence put in (${sound.gap_frames} frames)`);
  const stop = sound.lastHeardMs - escapeMs;
  check(stop <= STOP_LIMIT_MS, `${name}: the sound ends ${stop.toFixed(0)} ms after Escape went down ` +
        `(at most ${STOP_LIMIT_MS})`);
}

// The position the program read against the moment the sink played that
// frame: positive when the position trails the sink. Its median must be
// within the goal behind the sink and no more than half of it ahead (a
// picture must not come before its sound, and the recorder's stamps come a
// few ms after the sink played, so a position that is right looks slightly
// behind), and it must be smooth: 95 % of the readings within 10 ms of the
// median.
function checkPosition(name, sound, samples) {
  const offsets = sink.positionOffsets(sound, samples);
  const middle = probe.median(offsets);
  const spread = offsets.map((v) => Math.abs(v - middle)).sort((a, b) => a - b);
  const p95 = spread[Math.floor(spread.length * 0.95)];
  const worst = offsets.reduce((w, v) => (Math.abs(v) > Math.abs(w) ? v : w), 0);
  check(offsets.length >= 50 && middle >= -GOAL_MS / 2 && middle <= GOAL_MS && p95 <= 10,
        `${name}: the position behind the sink in ${offsets.length} readings: median ${middle.toFixed(1)} ms ` +
        `(-${GOAL_MS / 2} to +${GOAL_MS}), 95 % within ${p95.toFixed(1)} ms of it (at most 10), ` +
        `worst ${worst.toFixed(1)} ms`);
}

// Each trigger's look in the frames the program drew, against the moment
// the sink played the first frame of its order; and on the screen, for the
// display path's own delay. The frame rate must be above the floor.
// The program cannot draw between the browser's animation frames, and those
// come unevenly on a loaded machine (the read-back around the triggers makes
// the page wait for each frame to be drawn, and llvmpipe's frames with the
// noise are slow): one came 64 ms after the one before it at a median of
// 30 ms. So the bound is in the frames the program was given: no frame may
// show the look more than GOAL_MS before its sound, the first frame that
// began GOAL_MS after it must show it (a position that trails, a stale read
// or a missed trigger fails this), and that frame must be drawn within
// DRAW_LIMIT_MS.
function checkLooks(name, sound, drawn, screen) {
  const firstSound = sink.firstSoundFrame(renderWav);
  const intervals = [];
  for (let i = 1; i < drawn.length; ++i) intervals.push(drawn[i].ended - drawn[i - 1].ended);
  const frameMs = probe.median(intervals);
  const fps = 1000 / frameMs;
  if (!check(fps >= FRAME_RATE_FLOOR, `${name}: the program drew ${fps.toFixed(1)} frames a second ` +
             `(median frame ${frameMs.toFixed(1)} ms; the floor is ${FRAME_RATE_FLOOR})`)) {
    return;
  }
  for (const [order, look] of TRIGGERS) {
    const heard = sink.orderHeardMs(sound, order, firstSound);
    if (heard === null) {
      check(false, `${name}: order ${order} was never heard`);
      continue;
    }
    const {drawnLook, screenLook} = probe.showingLook(drawn, screen, probe.LOOKS[look], heard);
    if (!check(drawnLook !== null, `${name}: order ${order}'s ${look} drawn within a second of its sound`)) continue;
    const at = drawn.indexOf(drawnLook);
    const due = drawn.find((f) => f.began >= heard + GOAL_MS);
    const offset = drawnLook.began - heard;
    const drawMs = drawnLook.ended - drawnLook.began;
    const gap = at > 0 ? drawnLook.began - drawn[at - 1].began : NaN;
    const screenText = screenLook ? `, on the screen ${(screenLook.ms - heard).toFixed(0)} ms (display path ` +
                                    `${(screenLook.ms - drawnLook.ended).toFixed(0)} ms)` : ', not seen on the screen';
    check(offset >= -GOAL_MS && due !== undefined && drawnLook.began <= due.began && drawMs <= DRAW_LIMIT_MS,
          `${name}: order ${order}'s ${look}: the frame that shows it began ${offset.toFixed(0)} ms after its sound ` +
          `(${gap.toFixed(0)} ms after the frame before; the first frame ${GOAL_MS} ms after the sound began at ` +
          `${due ? (due.began - heard).toFixed(0) : 'none'} and must show it) and was drawn in ${drawMs.toFixed(0)} ms ` +
          `(at most ${DRAW_LIMIT_MS})` + screenText);
  }
}

// The screen's frames per second against the program's, over a stretch.
function checkScreenRate(name, drawn, screen, fromMs, toMs) {
  const rates = probe.frameRates(drawn, screen, fromMs, toMs);
  check(rates.program > 0 && rates.screen >= 0.9 * rates.program,
        `${name}: the screen changed ${rates.screen.toFixed(1)} times a second, the program drew ` +
        `${rates.program.toFixed(1)} frames (at least 90 %)`);
}

// --- the runs ------------------------------------------------------------

// The canvas's middle in CSS pixels, where the screencast reads the looks.
async function canvasMiddle(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('snowfield-canvas');
    const r = canvas.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
}

// The program's timed run: the sink recorded and the screen cast from
// before the answer, the position sampled; `steps` drives the page after
// the answer and returns when Escape went down. Then the sound, the
// position and the looks are checked.
async function timedRun(name, page, answerStep, steps) {
  const recording = await sink.startRecording(pcmBlocks, path.join(workDir, `${name}.raw`));
  const cast = await probe.startScreencast(page, 160);
  let escapeMs = null;
  let sampler = null;
  try {
    await answerStep();
    check(await waitFor(page, () => !!document.getElementById('snowfield-canvas'), 5), `${name}: the window appears`);
    const answeredMs = Date.now();
    cast.point = await canvasMiddle(page);
    sampler = sink.samplePositions(page);
    escapeMs = await steps(answeredMs, cast);
    const feed = await page.evaluate(() => [Module.audioStarvedFrames, Module.audioWriteFrames]);
    say(`${name}: the node played ${feed[0]} frames of silence after the first sound for want of sound; ` +
        `the device writes ${feed[1]} frames at a time`);
    await sampler.stop();
    check(await waitFor(page, () => window.snowfieldExitCode === 0, 5),
          `${name}: Escape ends the program with exit code 0`);
    await sleep(500);
  } finally {
    if (sampler) await sampler.stop();
    await cast.stop();
    await sink.stopRecording(recording);
  }
  const drawn = await probe.drawnFrames(page);
  fs.writeFileSync(path.join(workDir, `${name}_frames.json`),
                   JSON.stringify({drawn, screen: cast.frames.map(({ms, y, v}) => ({ms, y, v})),
                                   positions: sampler.samples}));
  const heardAt = sampler.samples.map(([, frame]) => frame)
      .concat(sink.orderFrames(TRIGGERS.map(([order]) => order), sink.firstSoundFrame(renderWav)));
  const sound = sink.compareWithRender(pcmBlocks, recording, renderWav, heardAt);
  checkSound(name, sound, escapeMs);
  checkPosition(name, sound, sampler.samples);
  checkLooks(name, sound, drawn, cast.frames);
  return {drawn, screen: cast.frames};
}

async function windowedRun(browser, url, bootFrame) {
  say('--- No: the whole show in the 800 x 500 canvas, at the default latency');
  const page = await openPage(browser, url, [[probe.probeFrames, LOOK_STRETCHES]]);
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
  let rateFrom = 0;
  const {drawn, screen} = await timedRun('No', page, async () => {
    check(await answer(page, 'No'), 'answered No with a click');
  }, async (shown, cast) => {
    const seconds = () => (Date.now() - shown) / 1000;
    const until = (s) => sleep(Math.max(0, s * 1000 - (Date.now() - shown)));
    check(JSON.stringify(await canvasSize(page)) === '[800,500]', 'its canvas is 800 x 500');
    check(await page.title() === 'Mandrel 2718 - snowfield cracktro', 'the page has the window title');

    // The boot screen holds for the first second; the first capture that
    // shows it is compared.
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

    await until(1.3);
    const stripes = stripeFigures(await shot(page, 'stripes'));
    check(stripes.offBoot >= 80 && stripes.differing >= 30,
          `stripes at ${seconds().toFixed(1)} s: ${stripes.offBoot} of 160 rows off the boot colour, ${stripes.differing} of 40 pairs apart`);

    // Order 0's flash fades into the noise.
    let noiseAt = null;
    await until(MUSIC_START_S + 0.6);
    while (seconds() < MUSIC_START_S + 8) {
      if (noiseLook(await shot(page, 'noise'))) {
        noiseAt = seconds();
        break;
      }
      await sleep(200);
    }
    check(noiseAt !== null, `noise look after order 0 ${noiseAt !== null ? `at ${noiseAt.toFixed(1)} s` : 'never seen'}`);

    // A busy page: the main thread held for a while costs no sound (the
    // sink's comparison spans it).
    await until(5);
    await page.evaluate((ms) => {
      const end = performance.now() + ms;
      while (performance.now() < end) { /* busy */ }
    }, BUSY_MS);
    say(`the main thread held for ${BUSY_MS} ms at ${seconds().toFixed(1)} s`);

    await until(6);
    const screenSize = await page.evaluate(() => [screen.width, screen.height]);
    await hold(page, 'Space');
    const full = await waitFor(page, (size) => {
      const canvas = document.getElementById('snowfield-canvas');
      return document.fullscreenElement && canvas && canvas.width === size[0] && canvas.height === size[1];
    }, 5, screenSize);
    check(full, `Space held: full screen at ${screenSize[0]} x ${screenSize[1]}`);
    await sleep(500);
    if (full) {
      // Grain at the middle of the screen and towards its corners.
      const image = await shot(page, 'full_screen');
      const spots = [[image.width / 2 - 100, image.height / 2 - 50], [20, image.height / 2 - 50],
                     [image.width - 220, image.height / 2 - 50]];
      const spreads = spots.map(([x, y]) => greySpread(image, x, y, 200, 100));
      check(image.width === screenSize[0] && spreads.every((spread) => spread > 0.03),
            `the noise fills the full screen (grey spread ${spreads.map((v) => v.toFixed(3)).join(', ')})`);
    }
    await tap(page, 'Space');
    check(await waitFor(page, () => !document.fullscreenElement &&
                        document.getElementById('snowfield-canvas').width === 800, 5),
          'Space tapped: back to the 800 x 500 canvas');
    cast.point = await canvasMiddle(page);

    // Another tab in front for 2 s: the program sees itself minimised, and
    // its sound must go on without a gap (the sink's comparison spans this).
    const other = await browser.newPage();
    await other.bringToFront();
    const hidden = await waitFor(page, () => document.hidden, 5);
    await sleep(2000);
    await page.bringToFront();
    await other.close();
    check(hidden && await waitFor(page, () => !document.hidden, 5) &&
          await page.evaluate(() => window.snowfieldExitCode === undefined),
          `the tab hidden for 2 s at ${seconds().toFixed(1)} s and shown again: the program goes on`);

    // Order 1 comes at 13.5 s; the screen's rate is taken after it.
    await until(16);
    rateFrom = Date.now();
    await until(21);

    // The end look stays, and its even background shows the overlay's frame.
    await until(ORDER_TWO_HEARD_S + 4);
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
    return pressAt(page, 'Escape');
  });
  checkScreenRate('No, 800 x 500', drawn, screen, rateFrom, rateFrom + 5000);
  check(page.errors.length === 0, `no page errors${page.errors.length ? ': ' + page.errors.join(' | ') : ''}`);
  await page.close();
}

async function fullScreenRun(browser, url, fullBootFrame) {
  say('--- Yes: full screen from the answer, the server\'s latency at 200 ms; Escape back to the canvas');
  const page = await openPage(browser, url, [[probe.probeFrames, LOOK_STRETCHES]]);
  const screenSize = await page.evaluate(() => [screen.width, screen.height]);
  await page.waitForSelector('.snowfield-dialog button', {timeout: 15000});
  let rateFrom = 0;
  const {drawn, screen} = await timedRun('Yes', page, async () => {
    // Return answers Yes; the key press is the gesture that allows full screen.
    await tap(page, 'Enter');
    check(await waitFor(page, () => !document.querySelector('.snowfield-dialog'), 5), 'answered Yes with Return');
  }, async (answered, cast) => {
    const until = (s) => sleep(Math.max(0, s * 1000 - (Date.now() - answered)));
    const full = await waitFor(page, (size) => {
      const canvas = document.getElementById('snowfield-canvas');
      return document.fullscreenElement && canvas && canvas.width === size[0] && canvas.height === size[1];
    }, 5, screenSize);
    check(full, `full screen at the screen's ${screenSize[0]} x ${screenSize[1]}`);
    cast.point = await canvasMiddle(page);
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
    // Order 1 comes at 13.5 s; the screen's rate is taken after it, in
    // the noise, before order 2.
    await until(16);
    rateFrom = Date.now();
    await until(ORDER_TWO_HEARD_S + 1.5);
    await tap(page, 'Escape');
    check(await waitFor(page, () => !document.fullscreenElement &&
                        document.getElementById('snowfield-canvas') &&
                        document.getElementById('snowfield-canvas').width === 800, 5),
          'Escape leaves full screen for the 800 x 500 canvas; the program goes on');
    check(await page.evaluate(() => window.snowfieldExitCode === undefined), 'the program still runs');
    await sleep(1000);
    return pressAt(page, 'Escape');
  });
  checkScreenRate(`Yes, full screen ${screenSize[0]} x ${screenSize[1]}`, drawn, screen, rateFrom, rateFrom + 5000);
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
  const recording = await sink.startRecording(pcmBlocks, path.join(workDir, `silent_${name.replace(/ /g, '_')}.raw`));
  const page = await openPage(browser, url, [takeAudioAway]);
  let first = null;
  let look = null;
  try {
    await page.waitForSelector('.snowfield-dialog button', {timeout: 15000});
    await tap(page, 'Escape');
    check(await waitFor(page, () => !document.querySelector('.snowfield-dialog'), 5), 'answered No with Escape');
    await sleep(MUSIC_START_S * 1000 + 1500);
    // A device that opened but never plays (the context never starts) gets
    // the first order's look a second after the music start, from the zero
    // position.
    for (let waited = 0; waited <= 4000; waited += 500) {
      first = await shot(page, `silent_${name.replace(/ /g, '_')}`);
      look = first ? stripeFigures(first) : null;
      if (!look || look.offBoot >= 80) break;
      await sleep(500);
    }
  } finally {
    await sink.stopRecording(recording);
  }
  const running = await page.evaluate(() => window.snowfieldExitCode === undefined);
  check(running && first !== null, 'past the music start it still runs and draws');
  if (look) {
    check(look.offBoot >= 80, `silent, the first order's look comes (${look.offBoot} of 160 rows off the boot colour)`);
  }
  const sound = sink.compareWithRender(pcmBlocks, recording, renderWav);
  check(sound.first_sound < 0, `the sink played nothing${sound.first_sound < 0 ? '' : ` (sound from frame ${sound.first_sound})`}`);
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
  say(`page served at ${url}; sound to the sink ${process.env.PULSE_SINK}`);
  try {
    // The browser's audio service reads the latency when it starts.
    const slow = await launch(1280, 800, {PULSE_LATENCY_MSEC: '200'});
    try {
      await fullScreenRun(slow, url, fullBootFrame);
    } finally {
      await slow.close();
    }
    const browser = await launch(1280, 800);
    try {
      await windowedRun(browser, url, bootFrame);
      for (const [name, takeAudioAway] of SILENT_CASES) await silentRun(browser, url, name, takeAudioAway);
    } finally {
      await browser.close();
    }
  } finally {
    server.close();
  }
  say(`${failures} check(s) failed; screenshots in ${workDir}`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
