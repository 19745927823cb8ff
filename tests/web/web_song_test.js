// A musician's own song and texts in the web page, in Debian's headless
// Chromium, its sound played into a private PulseAudio sink and recorded
// from the sink's monitor: a song dropped on the page before the question
// (with texts from the question's choosers) heard block by block as xm2wav
// renders it; a refused file's message in the page and on stderr, then the
// built-in song heard, then a song dropped while it plays heard from its
// start; the address's ?song=, ?boot-text= and ?end-text= (its own server
// only); the packed page folder that snowfield-pack writes, and a damaged
// pack; and every XM of the song corpora handed to the running page, each
// played or refused with a message; a watched song (a file handle, as the
// File System Access API gives one) saved while it plays, heard from the
// order that was playing, then saved broken (a notice, and it plays on),
// and a browser without that API told so in the question; then each real
// song named, dropped on the page, sounding at the sink like the reference
// player's render of it (tests/support/reference_sound's check, run through
// bash). Test; depends on puppeteer-core, static_server.js, png.js, sink.js
// (the private server that the caller started, which the environment names)
// and the native pcm_blocks command (and openmpt_render and sound_compare for
// the real songs).
// Usage: node web_song_test.js WEB_DIR SONG.xm SONG.wav BUILT_IN.xm
//        BUILT_IN.wav BOOT_FRAME.png PCM_BLOCKS SOURCE_DIR WORK_DIR
//        [SNOWFIELD_PACK [OPENMPT_RENDER SOUND_COMPARE REAL_SONG...]]
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {chromiumArgs} = require('./chromium_args.js');
const {decodePng} = require('./png.js');
const {compareWithRender, startRecording, stopRecording} = require('./sink.js');
const {startServer} = require('./static_server.js');

const [webDir, songXm, songWav, builtInXm, builtInWav, bootFramePng, pcmBlocks, sourceDir, workDir, packTool,
       openmptRender, soundCompare, ...realSongs] = process.argv.slice(2);
const CHROMIUM = '/usr/bin/chromium';
const MUSIC_START_S = 3;
const BLOCK_FRAMES = 884;
const RATE = 44100;
const SONG_NAME = path.basename(songXm);
// The song corpora: the built-in song, the fuzz target's grown corpus and the
// inputs that once made it fail.
const CORPUS_DIRS = ['tests/fuzz/corpus', 'tests/fuzz/regressions'];

let failures = 0;
function say(text) { console.log(text); }
function check(ok, text) {
  say(`${ok ? 'ok  ' : 'FAIL'} ${text}`);
  if (!ok) failures += 1;
  return ok;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Chromium's sound goes to the server the environment names; puppeteer
// would mute a headless browser, and the sink would get zeros.
async function launch() {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: 'new',
    args: chromiumArgs(1280, 800),
    ignoreDefaultArgs: ['--mute-audio'],
    defaultViewport: null,
  });
}

// Installed in the page before its scripts: the animation frames the
// program has asked for, so that a test can wait for it to draw on.
function countFrames() {
  window.framesAsked = 0;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => {
    window.framesAsked += 1;
    return request(callback);
  };
}

// A page with its errors and its stderr lines (the program's, which the page
// writes as console warnings) collected.
async function openPage(browser, url) {
  const page = await browser.newPage();
  page.errors = [];
  page.stderr = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
    if (message.type() === 'warn') page.stderr.push(message.text());
  });
  await page.evaluateOnNewDocument(countFrames);
  await page.goto(url);
  return page;
}

// Neither ended nor stopped by a fault (the page's status line says which).
async function programRuns(page) {
  return page.evaluate(() => window.snowfieldExitCode === undefined &&
                             !document.getElementById('status').textContent.startsWith('snowfield stopped'));
}

async function waitFor(page, predicate, seconds, argument) {
  try {
    await page.waitForFunction(predicate, {timeout: seconds * 1000, polling: 50}, argument);
    return true;
  } catch (error) {
    return false;
  }
}

