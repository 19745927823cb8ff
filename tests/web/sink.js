// What the sound server's sink played, for the page's test and benchmark:
// its monitor recorded as tests/support/pulse_server.sh's pulse_record does
// (parec at 5 ms latency, each piece stamped with the wall time it arrived
// by `pcm_blocks stamp`), and the recording compared with xm2wav's render
// by `pcm_blocks compare`. The server is the private one that
// run_web_test.sh started (PULSE_SINK names its sink). Test support, Node.js.
'use strict';
const {execFileSync, spawn} = require('child_process');
const fs = require('fs');

const RATE = 44100;
// Each order of the song is 128 rows of 4 ticks of 903 frames (122 BPM).
const ORDER_FRAMES = 128 * 4 * 903;

function sinkName() { return process.env.PULSE_SINK || 'snowfield_sink'; }

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function recorderConnected() {
  try {
    return execFileSync('pactl', ['list', 'short', 'source-outputs'], {encoding: 'utf8'}).trim() !== '';
  } catch (error) {
    return false;
  }
}

// Starts recording the monitor into RAW (with RAW.stamps); resolves once the
// recorder is connected, so that it catches the sound that follows.
async function startRecording(pcmBlocks, raw) {
  const stamper = spawn(pcmBlocks, ['stamp', raw, `${raw}.stamps`], {stdio: ['pipe', 'ignore', 'inherit']});
  const recorder = spawn('parec', ['-d', `${sinkName()}.monitor`, '--format=s16le', `--rate=${RATE}`,
                                   '--channels=2', '--raw', '--latency-msec=5'],
                         {stdio: ['ignore', 'pipe', 'inherit']});
  recorder.stdout.pipe(stamper.stdin);
  const ended = (child) => new Promise((resolve) => child.on('close', resolve));
  const recording = {raw, recorder, stamper, recorderEnded: ended(recorder), stamperEnded: ended(stamper)};
  for (let i = 0; i < 50; ++i) {
    if (recorderConnected()) return recording;
    await sleep(50);
  }
  await stopRecording(recording);
  throw new Error(`parec did not connect to ${sinkName()}.monitor`);
}

// Ends the recorder (by its PID) and waits until the stamper has written all.
async function stopRecording(recording) {
  recording.recorder.kill('SIGTERM');
  await recording.recorderEnded;
  await recording.stamperEnded;
}

// The render's first frame that is not silence (16-bit stereo WAVE).
function firstSoundFrame(wav) {
  const bytes = fs.readFileSync(wav);
  let at = 12;
  while (at + 8 <= bytes.length && bytes.toString('latin1', at, at + 4) !== 'data') {
    at += 8 + bytes.readUInt32LE(at + 4);
  }
  for (let i = at + 8; i + 4 <= bytes.length; i += 4) {
    if (bytes.readInt32LE(i) !== 0) return (i - at - 8) / 4;
  }
  return -1;
}

// The render frames to look up for orderHeardMs.
function orderFrames(orders, firstSound) {
  return orders.map((order) => (order === 0 ? firstSound : order * ORDER_FRAMES));
}

// When the sink played the first frame of an order, in Unix ms, or null.
// Order 0's first frames are silence in the render: it began as far before
// its first sound.
function orderHeardMs(sound, order, firstSound) {
  const frame = order === 0 ? firstSound : order * ORDER_FRAMES;
  const heard = sound.heardAtMs(frame);
  if (heard === null) return null;
  return heard - (order === 0 ? firstSound / RATE * 1000 : 0);
}

// `pcm_blocks compare` of the recording with the render: the summary as
// numbers, and for each of `heardAt` (render frames) the wall time in ms
// (Unix epoch) at which the sink played it, or null. The report is kept
// beside the recording.
function compareWithRender(pcmBlocks, recording, render, heardAt = []) {
  const args = ['compare', recording.raw, render, '--stamps', `${recording.raw}.stamps`];
  for (const frame of heardAt) args.push('--heard-at', String(Math.max(0, Math.round(frame))));
  const report = execFileSync(pcmBlocks, args, {encoding: 'utf8', maxBuffer: 64 << 20});
  fs.writeFileSync(`${recording.raw}.compare.txt`, report);
  const summary = {};
  const line = report.split('\n').find((l) => l.startsWith('summary '));
  for (const pair of line.split(' ').slice(1)) {
    const [key, value] = pair.split('=');
    summary[key] = Number(value);
  }
  const heard = new Map();
  for (const l of report.split('\n')) {
    const m = /^heard reference frame (\d+) at recorded frame \d+ at unix time (\d+)\.(\d+)/.exec(l);
    if (m) heard.set(Number(m[1]), Number(m[2]) * 1000 + Number(m[3]) / 1000);
  }
  const span = /sound heard from unix time (\d+)\.(\d+) to (\d+)\.(\d+)/.exec(report);
  summary.firstHeardMs = span ? Number(span[1]) * 1000 + Number(span[2]) / 1000 : null;
  summary.lastHeardMs = span ? Number(span[3]) * 1000 + Number(span[4]) / 1000 : null;
  summary.heardAtMs = (frame) => {
    const at = heard.get(Math.max(0, Math.round(frame)));
    return at === undefined ? null : at;
  };
  return summary;
}

// Samples the position the program reads (in frames, WebAudioPosition),
// with the page's time as Unix ms, every 100 ms until stopped.
function samplePositions(page) {
  const sampler = {samples: [], running: true};
  sampler.done = (async () => {
    while (sampler.running) {
      try {
        const sample = await page.evaluate(() => [performance.timeOrigin + performance.now(),
                                                  Module._WebAudioPosition()]);
        if (sample[1] > 0) sampler.samples.push(sample);
      } catch (error) {
        break;  // the page went
      }
      await sleep(100);
    }
  })();
  sampler.stop = async () => {
    sampler.running = false;
    await sampler.done;
  };
  return sampler;
}

// The position readings against the moment the sink played each frame
// read, in ms: positive when the position trails the sink.
function positionOffsets(sound, samples) {
  const offsets = [];
  for (const [ms, frame] of samples) {
    const heard = sound.heardAtMs(frame);
    if (heard !== null) offsets.push(ms - heard);
  }
  return offsets;
}

module.exports = {RATE, ORDER_FRAMES, startRecording, stopRecording, compareWithRender, firstSoundFrame,
                  orderFrames, orderHeardMs, samplePositions, positionOffsets};
