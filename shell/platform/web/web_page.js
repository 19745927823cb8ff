// The page side of the browser backend, linked by emcc as a JavaScript
// library: the question dialog and the notices that nothing waits for (a
// refused file's message), the window's canvas and its WebGL contexts,
// the browser's full screen, the frame pacing that the program yields to and
// the AudioWorklet node (page/audio_feed.js) that plays the wave-out's
// sound, fed from here. Runs on the page's one thread; the calls that wait
// (dialog, full screen, frame) unwind the program through Asyncify and rewind
// it when the page has the answer, through callUserCallback, which takes the
// program's exit quietly.

var SnowfieldPageLibrary = {
  $SnowfieldPage: {
    // The rate of the one audio context; the program asks for this rate.
    AUDIO_RATE: 44100,
    // A hidden tab draws no animation frames: its program goes on after this.
    FRAME_WAIT_LIMIT_MS: 100,
    FULLSCREEN_WAIT_LIMIT_MS: 2000,
    AUDIO_START_WAIT_MS: 1000,
    // The points of the sound's start and stop that the page keeps: reports
    // come every 12 ms, and the speaker is some 30 to 200 ms behind them.
    AUDIO_POINTS_KEPT: 256,
    canvas: null,
    audioContext: null,
    feedLoaded: false,  // the worklet's module is in the context
    audioSuspended: false,  // by a reset; the next post resumes it
    audio: null,  // the open node and what it has reported

    root: function() {
      return document.getElementById('snowfield') || document.body;
    },

    // Called inside a user gesture: an audio context made or resumed here may
    // play. The browser starts it a moment later, or never where the page
    // may not play sound; `done` runs once it plays and the worklet's module
    // is loaded, or after a short wait, so that the program opens its
    // wave-out device knowing which it is.
    unlockAudio: function(done) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        done();
        return;
      }
      var context;
      try {
        if (!SnowfieldPage.audioContext) {
          // Nothing waits on the sound, and the position allows for the
          // latency: the larger device writes of `playback` leave a loaded
          // machine's audio thread twice the time (1024 frames, not 512).
          SnowfieldPage.audioContext = new Context({sampleRate: SnowfieldPage.AUDIO_RATE,
                                                    latencyHint: 'playback'});
          context = SnowfieldPage.audioContext;
          if (context.audioWorklet) {
            context.audioWorklet.addModule(locateFile('audio_feed.js')).then(function() {
              SnowfieldPage.feedLoaded = true;
            }, function() {});
          }
          // The page's end ends its sound at once.
          window.addEventListener('pagehide', function() { context.close().catch(function() {}); });
        }
        context = SnowfieldPage.audioContext;
        if (context.state === 'suspended') context.resume().catch(function() {});
      } catch (error) {
        SnowfieldPage.audioContext = null;
        done();
        return;
      }
      var waited_ms = 0;
      (function poll() {
        if ((context.state === 'running' && SnowfieldPage.feedLoaded) ||
            waited_ms >= SnowfieldPage.AUDIO_START_WAIT_MS) {
          done();
          return;
        }
        waited_ms += 20;
        setTimeout(poll, 20);
      })();
    },

    // The frame of the context's clock at the speaker now: the output
    // timestamp (the frame the device plays, on the page's clock) moved on to
    // this moment; where the browser gives none, the clock less its output
    // latency. Chromium's figure trails what a PulseAudio sink plays by
    // about the part of the device's write beyond its own render buffer
    // (`baseLatency`): by 5 ms where the device writes 512 frames, by 30 to
    // 50 ms where it writes 1024 or 2048 beyond a buffer of 512 (docs/web.md),
    // so that part of the write the worklet sees in its bursts is added.
    speakerFrame: function(audio) {
      var context = audio.context;
      var rate = context.sampleRate;
      var frame;
      var stamp = context.getOutputTimestamp ? context.getOutputTimestamp() : null;
      if (stamp && stamp.performanceTime > 0) {
        frame = (stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000) * rate;
      } else {
        frame = (context.currentTime - (context.outputLatency || 0) - (context.baseLatency || 0)) * rate;
      }
      return frame + Math.max(0, audio.writeFrames - (context.baseLatency || 0) * rate);
    },

    // The frames of the sound that the speaker has played: along the points
    // where the sound started (it then moves with the clock) or stopped (it
    // holds). Reports may wait behind a busy main thread, so the last one
    // does not bound it; the program's side bounds it by what was handed
    // over.
    heardFrames: function() {
      var audio = SnowfieldPage.audio;
      if (!audio) return 0;
      var at = SnowfieldPage.speakerFrame(audio);
      var points = audio.points;
      var heard = 0;
      for (var i = points.length - 1; i >= 0; --i) {
        if (points[i][0] <= at) {
          heard = points[i][1] + (points[i][2] ? at - points[i][0] : 0);
          break;
        }
      }
      return Math.max(0, heard);
    },

    // Buttons of a message box type, first to last, with their answers.
    buttons: function(type) {
      switch (type & 0x0F) {
        case 1: return [['OK', 1], ['Cancel', 2]];
        case 3: return [['Yes', 6], ['No', 7], ['Cancel', 2]];
        case 4: return [['Yes', 6], ['No', 7]];
        default: return [['OK', 1]];
      }
    },

    iconKind: function(type) {
      switch (type & 0xF0) {
        case 0x10: return 'error';
        case 0x20: return 'question';
        case 0x30: return 'warning';
        case 0x40: return 'information';
        default: return 'none';
      }
    },

    fullscreenElement: function() {
      return document.fullscreenElement || document.webkitFullscreenElement || null;
    },

    // The dialogs shown, bottom to top. Notices (messages that nothing waits
    // for) stay above the dialog the program waits on. One listener takes
    // the keys while any is up: the top one acts on them, and none reaches
    // the program.
    dialogs: [],

    dialogKeyDown: function(event) {
      event.stopPropagation();
      var top = SnowfieldPage.dialogs[SnowfieldPage.dialogs.length - 1];
      if (top) top.snowfieldKey(event);
    },

    dialogKeyUp: function(event) { event.stopPropagation(); },

    // Shows a message box's dialog and calls `answer` with the button's
    // result once the user has chosen; returns the result Escape gives.
    openDialog: function(message, title, type, notice, answer) {
      var backdrop = document.createElement('div');
      backdrop.className = 'snowfield-dialog-backdrop';
      var dialog = document.createElement('div');
      dialog.className = 'snowfield-dialog';
      dialog.setAttribute('role', 'alertdialog');
      dialog.setAttribute('aria-modal', 'true');
      var heading = document.createElement('div');
      heading.className = 'snowfield-dialog-caption';
      heading.textContent = title;
      var body = document.createElement('div');
      body.className = 'snowfield-dialog-body';
      var icon = document.createElement('span');
      icon.className = 'snowfield-dialog-icon snowfield-icon-' + SnowfieldPage.iconKind(type);
      icon.setAttribute('aria-hidden', 'true');
      var paragraph = document.createElement('p');
      paragraph.textContent = message;  // line breaks show through CSS
      // The dialog the program waits on has the ids; a notice is told apart
      // by its class.
      if (notice) {
        dialog.classList.add('snowfield-notice');
      } else {
        dialog.setAttribute('aria-labelledby', 'snowfield-dialog-caption');
        dialog.setAttribute('aria-describedby', 'snowfield-dialog-text');
        heading.id = 'snowfield-dialog-caption';
        paragraph.id = 'snowfield-dialog-text';
      }
      body.appendChild(icon);
      body.appendChild(paragraph);
      var row = document.createElement('div');
      row.className = 'snowfield-dialog-buttons';
      var choices = SnowfieldPage.buttons(type);
      var dialogs = SnowfieldPage.dialogs;
      var answered = false;
      function close(result) {
        if (answered) return;
        answered = true;
        dialogs.splice(dialogs.indexOf(backdrop), 1);
        backdrop.remove();
        if (dialogs.length > 0) {
          dialogs[dialogs.length - 1].snowfieldFocus();
        } else {
          window.removeEventListener('keydown', SnowfieldPage.dialogKeyDown, true);
          window.removeEventListener('keyup', SnowfieldPage.dialogKeyUp, true);
        }
        answer(result);
      }
      // Return takes the first button, Escape the last.
      backdrop.snowfieldKey = function(event) {
        if (event.key === 'Enter') {
          event.preventDefault();
          close(choices[0][1]);
        } else if (event.key === 'Escape') {
          event.preventDefault();
          close(choices[choices.length - 1][1]);
        }
      };
      var first = null;
      choices.forEach(function(choice) {
        var button = document.createElement('button');
        button.type = 'button';
        button.textContent = choice[0];
        button.addEventListener('click', function() { close(choice[1]); });
        row.appendChild(button);
        if (!first) first = button;
      });
      backdrop.snowfieldFocus = function() { first.focus(); };
      dialog.appendChild(heading);
      dialog.appendChild(body);
      if (!notice) SnowfieldFiles.addQuestionControls(dialog, type);
      dialog.appendChild(row);
      backdrop.appendChild(dialog);
      if (dialogs.length === 0) {
        window.addEventListener('keydown', SnowfieldPage.dialogKeyDown, true);
        window.addEventListener('keyup', SnowfieldPage.dialogKeyUp, true);
      }
      var firstNotice = notice ? -1 : dialogs.findIndex(function(shown) {
        return shown.querySelector('.snowfield-notice') !== null;
      });
      if (firstNotice >= 0) {
        dialogs[firstNotice].before(backdrop);
        dialogs.splice(firstNotice, 0, backdrop);
      } else {
        SnowfieldPage.root().appendChild(backdrop);
        dialogs.push(backdrop);
        first.focus();
      }
      return choices[choices.length - 1][1];
    },
  },

  web_message_box__deps: ['$SnowfieldPage', '$SnowfieldFiles', '$callUserCallback'],
  web_message_box: function(text, caption, type) {
    var message = UTF8ToString(text);
    var title = UTF8ToString(caption);
    return Asyncify.handleSleep(function(wakeUp) {
      SnowfieldPage.openDialog(message, title, type, false, function(result) {
        SnowfieldPage.unlockAudio(function() { callUserCallback(function() { wakeUp(result); }); });
      });
    });
  },

  // A message while the program cannot wait for the answer (it is asleep in
  // one of its waits, or has not started): the dialog stays until the user
  // dismisses it, and the answer is the one Escape gives.
  web_message_notice__deps: ['$SnowfieldPage'],
  web_message_notice: function(text, caption, type) {
    return SnowfieldPage.openDialog(UTF8ToString(text), UTF8ToString(caption), type, true, function() {});
  },

  web_screen_width: function() { return Math.round(window.screen.width); },
  web_screen_height: function() { return Math.round(window.screen.height); },

  web_is_fullscreen__deps: ['$SnowfieldPage'],
  web_is_fullscreen: function() { return SnowfieldPage.fullscreenElement() ? 1 : 0; },

  web_request_fullscreen__deps: ['$SnowfieldPage', '$callUserCallback'],
  web_request_fullscreen: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      var element = SnowfieldPage.root();
      var settled = false;
      function finish(granted) {
        if (settled) return;
        settled = true;
        callUserCallback(function() { wakeUp(granted); });
      }
      if (SnowfieldPage.fullscreenElement() === element) {
        finish(1);
        return;
      }
      var request = element.requestFullscreen || element.webkitRequestFullscreen;
      if (!request) {
        finish(0);
        return;
      }
      try {
        var pending = request.call(element, {navigationUI: 'hide'});
        if (pending && pending.then) {
          pending.then(function() { finish(1); }, function() { finish(0); });
        }
      } catch (error) {
        finish(0);
        return;
      }
      // A browser that neither grants nor refuses is taken as refusing.
      setTimeout(function() {
        finish(SnowfieldPage.fullscreenElement() === element ? 1 : 0);
      }, SnowfieldPage.FULLSCREEN_WAIT_LIMIT_MS);
    });
  },

  web_exit_fullscreen__deps: ['$SnowfieldPage'],
  web_exit_fullscreen: function() {
    if (!SnowfieldPage.fullscreenElement()) return;
    var exit = document.exitFullscreen || document.webkitExitFullscreen;
    var pending = exit.call(document);
    if (pending && pending.catch) pending.catch(function() {});
  },

  web_set_cursor_visible__deps: ['$SnowfieldPage'],
  web_set_cursor_visible: function(visible) {
    SnowfieldPage.root().style.cursor = visible ? '' : 'none';
  },

  web_create_canvas__deps: ['$SnowfieldPage'],
  web_create_canvas: function(width, height, title) {
    var canvas = document.createElement('canvas');
    canvas.id = 'snowfield-canvas';
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.hidden = true;
    SnowfieldPage.root().appendChild(canvas);
    SnowfieldPage.canvas = canvas;
    Module['canvas'] = canvas;
    document.title = UTF8ToString(title);
  },

  web_show_canvas__deps: ['$SnowfieldPage'],
  web_show_canvas: function(visible) {
    if (SnowfieldPage.canvas) SnowfieldPage.canvas.hidden = !visible;
  },

  web_remove_canvas__deps: ['$SnowfieldPage'],
  web_remove_canvas: function() {
    if (SnowfieldPage.canvas) SnowfieldPage.canvas.remove();
    SnowfieldPage.canvas = null;
  },

  web_create_gl_context__deps: ['$SnowfieldPage', '$GL'],
  web_create_gl_context: function(depthBits) {
    if (!SnowfieldPage.canvas) return 0;
    return GL.createContext(SnowfieldPage.canvas, {
      majorVersion: 1,
      minorVersion: 0,
      alpha: false,
      depth: depthBits > 0,
      stencil: false,
      antialias: false,
      premultipliedAlpha: true,
      preserveDrawingBuffer: false,
    }) || 0;
  },

  // The fixed-function emulation keeps its state for the current context; a
  // context that becomes current for the first time gets it set up.
  web_make_gl_current__deps: ['$GL', '$GLImmediate'],
  web_make_gl_current: function(handle) {
    if (!handle) {
      GL.makeContextCurrent(0);
      return 1;
    }
    if (!GL.makeContextCurrent(handle)) return 0;
    var context = GL.contexts[handle];
    if (!context.snowfieldEmulation) {
      Module.useWebGL = true;
      GLImmediate.init();
      context.snowfieldEmulation = true;
    }
    return 1;
  },

  web_delete_gl_context__deps: ['$GL'],
  web_delete_gl_context: function(handle) {
    var context = GL.contexts[handle];
    if (!context) return;
    var lose = context.GLctx.getExtension('WEBGL_lose_context');
    GL.deleteContext(handle);
    if (lose) lose.loseContext();
  },

  // The program's turn ends with the frame it drew: the browser shows it at
  // its next animation frame, and the program draws the next one inside that
  // frame's callback, so it draws as often as the screen changes and never
  // ahead of it. A hidden tab gets no animation frames: there (or when the
  // tab is hidden during the wait) the program goes on after a short wait.
  web_wait_for_frame__deps: ['$SnowfieldPage', '$callUserCallback'],
  web_wait_for_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      var woken = false;
      function wake() {
        if (woken) return;
        woken = true;
        document.removeEventListener('visibilitychange', onHidden);
        callUserCallback(wakeUp);
      }
      function onHidden() {
        if (document.hidden) setTimeout(wake, SnowfieldPage.FRAME_WAIT_LIMIT_MS);
      }
      if (document.hidden) {
        setTimeout(wake, SnowfieldPage.FRAME_WAIT_LIMIT_MS);
      } else {
        requestAnimationFrame(wake);
        document.addEventListener('visibilitychange', onHidden);
      }
    });
  },

  // The wave-out's node: an AudioWorklet on the audio thread that plays what
  // the page posts it. Every report it sends (about every 12 ms) lets the
  // program's side hand it more (WebAudioFeed), so it holds a lead that a
  // late main thread does not exhaust.
  web_audio_open__deps: ['$SnowfieldPage'],
  web_audio_open: function(rate, channels) {
    var context = SnowfieldPage.audioContext;
    // A context that a reset suspended plays again at the next post.
    var playable = context && (context.state === 'running' ||
                               (context.state === 'suspended' && SnowfieldPage.audioSuspended));
    if (!playable || context.sampleRate !== rate || !SnowfieldPage.feedLoaded) return 0;
    var node;
    try {
      node = new AudioWorkletNode(context, 'snowfield-feed', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
        processorOptions: {channels: channels},
      });
    } catch (error) {
      return 0;
    }
    var audio = {context: context, node: node, channels: channels, epoch: 0, points: [[0, 0, 0]],
                 writeFrames: 0};
    node.port.onmessage = function(event) {
      var report = event.data;
      if (SnowfieldPage.audio !== audio || report.epoch !== audio.epoch) return;
      for (var i = 0; i < report.points.length; ++i) audio.points.push(report.points[i]);
      if (audio.points.length > SnowfieldPage.AUDIO_POINTS_KEPT) {
        audio.points.splice(0, audio.points.length - SnowfieldPage.AUDIO_POINTS_KEPT);
      }
      audio.writeFrames = report.write;
      // For the page's tests and benchmark: silence the node played after
      // sound (the feed fell behind) and the device's write.
      Module['audioStarvedFrames'] = report.starved;
      Module['audioWriteFrames'] = report.write;
      _WebAudioFeed();
    };
    node.connect(context.destination);
    SnowfieldPage.audio = audio;
    return 1;
  },

  // Hands the node `frames` frames from the wasm heap at `sound` (copied).
  web_audio_post__deps: ['$SnowfieldPage'],
  web_audio_post: function(sound, frames) {
    var audio = SnowfieldPage.audio;
    if (!audio) return;
    if (SnowfieldPage.audioSuspended) {
      SnowfieldPage.audioSuspended = false;
      audio.context.resume().catch(function() {});
    }
    var first = sound >> 1;
    var block = HEAP16.slice(first, first + frames * audio.channels);
    audio.node.port.postMessage({kind: 'block', epoch: audio.epoch, frames: block}, [block.buffer]);
  },

  // What the node still holds is dropped, and the context is suspended,
  // which drops what the browser's output and the sound server hold too (at
  // a large server latency that is a few hundred ms of sound).
  web_audio_reset__deps: ['$SnowfieldPage'],
  web_audio_reset: function() {
    var audio = SnowfieldPage.audio;
    if (!audio) return;
    audio.epoch += 1;
    audio.points = [[0, 0, 0]];
    audio.node.port.postMessage({kind: 'reset', epoch: audio.epoch});
    if (audio.context.state === 'running') {
      SnowfieldPage.audioSuspended = true;
      audio.context.suspend().catch(function() {});
    }
  },

  // Frames of the sound since the open or the last reset that the speaker
  // has played (fractional; the program's side rounds and bounds it).
  web_audio_heard_frames__deps: ['$SnowfieldPage'],
  web_audio_heard_frames: function() {
    return SnowfieldPage.heardFrames();
  },

  web_audio_close__deps: ['$SnowfieldPage'],
  web_audio_close: function() {
    var audio = SnowfieldPage.audio;
    if (!audio) return;
    SnowfieldPage.audio = null;
    audio.node.port.onmessage = null;
    audio.node.port.postMessage({kind: 'stop'});
    audio.node.disconnect();
  },
};

mergeInto(LibraryManager.library, SnowfieldPageLibrary);