async function question(page) {
  return waitFor(page, () => !!document.getElementById('snowfield-dialog-text'), 15);
}

// The dialogs shown, bottom to top: caption, text, whether it is a notice,
// and the question's line of files taken.
async function dialogs(page) {
  return page.evaluate(() => [...document.querySelectorAll('.snowfield-dialog')].map((d) => ({
    caption: d.querySelector('.snowfield-dialog-caption').textContent,
    text: d.querySelector('.snowfield-dialog-body p').textContent,
    notice: d.classList.contains('snowfield-notice'),
    taken: d.querySelector('.snowfield-dialog-chosen') ? d.querySelector('.snowfield-dialog-chosen').textContent : null,
  })));
}

async function taken(page) {
  const shown = (await dialogs(page)).find((d) => !d.notice);
  return shown ? shown.taken : null;
}

async function notices(page) { return (await dialogs(page)).filter((d) => d.notice); }

async function answerNo(page) {
  for (const button of await page.$$('.snowfield-dialog:not(.snowfield-notice) button')) {
    if ((await button.evaluate((b) => b.textContent)) === 'No') {
      await button.click();
      return waitFor(page, () => !document.querySelector('.snowfield-dialog'), 5);
    }
  }
  return false;
}

// A drop of files from outside the browser, as the browser's input delivers
// one: drag enter, over and drop at a point of the page.
async function dropFiles(page, files, x = 640, y = 120) {
  const client = await page.createCDPSession();
  const data = {items: [], files, dragOperationsMask: 1};
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await client.send('Input.dispatchDragEvent', {type, x, y, data});
  }
  await client.detach();
}

// A file picked in the question's chooser of `kind` (0 song, 1 boot text, 2 end text).
async function choose(page, kind, file) {
  const [chooser] = await Promise.all([
    page.waitForFileChooser({timeout: 5000}),
    page.click(`.snowfield-file-choice[data-snowfield-kind="${kind}"]`),
  ]);
  await chooser.accept([file]);
}

// --- the boot screen -----------------------------------------------------

// Pixels that differ by more than 8 in a channel from the built-in boot
// screen (snowfield-capture's OSMesa frame of the same code at 0.5 s), in
// each capture of the canvas during the boot screen's first second.
async function bootDifferences(page, answered) {
  const reference = decodePng(fs.readFileSync(bootFramePng));
  const counts = [];
  while (Date.now() - answered < 900) {
    const box = await page.evaluate(() => {
      const canvas = document.getElementById('snowfield-canvas');
      if (!canvas || canvas.hidden) return null;
      const r = canvas.getBoundingClientRect();
      return {x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height};
    });
    if (!box) continue;
    const file = path.join(workDir, 'boot.png');
    await page.screenshot({path: file, clip: box, optimizeForSpeed: true, captureBeyondViewport: false});
    const image = decodePng(fs.readFileSync(file));
    if (image.width !== reference.width || image.height !== reference.height) continue;
    let count = 0;
    for (let i = 0; i < image.rgb.length; i += 3) {
      if ([0, 1, 2].some((c) => Math.abs(image.rgb[i + c] - reference.rgb[i + c]) > 8)) count += 1;
    }
    counts.push(count);
  }
  return {counts, pixels: reference.width * reference.height};
}

// --- the sound at the sink -----------------------------------------------

// Records the sink's monitor (sink.js) until stop() is called.
async function record(file) {
  const recording = await startRecording(pcmBlocks, file);
  return {stop: () => stopRecording(recording), raw: file};
}

