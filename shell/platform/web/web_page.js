// The page side of the browser backend, linked by emcc as a JavaScript
// library: the question dialog and the notices that nothing waits for (a
// refused file's message), the window's canvas and its WebGL contexts,
// the browser's full screen, the frame pacing that the program yields to and
// the Web Audio node that plays the wave-out buffer. Runs on the page's one
// thread; the calls that wait (dialog, full screen, frame) unwind the program
// through Asyncify and rewind it when the page has the answer, through
// callUserCallback, which takes the program's exit quietly.

var SnowfieldPageLibrary = {
  $SnowfieldPage: {
    // The rate of the one audio context; the program asks for this rate.
    AUDIO_RATE: 44100,
    // A frame that the browser does not ask for (a hidden tab) comes after this.
    FRAME_WAIT_LIMIT_MS: 100,
    FULLSCREEN_WAIT_LIMIT_MS: 2000,
    AUDIO_START_WAIT_MS: 1000,
    canvas: null,
    audioContext: null,
    audioNode: null,

    root: function() {
      return document.getElementById('snowfield') || document.body;
    },

    // Called inside a user gesture: an audio context made or resumed here may
    // play. The browser starts it a moment later, or never where the page
    // may not play sound; `done` runs once it plays or after a short wait,
    // so that the program opens its wave-out device knowing which it is.
    unlockAudio: function(done) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        done();
        return;
      }
      var context;
      try {
        if (!SnowfieldPage.audioContext) {
          SnowfieldPage.audioContext = new Context({sampleRate: SnowfieldPage.AUDIO_RATE});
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
        if (context.state === 'running' || waited_ms >= SnowfieldPage.AUDIO_START_WAIT_MS) {
          done();
          return;
        }
        waited_ms += 20;
        setTimeout(poll, 20);
      })();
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
  // its next animation frame and the program goes on after that (or after a
  // short wait where the browser draws no frames, as in a hidden tab).
  web_wait_for_frame__deps: ['$SnowfieldPage', '$callUserCallback'],
  web_wait_for_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      var woken = false;
      function wake() {
        if (woken) return;
        woken = true;
        callUserCallback(wakeUp);
      }
      if (!document.hidden) requestAnimationFrame(wake);
      setTimeout(wake, SnowfieldPage.FRAME_WAIT_LIMIT_MS);
    });
  },

  // A ScriptProcessor runs on this thread, so it reads the wave-out queue in
  // the wasm heap directly.
  web_audio_open__deps: ['$SnowfieldPage'],
  web_audio_open: function(rate, channels, scratch, scratchFrames) {
    var context = SnowfieldPage.audioContext;
    if (!context || context.state !== 'running' || context.sampleRate !== rate) return 0;
    var node;
    try {
      node = context.createScriptProcessor(scratchFrames, 0, 2);
    } catch (error) {
      return 0;
    }
    node.onaudioprocess = function(event) {
      var output = event.outputBuffer;
      var frames = output.length;
      _WebAudioPull(frames);
      var first = scratch >> 1;
      var samples = HEAP16.subarray(first, first + frames * channels);
      var left = output.getChannelData(0);
      var right = output.numberOfChannels > 1 ? output.getChannelData(1) : left;
      for (var i = 0; i < frames; ++i) {
        left[i] = samples[i * channels] / 32768;
        right[i] = samples[i * channels + channels - 1] / 32768;
      }
    };
    node.connect(context.destination);
    SnowfieldPage.audioNode = node;
    return 1;
  },

  web_audio_close__deps: ['$SnowfieldPage'],
  web_audio_close: function() {
    var node = SnowfieldPage.audioNode;
    if (!node) return;
    node.onaudioprocess = null;
    node.disconnect();
    SnowfieldPage.audioNode = null;
  },
};

mergeInto(LibraryManager.library, SnowfieldPageLibrary);
