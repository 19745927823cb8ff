// The page's frames as the program drew them and as the screen showed them,
// for the page's test and benchmark. In the page (installed before its
// scripts): every frame the program hands to the browser (its
// requestAnimationFrame calls) with the time it began and ended and the
// mean brightness (Y) and red difference (V) of the 32 x 32 pixels at the
// canvas's middle, read from its WebGL context before the browser shows it.
// Outside: Chromium's screencast (the compositor's frames with the time each
// was swapped), scaled down, read at the same place. Times are milliseconds
// of the Unix epoch, the clock of the sink's stamps. Test support, Node.js.
'use strict';
const crypto = require('crypto');
const {decodePng, pixelAt} = require('./png.js');

// Installed with evaluateOnNewDocument. window.drawnFrames gets one entry a
// frame: [began, ended, y, v, width, height].
function probeFrames() {
  window.drawnFrames = [];
  let gl = null;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function(kind, attributes) {
    const context = getContext.call(this, kind, attributes);
    if (context && /webgl/.test(kind)) gl = context;
    return context;
  };
  const pixels = new Uint8Array(32 * 32 * 4);
  const request = window.requestAnimationFrame.bind(window);
  let began = 0;
  window.requestAnimationFrame = (callback) => {
    const ended = performance.now();
    if (gl && began > 0 && !gl.isContextLost()) {
      const w = gl.drawingBufferWidth;
      const h = gl.drawingBufferHeight;
      gl.readPixels((w >> 1) - 16, (h >> 1) - 16, 32, 32, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
      let r = 0, g = 0, b = 0;
      for (let i = 0; i < pixels.length; i += 4) {
        r += pixels[i];
        g += pixels[i + 1];
        b += pixels[i + 2];
      }
      r /= 1024;
      g /= 1024;
      b /= 1024;
      window.drawnFrames.push([performance.timeOrigin + began, performance.timeOrigin + ended,
                               0.299 * r + 0.587 * g + 0.114 * b, 128 + 0.5 * r - 0.4187 * g - 0.0813 * b, w, h]);
    }
    began = 0;
    return request((time) => {
      began = performance.now();
      callback(time);
    });
  };
}

// The looks the triggers bring, read at the middle (as the desktop's
// av_offset reads them), each as a test of the first frame that shows it
// and of the frame after: the flash is bright (the loading stripes before
// it reach a mean brightness of about 200 at times, and fall back to about
// 100 in the next frame; the flash's first frame is 223, and it fades over
// half a second, to 173 a quarter second on); the last order's dark red
// background has a high red difference.
const LOOKS = {
  flash: {first: (y, v) => y > 212, next: (y, v) => y > 150},
  red: {first: (y, v) => v > 160, next: (y, v) => v > 160},
};

async function drawnFrames(page) {
  return (await page.evaluate(() => window.drawnFrames)).map(([began, ended, y, v, width, height]) =>
    ({began, ended, y, v, width, height}));
}

// Starts Chromium's screencast of the page, frames scaled to `maxWidth`.
// Each frame is read as it comes and only its look at `cast.point` (CSS
// pixels: the canvas's middle, which the caller keeps up to date) and a
// digest of its pixels are kept.
async function startScreencast(page, maxWidth) {
  const session = await page.target().createCDPSession();
  const cast = {frames: [], point: [0, 0]};
  session.on('Page.screencastFrame', (frame) => {
    session.send('Page.screencastFrameAck', {sessionId: frame.sessionId}).catch(() => {});
    const image = decodePng(Buffer.from(frame.data, 'base64'));
    const look = screenLook(image, image.width / frame.metadata.deviceWidth, cast.point);
    const digest = crypto.createHash('sha1').update(image.rgb).digest('hex');
    cast.frames.push({ms: frame.metadata.timestamp * 1000, y: look.y, v: look.v, digest});
  });
  await session.send('Page.startScreencast', {format: 'png', maxWidth, maxHeight: maxWidth, everyNthFrame: 1});
  cast.stop = async () => {
    await session.send('Page.stopScreencast').catch(() => {});
    await session.detach().catch(() => {});
  };
  return cast;
}

// Y and V around a point of the page (CSS pixels) in a scaled screencast
// image: the mean over 32 x 32 CSS pixels, as the probe reads the canvas.
function screenLook(image, scale, [x, y]) {
  const half = Math.max(1, Math.round(16 * scale));
  const cx = Math.round(x * scale);
  const cy = Math.round(y * scale);
  let r = 0, g = 0, b = 0, n = 0;
  for (let py = Math.max(0, cy - half); py < Math.min(image.height, cy + half); ++py) {
    for (let px = Math.max(0, cx - half); px < Math.min(image.width, cx + half); ++px) {
      const [pr, pg, pb] = pixelAt(image, px, py);
      r += pr;
      g += pg;
      b += pb;
      n += 1;
    }
  }
  if (n === 0) return {y: 0, v: 128};
  r /= n;
  g /= n;
  b /= n;
  return {y: 0.299 * r + 0.587 * g + 0.114 * b, v: 128 + 0.5 * r - 0.4187 * g - 0.0813 * b};
}

// The first entry from `fromMs` to `toMs` that shows `look` (its first
// test, and the entry after it its next), after one that does not (a look
// still fading from before is not taken).
function firstShowing(entries, timeOf, look, fromMs, toMs) {
  let clearBefore = false;
  for (let i = 0; i + 1 < entries.length; ++i) {
    const t = timeOf(entries[i]);
    if (t < fromMs) continue;
    if (t > toMs) break;
    if (!look.first(entries[i].y, entries[i].v)) {
      clearBefore = true;
    } else if (clearBefore && look.next(entries[i + 1].y, entries[i + 1].v)) {
      return entries[i];
    }
  }
  return null;
}

// The first drawn frame that shows `look` around `heardMs` (from a quarter
// second before to a second after) and the first screen frame that shows
// it from that frame's start on; null where none does.
function showingLook(drawn, screen, look, heardMs) {
  const drawnLook = firstShowing(drawn, (f) => f.ended, look, heardMs - 250, heardMs + 1000);
  const screenLook = drawnLook && firstShowing(screen, (f) => f.ms, look, drawnLook.began, heardMs + 1000);
  return {drawnLook, screenLook};
}

function median(values) {
  if (values.length === 0) return NaN;
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// Frames the program drew and frames the screen showed per second over a
// stretch; the screen's count is of frames that differ from the one before.
function frameRates(drawn, screen, fromMs, toMs) {
  const inside = (t) => t >= fromMs && t < toMs;
  const programFrames = drawn.filter((f) => inside(f.ended)).length;
  let screenFrames = 0;
  let last = null;
  for (const frame of screen) {
    if (!inside(frame.ms)) continue;
    if (frame.digest !== last) screenFrames += 1;
    last = frame.digest;
  }
  const seconds = (toMs - fromMs) / 1000;
  return {program: programFrames / seconds, screen: screenFrames / seconds};
}

module.exports = {probeFrames, LOOKS, drawnFrames, startScreencast, showingLook, median, frameRates};