// Every block in order from the first sound, nothing put in, lost or
// repeated, and at least `seconds` of it.
function checkHeard(played, reference, seconds, what) {
  const s = compareWithRender(pcmBlocks, {raw: played}, reference);
  const clean = s.blocks > 0 && s.in_order === s.blocks && s.realignments === 0 && s.stale === 0 &&
                s.foreign === 0 && s.gaps === 0;
  return check(clean && s.blocks * BLOCK_FRAMES >= seconds * RATE,
               `${what}: ${s.blocks} blocks (${(s.blocks * BLOCK_FRAMES / RATE).toFixed(1)} s) at the sink, ` +
               `${s.in_order} in order from the first, ${s.realignments} jumps, ${s.stale} stale, ` +
               `${s.foreign} not the song, ${s.gap_blocks} with silence put in (${path.basename(played)}.compare.txt)`);
}

// The part of a recording (and of its arrival stamps) after the first
// stretch of silence (`frames` zero frames) that follows sound, written to
// OUT: a song that replaced another starts there. False when there is none.
function afterFirstSilence(file, frames, out) {
  const bytes = fs.readFileSync(file);
  const count = Math.floor(bytes.length / 4);
  let heard = false, zeros = 0, cut = -1;
  for (let i = 0; i < count && cut < 0; ++i) {
    if (bytes.readUInt32LE(i * 4) !== 0) {
      if (heard && zeros >= frames) cut = i - zeros;
      heard = true;
      zeros = 0;
    } else {
      zeros += 1;
    }
  }
  if (cut < 0) return false;
  fs.writeFileSync(out, bytes.subarray(cut * 4));
  const stamps = fs.readFileSync(`${file}.stamps`, 'utf8').split('\n').filter((l) => l.trim() !== '')
      .map((l) => l.split(' ').map(Number)).filter(([, received]) => received > cut)
      .map(([us, received]) => `${us} ${received - cut}`);
  fs.writeFileSync(`${out}.stamps`, stamps.join('\n') + '\n');
  return true;
}

// A notice's message as one line, for the report.
const oneLine = (text) => text.replace(/\s*\n+\s*/g, ' ');

// Whether stderr says what the notice says: a line with the file's name and
// the notice's reason (its first line, after the name).
function onStderr(page, noticeText, fileName) {
  const first = noticeText.split('\n')[0].replace(/[.;]$/, '');
  const reason = first.slice(first.indexOf(': ') + 2);
  return page.stderr.some((line) => line.includes(fileName) && line.includes(reason));
}

function noErrors(page, expected = []) {
  const unexpected = page.errors.filter((e) => !expected.some((pattern) => pattern.test(e)));
  return check(unexpected.length === 0, `no page errors${unexpected.length ? ': ' + unexpected.join(' | ') : ''}`);
}

// --- the runs ------------------------------------------------------------

// Writes BYTES (base64) to the page's own file storage (the origin private
// file system, whose handles are those the file picker gives) as
// watched.xm, kept in window.watchedHandle.
async function saveWatched(page, bytes) {
  return page.evaluate(async (data) => {
    const root = await navigator.storage.getDirectory();
    window.watchedHandle = await root.getFileHandle('watched.xm', {create: true});
    const writable = await window.watchedHandle.createWritable();
    await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
    await writable.close();
  }, bytes.toString('base64'));
}

