// The web page's size and speed in Debian's headless Chromium on llvmpipe:
// what the page transfers (gzip, as a server that compresses sends it, and
// not), the time to the question and from the answer to the first frame,
// and the frames per second the program shows in the 800 x 500 canvas and
// in full screen at 1920 x 1080. Frames are counted where the program hands
// each one to the browser (its requestAnimationFrame calls), over seconds 4
// to 9, in the noise after the music starts. Prints figures only.
// Usage: node page_bench.js WEB_DIR
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {chromiumArgs} = require('../../tests/web/chromium_args.js');
const {startServer} = require('../../tests/web/static_server.js');

const webDir = process.argv[2];
const FROM_S = 4;
const TO_S = 9;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Installed before the page's scripts: the time of the answer's click and
// of every frame request.
function countFrames() {
  window.frameTimes = [];
  window.addEventListener('click', () => {
    if (window.answerTime === undefined) window.answerTime = performance.now();
  }, true);
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    window.frameTimes.push(performance.now());
    return request(callback);
  };
}

async function run(url, width, height, answerLabel) {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: 'new',
    args: chromiumArgs(width, height, [`--screen-info={${width}x${height}}`]),
    defaultViewport: null,
  });
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(countFrames);
    await page.goto(url);
    await page.waitForSelector('.snowfield-dialog button', {timeout: 30000});
    const questionMs = await page.evaluate(() => performance.now());
    const buttons = await page.$$('.snowfield-dialog button');
    for (const button of buttons) {
      if ((await button.evaluate((b) => b.textContent)) === answerLabel) await button.click();
    }
    await page.waitForFunction(() => window.frameTimes.length > 0, {timeout: 30000, polling: 10});
    const answeredMs = await page.evaluate(() => window.answerTime);
    const firstFrameMs = await page.evaluate(() => window.frameTimes[0]);
    await sleep(Math.max(0, TO_S * 1000 - (await page.evaluate(() => performance.now())) + firstFrameMs + 200));
    const figures = await page.evaluate((first, from, to) => {
      const canvas = document.getElementById('snowfield-canvas');
      const frames = window.frameTimes.filter((t) => t >= first + from * 1000 && t < first + to * 1000);
      const perSecond = [];
      for (let s = from; s < to; ++s) {
        perSecond.push(frames.filter((t) => t >= first + s * 1000 && t < first + (s + 1) * 1000).length);
      }
      return {canvas: canvas ? `${canvas.width}x${canvas.height}` : 'none', frames: frames.length, perSecond};
    }, firstFrameMs, FROM_S, TO_S);
    return {questionMs, answerToFirstFrameMs: firstFrameMs - answeredMs,
            fps: figures.frames / (TO_S - FROM_S), perSecond: figures.perSecond, canvas: figures.canvas};
  } finally {
    await browser.close();
  }
}

async function main() {
  if (!webDir || !fs.existsSync(path.join(webDir, 'index.html'))) {
    console.error('usage: node page_bench.js WEB_DIR');
    process.exit(2);
  }
  const {server, url, transfers} = await startServer(webDir);
  try {
    const windowed = await run(url, 1280, 800, 'No');
    let total = 0, sent = 0;
    const seen = new Set();
    for (const transfer of transfers) {
      if (seen.has(transfer.file)) continue;
      seen.add(transfer.file);
      total += transfer.bytes;
      sent += transfer.sent;
      console.log(`transfer ${transfer.file.padEnd(16)} ${String(transfer.bytes).padStart(8)} bytes, ` +
                  `${String(transfer.sent).padStart(8)} gzip-compressed`);
    }
    console.log(`transfer total            ${String(total).padStart(8)} bytes, ${String(sent).padStart(8)} gzip-compressed`);
    console.log(`question shown ${windowed.questionMs.toFixed(0)} ms after the navigation began; ` +
                `first frame ${windowed.answerToFirstFrameMs.toFixed(0)} ms after the answer ` +
                `(${(windowed.questionMs + windowed.answerToFirstFrameMs).toFixed(0)} ms to the first frame ` +
                `with an instant answer)`);
    console.log(`frames per second, ${windowed.canvas} canvas (No): ${windowed.fps.toFixed(1)} ` +
                `(seconds ${FROM_S} to ${TO_S}: ${windowed.perSecond.join(', ')})`);
    const full = await run(url, 1920, 1080, 'Yes');
    console.log(`frames per second, ${full.canvas} full screen (Yes): ${full.fps.toFixed(1)} ` +
                `(seconds ${FROM_S} to ${TO_S}: ${full.perSecond.join(', ')})`);
  } finally {
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
