// The web page's sound and picture against the sink, as figures: the page
// in Debian's headless Chromium, its sound going to the private PulseAudio
// that web_bench.sh started, the sink's monitor recorded; answered No (the
// 800 x 500 canvas) and Yes (full screen at the screen's size), through
// order 1. Prints per run: the sink's blocks against the render (in order,
// lost, repeated, silence put in), the silence the node played for want of
// sound, the sound's end after Escape, the position against the sink, the
// frames per second drawn and shown, and order 0's and 1's flash against
// their sound (the frame's start and end, the screen, the display path).
// Prints figures only. Depends on puppeteer-core and tests/web's sink.js,
// frame_probe.js and static_server.js.
// Usage: node sound_bench.js WEB_DIR RENDER.wav PCM_BLOCKS WORK_DIR LABEL
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {chromiumArgs} = require('../../tests/web/chromium_args.js');
const {startServer} = require('../../tests/web/static_server.js');
const sink = require('../../tests/web/sink.js');
const probe = require('../../tests/web/frame_probe.js');

const [webDir, renderWav, pcmBlocks, workDir, label] = process.argv.slice(2);
const RUN_S = 16;  // order 1 is heard at 13.5 s
const RATE_FROM_S = 6;
const RATE_TO_S = 12;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function percentile(values, fraction) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * fraction))];
}

async function run(url, width, height, answerLabel) {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: 'new',
    ignoreDefaultArgs: ['--mute-audio'],
    args: chromiumArgs(width, height, [`--screen-info={${width}x${height}}`]),
    defaultViewport: null,
  });
  const name = `${label}_${answerLabel}`;
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(probe.probeFrames, [[2000, 5000], [12500, 15500]]);
    await page.goto(url);
    await page.waitForSelector('.snowfield-dialog button', {timeout: 30000});
    const recording = await sink.startRecording(pcmBlocks, path.join(workDir, `${name}.raw`));
    const cast = await probe.startScreencast(page, 160);
    const buttons = await page.$$('.snowfield-dialog button');
    for (const button of buttons) {
      if ((await button.evaluate((b) => b.textContent)) === answerLabel) await button.click();
    }
    await page.waitForFunction(() => !!document.getElementById('snowfield-canvas'), {timeout: 30000});
    const answered = Date.now();
    await sleep(1500);
    cast.point = await page.evaluate(() => {
      const r = document.getElementById('snowfield-canvas').getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    const sampler = sink.samplePositions(page);
    await sleep(Math.max(0, RUN_S * 1000 - (Date.now() - answered)));
    await sampler.stop();
    const feed = await page.evaluate(() => [Module.audioStarvedFrames, Module.audioWriteFrames]);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('snowfield-canvas');
      return `${c.width}x${c.height}`;
    });
    // Escape twice from full screen: the first leaves it, and once the
    // program is back in its canvas the second ends it.
    let escape = 0;
    for (let i = 0; i < (answerLabel === 'Yes' ? 2 : 1); ++i) {
      if (i > 0) {
        await page.waitForFunction(() => !document.fullscreenElement &&
                                   document.getElementById('snowfield-canvas').width === 800,
                                   {timeout: 30000, polling: 50});
        await sleep(500);
      }
      await page.keyboard.down('Escape');
      escape = Date.now();
      await sleep(250);
      await page.keyboard.up('Escape');
    }
    await sleep(800);
    await cast.stop();
    await sink.stopRecording(recording);
    const drawn = await probe.drawnFrames(page);
    const firstSound = sink.firstSoundFrame(renderWav);
    const sound = sink.compareWithRender(pcmBlocks, recording, renderWav,
                                         sampler.samples.map(([, f]) => f).concat(sink.orderFrames([0, 1], firstSound)));
    const offsets = sink.positionOffsets(sound, sampler.samples);
    const rates = probe.frameRates(drawn, cast.frames, answered + RATE_FROM_S * 1000, answered + RATE_TO_S * 1000);
    console.log(`${label}, ${answerLabel} (${canvas}): sink ${sound.in_order} of ${sound.blocks} blocks in order, ` +
                `${sound.lost_frames} frames lost, ${sound.repeated_frames} repeated, ${sound.gap_frames} of silence put in; ` +
                `the node starved for ${feed[0]} frames; device writes of ${feed[1]} frames`);
    console.log(`${label}, ${answerLabel}: the sound ends ${(sound.lastHeardMs - escape).toFixed(0)} ms after Escape`);
    console.log(`${label}, ${answerLabel}: position behind the sink by median ${probe.median(offsets).toFixed(1)} ms ` +
                `(5 % ${percentile(offsets, 0.05).toFixed(1)}, 95 % ${percentile(offsets, 0.95).toFixed(1)}; ` +
                `${offsets.length} readings)`);
    console.log(`${label}, ${answerLabel}: frames per second in seconds ${RATE_FROM_S} to ${RATE_TO_S}: ` +
                `drawn ${rates.program.toFixed(1)}, shown ${rates.screen.toFixed(1)}`);
    for (const order of [0, 1]) {
      const heard = sink.orderHeardMs(sound, order, firstSound);
      const {drawnLook, screenLook} = heard === null ? {} : probe.showingLook(drawn, cast.frames, probe.LOOKS.flash, heard);
      if (!drawnLook) {
        console.log(`${label}, ${answerLabel}: order ${order}'s flash not timed`);
        continue;
      }
      console.log(`${label}, ${answerLabel}: order ${order}'s flash after its sound: frame began ` +
                  `${(drawnLook.began - heard).toFixed(0)} ms, ended ${(drawnLook.ended - heard).toFixed(0)} ms, ` +
                  (screenLook ? `on the screen ${(screenLook.ms - heard).toFixed(0)} ms (display path ` +
                                `${(screenLook.ms - drawnLook.ended).toFixed(0)} ms)` : 'not seen on the screen'));
    }
  } finally {
    await browser.close();
  }
}

async function main() {
  if (!label || !fs.existsSync(path.join(webDir, 'index.html'))) {
    console.error('usage: node sound_bench.js WEB_DIR RENDER.wav PCM_BLOCKS WORK_DIR LABEL');
    process.exit(2);
  }
  fs.mkdirSync(workDir, {recursive: true});
  const {server, url} = await startServer(webDir);
  try {
    await run(url, 1280, 800, 'No');
    await run(url, 1920, 1080, 'Yes');
  } finally {
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