async function watchedSong(browser, url) {
  say('--- a watched song saved again while it plays, then saved broken');
  const page = await openPage(browser, url);
  check(await question(page), 'the question is asked');
  check(await page.evaluate(() => !!document.querySelector('.snowfield-watch-choice')),
        'the question offers to watch a song');
  // The first version is the built-in song's file (10.5 s an order), the
  // second the test song, saved while the first's order 1 plays.
  await saveWatched(page, fs.readFileSync(builtInXm));
  await page.evaluate(() => SnowfieldFiles.watch(window.watchedHandle));
  check(/song: watched\.xm \(watched\)/.test(await taken(page) || ''), `the question says: "${await taken(page)}"`);
  const recording = path.join(workDir, 'watched.raw');
  const recorder = await record(recording);
  check(await answerNo(page), 'answered No with a click');
  await sleep((MUSIC_START_S + 10.5 + 1.5) * 1000);
  const saved = Date.now();
  await saveWatched(page, fs.readFileSync(songXm));
  let line = null;
  for (let i = 0; i < 100 && !line; ++i) {
    line = page.stderr.find((l) => l.includes('the song saved again plays from order'));
    if (!line) await sleep(20);
  }
  check(line && line.includes('plays from order 1 (the order heard was 1)'),
        `a save while order 1 plays: "${line}", ${line ? Date.now() - saved : '-'} ms after it at most`);
  // Saved broken: a notice that says why, and the song plays on.
  await sleep(1500);
  await saveWatched(page, Buffer.from('not a song at all'));
  check(await waitFor(page, () => !!document.querySelector('.snowfield-notice'), 3), 'a broken save brings a notice');
  const [notice] = await notices(page);
  check(notice && /^watched\.xm: .+\.\s+The intro plays on the last song that loaded\.$/.test(notice.text),
        `the notice says why: "${notice ? oneLine(notice.text) : ''}"`);
  await sleep(2000);
  await recorder.stop();
  const after = `${recording}.after`;
  const rendered = path.join(workDir, 'watched-from-order1.wav');
  execFileSync(process.env.XM2WAV, [songXm, rendered, '--seconds', '30', '--order', '1'], {stdio: 'ignore'});
  const cut = afterFirstSilence(recording, RATE / 50, after);
  check(cut, 'the first version stops before the second starts');
  if (cut) {
    checkHeard(after, rendered, 3, `then ${SONG_NAME} from order 1, on across the broken save`);
    // From the render's start: its frame 100 comes 99 frames after the first
    // sound (the render's first frame is silent).
    const s = compareWithRender(pcmBlocks, {raw: after}, rendered, [100]);
    const lead = s.heardAtMs(100) === null ? null : s.heardAtMs(100) - s.firstHeardMs;
    check(lead !== null && Math.abs(lead - 99000 / RATE) < 0.5,
          `the second version starts at order 1's start (its frame 100 heard ${lead === null ? 'never' : lead.toFixed(2) + ' ms'} after the first sound)`);
  }
  check(await programRuns(page), 'the program still runs');
  noErrors(page);
  await page.close();

  say('--- a browser that cannot watch a file');
  const plain = await browser.newPage();
  await plain.evaluateOnNewDocument(() => { delete window.showOpenFilePicker; });
  await plain.goto(url);
  check(await question(plain), 'the question is asked');
  const text = await plain.evaluate(() => {
    const line = document.querySelector('.snowfield-watch-unavailable');
    return line ? line.textContent : null;
  });
  check(text && /cannot watch a song for changes/.test(text) &&
        !(await plain.evaluate(() => !!document.querySelector('.snowfield-watch-choice'))),
        `the question says so: "${text}"`);
  await plain.close();
}

function writeFixtures() {
  const files = path.join(workDir, 'files');
  fs.rmSync(files, {recursive: true, force: true});
  fs.mkdirSync(files, {recursive: true});
  const song = fs.readFileSync(songXm);
  fs.writeFileSync(path.join(files, SONG_NAME), song);
  // A song cut short inside its header: the loader refuses it.
  fs.writeFileSync(path.join(files, 'broken.xm'), song.subarray(0, 100));
  fs.writeFileSync(path.join(files, 'boot.txt'), 'SNOWFIELD TEST BOOT\nA MUSICIAN\'S OWN TEXT\n');
  fs.writeFileSync(path.join(files, 'end.txt'), 'THE END OF A TEST\n');
  return files;
}

