// The wave-out's player on the audio thread: an AudioWorklet processor that
// plays the blocks of 16-bit frames the page posts to it, in order, and
// silence whenever it has none (never a block again). It tells the page
// where each stretch of sound began on the context's clock, so that the page
// can say which frame of the sound is at the speaker. Audio thread; loaded by
// web_page.js into the audio context that the answer's gesture started.
'use strict';

// A pause of the audio thread longer than this (ms) ends a burst: the
// device asks for sound in writes, and the thread renders each write's
// quanta one after another.
const BURST_GAP_MS = 4;
// Bursts whose sizes are kept; the most common size is reported (a busy
// audio thread splits a burst or runs two together now and then).
const BURSTS_KEPT = 64;

// A report goes to the page at least this often (render quanta of 128
// frames: about 12 ms at 44100 Hz), and at once where the sound starts or
// stops.
const REPORT_QUANTA = 4;

class SnowfieldFeed extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.channels = options.processorOptions.channels;
    this.blocks = [];  // Int16Array blocks still to play, first at the front
    this.offset = 0;  // frames of the front block already played
    this.epoch = 0;  // a reset starts a new epoch; older posts are dropped
    this.played = 0;  // sound frames played in this epoch
    this.sounding = false;
    // Silence played since the first sound of this epoch: the page fed too
    // little (its main thread stalled for longer than the lead).
    this.starved = 0;
    // Points where the sound started or stopped: [context frame, sound frame, 1 or 0].
    this.points = [];
    this.quanta = 0;
    this.stopped = false;
    this.lastQuantumMs = 0;
    this.burstFrames = 0;  // rendered in the burst under way
    this.bursts = [];
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.kind === 'block') {
      if (message.epoch === this.epoch) this.blocks.push(message.frames);
    } else if (message.kind === 'reset') {
      this.epoch = message.epoch;
      this.blocks = [];
      this.offset = 0;
      this.played = 0;
      this.starved = 0;
      if (this.sounding) this.points.push([currentFrame, 0, 0]);
      this.sounding = false;
    } else if (message.kind === 'stop') {
      this.stopped = true;
    }
  }

  mark(frame, sounding) {
    if (sounding === this.sounding) return;
    this.sounding = sounding;
    this.points.push([frame, this.played, sounding ? 1 : 0]);
  }

  // The device's write, in frames: the commonest of the recent bursts.
  writeFrames(frames) {
    const now = Date.now();
    if (now - this.lastQuantumMs > BURST_GAP_MS && this.burstFrames > 0) {
      this.bursts.push(this.burstFrames);
      if (this.bursts.length > BURSTS_KEPT) this.bursts.shift();
      this.burstFrames = 0;
    }
    this.lastQuantumMs = now;
    this.burstFrames += frames;
    const counts = new Map();
    let commonest = 0;
    let most = 0;
    for (const size of this.bursts) {
      const count = (counts.get(size) || 0) + 1;
      counts.set(size, count);
      if (count > most || (count === most && size < commonest)) {
        most = count;
        commonest = size;
      }
    }
    return commonest;
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const left = output[0];
    const right = output.length > 1 ? output[1] : null;
    const frames = left.length;
    const write = this.writeFrames(frames);
    const channels = this.channels;
    let done = 0;
    while (done < frames && this.blocks.length > 0) {
      this.mark(currentFrame + done, true);
      const block = this.blocks[0];
      const count = Math.min(frames - done, block.length / channels - this.offset);
      let at = this.offset * channels;
      for (let i = 0; i < count; ++i, at += channels) {
        left[done + i] = block[at] / 32768;
        if (right) right[done + i] = block[at + channels - 1] / 32768;
      }
      done += count;
      this.offset += count;
      this.played += count;
      if (this.offset * channels >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    if (done < frames) {
      if (this.played > 0) this.starved += frames - done;
      this.mark(currentFrame + done, false);
      left.fill(0, done);
      if (right) right.fill(0, done);
    }
    this.quanta += 1;
    if (this.points.length > 0 || this.quanta >= REPORT_QUANTA) {
      this.port.postMessage({epoch: this.epoch, points: this.points, frame: currentFrame + frames,
                             played: this.played, sounding: this.sounding, write,
                             starved: this.starved});
      this.points = [];
      this.quanta = 0;
    }
    return !this.stopped;
  }
}

registerProcessor('snowfield-feed', SnowfieldFeed);