async function droppedBeforeQuestion(browser, url, files) {
  say(`--- ${SONG_NAME} dropped on the page before the question, texts from its choosers`);
  const page = await openPage(browser, url);
  check(await question(page), 'the question is asked');
  await dropFiles(page, [path.join(files, SONG_NAME)]);
  await choose(page, 1, path.join(files, 'boot.txt'));
  await choose(page, 2, path.join(files, 'end.txt'));
  const line = `song: ${SONG_NAME} · boot text: boot.txt · end text: end.txt`;
  check(await waitFor(page, (l) => {
    const shown = document.querySelector('.snowfield-dialog-chosen');
    return shown && shown.textContent === `Taken: ${l}`;
  }, 5, line), `the question names what it took: "${await taken(page)}"`);
  check((await notices(page)).length === 0, 'no file was refused');
  const played = path.join(workDir, 'dropped_before.raw');
  const recorder = await record(played);
  check(await answerNo(page), 'answered No with a click');
  // The boot screen with another text: the console's lines differ from the
  // built-in screen's, and nothing else does (a screen that is not the boot
  // screen differs in most of its pixels).
  const boot = await bootDifferences(page, Date.now());
  check(boot.counts.some((n) => n > 200 && n < boot.pixels / 10),
        `the boot screen shows boot.txt: pixels off the built-in boot screen ${boot.counts.join(', ')} of ${boot.pixels}`);
  await sleep((MUSIC_START_S + 8) * 1000);
  await recorder.stop();
  checkHeard(played, songWav, 6, `${SONG_NAME} as xm2wav renders it`);
  check(await programRuns(page), 'the program still runs');
  noErrors(page);
  await page.close();
}

async function refusedThenBuiltIn(browser, url, files) {
  say('--- a refused file: its message, the built-in song, then a song dropped while it plays');
  const page = await openPage(browser, url);
  check(await question(page), 'the question is asked');
  await dropFiles(page, [path.join(files, 'broken.xm')]);
  check(await waitFor(page, () => !!document.querySelector('.snowfield-notice'), 5), 'a notice comes');
  const [notice] = await notices(page);
  check(notice && notice.caption === 'ERROR' && /^broken\.xm: .{8,}/.test(notice.text),
        `the notice names the file and why: "${notice ? oneLine(notice.text) : ''}"`);
  check(notice && onStderr(page, notice.text, 'broken.xm'), 'stderr says the same');
  check(await taken(page) === '', 'nothing was taken');
  // Return dismisses the notice, not the question beneath it.
  await page.keyboard.press('Enter');
  const dismissed = await waitFor(page, () => !document.querySelector('.snowfield-notice'), 5);
  const left = await dialogs(page);
  check(dismissed && left.length === 1 && left[0].text === 'fullscreen mode?',
        'Return dismisses the notice; the question stays');
  const builtIn = path.join(workDir, 'built_in.raw');
  let recorder = await record(builtIn);
  check(await answerNo(page), 'answered No with a click');
  const boot = await bootDifferences(page, Date.now());
  check(boot.counts.some((n) => n <= boot.pixels * 0.005),
        `the built-in boot screen: pixels off it ${boot.counts.join(', ')} of ${boot.pixels}`);
  await sleep((MUSIC_START_S + 4) * 1000);
  await recorder.stop();
  checkHeard(builtIn, builtInWav, 3, 'the built-in song as xm2wav renders it');

  const replaced = path.join(workDir, 'replaced.raw');
  recorder = await record(replaced);
  await dropFiles(page, [path.join(files, SONG_NAME)]);
  // The dropped song starts at the next frame.
  await sleep(6000);
  await recorder.stop();
  const after = `${replaced}.after`;
  const stopped = afterFirstSilence(replaced, RATE / 50, after);
  check(stopped, 'the built-in song stops before the dropped one starts');
  if (stopped) checkHeard(after, songWav, 4, `then ${SONG_NAME} from its start`);
  check(await programRuns(page), 'the program still runs');
  noErrors(page);
  await page.close();
}

// What the address names, and what the page makes of it: the files it took
// (the question's line) or the message of a notice.
function addressCases(other) {
  const inline = 'data:application/octet-stream;base64,' + fs.readFileSync(songXm).toString('base64');
  return [
    [`?song=files/${SONG_NAME}`, {taken: `song: files/${SONG_NAME}`}],
    ['?boot-text=files/boot.txt&end-text=files/end.txt', {taken: 'boot text: files/boot.txt · end text: files/end.txt'}],
    [`?song=${other}files/${SONG_NAME}`, {notice: /another server \(http:\/\/127\.0\.0\.1:\d+\).*own server only/}],
    [`?song=${other.replace('http:', '')}files/${SONG_NAME}`, {notice: /another server/}],
    [`?end-text=${other}files/end.txt`, {notice: /end text .*another server/}],
    [`?song=${encodeURIComponent(inline)}`, {notice: /another server \(null\)/}],
    ['?song=files/missing.xm', {notice: /files\/missing\.xm: not loaded: the server answered 404/,
                                errors: [/404/]}],
    ['?song=files/broken.xm', {notice: /^broken\.xm: /}],
    ['?song=', {notice: /not an address/}],
  ];
}

async function address(browser, url, otherUrl) {
  say('--- the address: files on the page\'s own server only');
  for (const [query, expected] of addressCases(otherUrl)) {
    const page = await openPage(browser, url + query);
    await question(page);
    const shown = await notices(page);
    const line = await taken(page);
    if (expected.taken) {
      check(line === `Taken: ${expected.taken}` && shown.length === 0, `${query}: taken ("${line}")`);
    } else {
      check(line === '' && shown.length === 1 && expected.notice.test(shown[0].text) &&
            onStderr(page, shown[0].text, ''),
            `${query.slice(0, 70)}: refused, in a notice and on stderr ("${shown.length ? oneLine(shown[0].text).slice(0, 160) : ''}")`);
    }
    noErrors(page, expected.errors);
    await page.close();
  }
}

async function packed(browser, files) {
  if (!packTool) {
    check(false, 'snowfield-pack was not given: the packed page is not tested');
    return;
  }
  say('--- the packed page folder');
  // The released page alone, as snowfield-pack finds it beside itself.
  const release = path.join(workDir, 'release');
  const out = path.join(workDir, 'packed');
  fs.rmSync(release, {recursive: true, force: true});
  fs.rmSync(out, {recursive: true, force: true});
  fs.cpSync(webDir, path.join(release, 'web'), {recursive: true});
  execFileSync(packTool, ['--song', songXm, '--boot-text', path.join(files, 'boot.txt'),
                          '--end-text', path.join(files, 'end.txt'), '--out', out, '--from', release],
               {stdio: 'inherit'});
  let {server, url} = await startServer(path.join(out, 'web'));
  let page = await openPage(browser, url);
  check(await question(page), 'the question is asked');
  check(await taken(page) === 'Taken: pack: snowfield.pack' && (await notices(page)).length === 0,
        `with no parameters it takes its pack ("${await taken(page)}")`);
  const played = path.join(workDir, 'packed.raw');
  const recorder = await record(played);
  check(await answerNo(page), 'answered No with a click');
  const boot = await bootDifferences(page, Date.now());
  check(boot.counts.some((n) => n > 200 && n < boot.pixels / 10),
        `the boot screen shows the packed boot.txt: pixels off the built-in boot screen ${boot.counts.join(', ')}`);
  await sleep((MUSIC_START_S + 5) * 1000);
  await recorder.stop();
  checkHeard(played, songWav, 4, `the packed ${SONG_NAME} as xm2wav renders it`);
  noErrors(page);
  await page.close();
  server.close();

  // One byte of the packed song changed: the pack's check refuses it whole.
  const damaged = path.join(workDir, 'damaged');
  fs.rmSync(damaged, {recursive: true, force: true});
  fs.cpSync(path.join(out, 'web'), damaged, {recursive: true});
  const pack = fs.readFileSync(path.join(damaged, 'snowfield.pack'));
  pack[pack.length - 10] ^= 0x55;
  fs.writeFileSync(path.join(damaged, 'snowfield.pack'), pack);
  ({server, url} = await startServer(damaged));
  page = await openPage(browser, url);
  check(await question(page), 'the question is asked');
  const shown = await notices(page);
  check(shown.length === 1 && /^snowfield\.pack: /.test(shown[0].text) && onStderr(page, shown[0].text, 'snowfield.pack') &&
        await taken(page) === '',
        `a damaged pack is refused, in a notice and on stderr ("${shown.length ? oneLine(shown[0].text) : ''}")`);
  noErrors(page);
  await page.close();
  server.close();
}

function corpusFiles() {
  const found = [builtInXm];
  for (const dir of CORPUS_DIRS) {
    const full = path.join(sourceDir, dir);
    for (const name of fs.readdirSync(full).sort()) {
      if (!name.startsWith('.')) found.push(path.join(full, name));
    }
  }
  return found;
}

// Each file is handed to the running intro as a drop would hand it; a song
// it takes replaces the playing one and must play (the program draws on),
// one it refuses must say so, naming the file. The page must never stop,
// stall or fail.
async function corpora(browser, url) {
  const files = corpusFiles();
  say(`--- ${files.length} files of the song corpora handed to the running page`);
  const page = await openPage(browser, url);
  await question(page);
  check(await answerNo(page), 'answered No with a click');
  await sleep((MUSIC_START_S + 1) * 1000);
  let played = 0, refused = 0;
  const faults = [];
  const started = Date.now();
  for (const file of files) {
    const name = path.basename(file);
    const handed = page.evaluate(async (bytes, fileName) => {
      const before = window.framesAsked;
      const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
      SnowfieldFiles.accepted = {};
      SnowfieldFiles.offerFile(SnowfieldFiles.SONG, new File([data], fileName));
      await SnowfieldFiles.queue;
      const taken = SnowfieldFiles.accepted[SnowfieldFiles.SONG] === fileName;
      const notice = document.querySelector('.snowfield-notice');
      const text = notice ? notice.querySelector('.snowfield-dialog-body p').textContent : null;
      if (notice) notice.querySelector('button').click();
      // A song taken changes at the program's next idle pass, whose frame
      // starts it and mixes its first two seconds; the frame after that is
      // drawn with it, once the player has run. The next file's frames show
      // that a refused one left the program running.
      const frames = taken ? 2 : 0;
      const deadline = performance.now() + 5000;
      while (window.framesAsked < before + frames && performance.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      return {taken, notice: text, frames: window.framesAsked - before - frames,
              exited: window.snowfieldExitCode !== undefined};
    }, fs.readFileSync(file).toString('base64'), name);
    // A page that does not answer at all has hung in the offer or the play;
    // one whose program trapped throws.
    const result = await Promise.race([handed.catch((error) => ({crashed: error.message.split('\n')[0]})),
                                       sleep(15000).then(() => ({hung: true}))]);
    const fault = result.hung ? 'the page stopped answering' : result.crashed ? `crashed: ${result.crashed}` :
                  result.exited ? 'the program ended' : result.frames < 0 ? 'it drew no frames for 5 s' : null;
    if (fault !== null) {
      faults.push(`${name}: ${fault}`);
      break;
    }
    if (result.taken && result.notice === null) {
      played += 1;
    } else if (!result.taken && result.notice !== null && result.notice.startsWith(`${name}: `)) {
      refused += 1;
    } else {
      faults.push(`${name}: ${result.taken ? 'taken' : 'refused'}, with ` +
                  (result.notice === null ? 'no message' : `the message "${result.notice}"`));
    }
  }
  check(faults.length === 0 && played + refused === files.length,
        `${played} played and ${refused} refused with a message naming the file, of ${files.length}, in ` +
        `${((Date.now() - started) / 1000).toFixed(1)} s` +
        (faults.length ? `: ${faults.slice(0, 5).join('; ')}${faults.length > 5 ? `; and ${faults.length - 5} more` : ''}` : ''));
  // A page that hangs answers nothing more; the browser's close ends it.
  if (faults.some((fault) => fault.endsWith('stopped answering'))) return;
  check(await programRuns(page), 'the program still runs');
  noErrors(page);
  await page.close();
}

// --- real songs against the reference player ------------------------------

// The sink check of the sound tests' shell helper, run as it is.
function referenceSound(args) {
  const helper = path.join(sourceDir, 'tests/support/reference_sound/reference_sound.sh');
  return execFileSync('bash', ['-c', '. "$0"; ' + args.shift() + ' "$@"', helper, ...args],
                      {env: {...process.env, OPENMPT_RENDER: openmptRender, SOUND_COMPARE: soundCompare},
                       encoding: 'utf8'});
}

async function realSongsDropped(browser, url) {
  const playSeconds = Number(referenceSound(['echo $REFERENCE_PLAY_SECONDS']).trim());
  for (const song of realSongs) {
    const name = `real-${path.basename(song, '.xm')}`;
    say(`--- ${path.basename(song)} dropped on the page before the question, against the reference player`);
    const page = await openPage(browser, url);
    check(await question(page), 'the question is asked');
    await dropFiles(page, [song]);
    check(await waitFor(page, (n) => {
      const shown = document.querySelector('.snowfield-dialog-chosen');
      return shown && shown.textContent === `Taken: song: ${n}`;
    }, 5, path.basename(song)), `the question names what it took: "${await taken(page)}"`);
    const played = path.join(workDir, `${name}.raw`);
    const recorder = await record(played);
    check(await answerNo(page), 'answered No with a click');
    await sleep(playSeconds * 1000);
    await recorder.stop();
    let result;
    try {
      result = {ok: true, text: referenceSound(['reference_sound_check', name, played, song, workDir])};
    } catch (error) {
      result = {ok: false, text: `${error.stdout || ''}${error.stderr || ''}`};
    }
    check(result.ok, result.text.trim());
    check(await programRuns(page), 'the program still runs');
    noErrors(page);
    await page.close();
  }
}

async function main() {
  if (!workDir || !fs.existsSync(path.join(webDir, 'index.html'))) {
    console.error('usage: node web_song_test.js WEB_DIR SONG.xm SONG.wav BUILT_IN.xm BUILT_IN.wav BOOT_FRAME.png ' +
                  'PCM_BLOCKS SOURCE_DIR WORK_DIR [SNOWFIELD_PACK [OPENMPT_RENDER SOUND_COMPARE REAL_SONG...]]');
    process.exit(2);
  }
  fs.mkdirSync(workDir, {recursive: true});
  // The page's folder with the test's files beside it, served as one site,
  // and a second server: another origin that serves the same files.
  const files = writeFixtures();
  const site = path.join(workDir, 'site');
  fs.rmSync(site, {recursive: true, force: true});
  fs.cpSync(webDir, site, {recursive: true});
  fs.cpSync(files, path.join(site, 'files'), {recursive: true});
  const {server, url} = await startServer(site);
  const other = await startServer(site);
  say(`page served at ${url}, another origin at ${other.url}`);
  const browser = await launch();
  try {
    await droppedBeforeQuestion(browser, url, files);
    await refusedThenBuiltIn(browser, url, files);
    await address(browser, url, other.url);
    await packed(browser, files);
    await watchedSong(browser, url);
    await corpora(browser, url);
    await realSongsDropped(browser, url);
  } finally {
    await browser.close();
    server.close();
    other.server.close();
  }
  say(`${failures} check(s) failed; recordings and reports in ${workDir}`);
  process.exit(failures === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
