// The page side of a musician's own files, linked by emcc as a JavaScript
// library beside web_page.js: a file dropped anywhere on the page (before or
// after the question), the question dialog's choosers of a song or a text,
// the address's ?song=, ?boot-text= and ?end-text= (files on the page's own
// server only), and the payload snowfield.pack beside the page, which
// snowfield-pack writes (the build's page has an empty one: nothing packed).
// A song chosen to be watched (where the browser gives the page a handle on
// the file: the File System Access API) is looked at again every 0.1 s, and
// each save is offered as the song saved again, which plays on from the
// order heard; where the browser has no such handle, the dialog says so.
// Each file goes to the program through SnowfieldOfferFile (user_files.cpp),
// which checks it and says why when it refuses one; what the page itself
// refuses (another server, a failed fetch, a file too large) it says the same
// way: on stderr and in a notice. The files of the address and the pack are
// fetched before the program's main starts, so that they are there before
// the song loads. Runs on the page's one thread.

var SnowfieldFilesLibrary = {
  $SnowfieldFiles__deps: ['$SnowfieldPage', 'malloc', 'free'],
  $SnowfieldFiles__postset: 'SnowfieldFiles.start();',
  $SnowfieldFiles: {
    // UserFileKind in shell/user_files.h.
    SONG: 0,
    BOOT_TEXT: 1,
    END_TEXT: 2,
    PACK: 3,
    SONG_SAVED: 4,
    KIND_NAMES: ['song', 'boot text', 'end text', 'pack', 'song'],
    PACK_FILE: 'snowfield.pack',
    // The pack's own bound (shell/pack_payload.h); a song or text is far smaller.
    MAX_FILE_BYTES: 64 * 1024 * 1024,
    FETCH_WAIT_LIMIT_MS: 10000,
    // MB_OK | MB_ICONERROR, as the program shows its own refusals.
    ERROR_BOX: 0x10,
    // The address's parameters, in the order they are offered: after the pack,
    // so that a file named in the address takes the place of a packed one.
    PARAMETERS: [['song', 0], ['boot-text', 1], ['end-text', 2]],
    // The question dialog's choosers: label, kind, what the file chooser offers.
    CHOOSERS: [['Song\u2026', 0, '.xm'], ['Boot text\u2026', 1, '.txt,text/plain'],
               ['End text\u2026', 2, '.txt,text/plain']],

    // Set once the program's runtime is up (just before its main); files that
    // come earlier wait in `pending`.
    ready: false,
    pending: [],
    // Offers run one after another, in the order the files came (a promise,
    // made at start).
    queue: null,
    // The accepted file's name by kind, shown in the question dialog.
    accepted: {},
    // The watched song: its handle, its stamp (last modified and size) at the
    // last look and since when, the stamp last offered, the last failure said.
    WATCH_LOOK_MS: 100,
    watched: null,

    start: function() {
      SnowfieldFiles.queue = Promise.resolve();
      SnowfieldFiles.listenForDrops();
      addRunDependency('snowfield-files');
      addOnPreMain(function() {
        SnowfieldFiles.ready = true;
        var waiting = SnowfieldFiles.pending;
        SnowfieldFiles.pending = [];
        waiting.forEach(function(file) { SnowfieldFiles.offer(file.kind, file.bytes, file.name); });
      });
      var fetches = [SnowfieldFiles.fetchPack()];
      var parameters = new URLSearchParams(window.location.search);
      SnowfieldFiles.PARAMETERS.forEach(function(parameter) {
        if (parameters.has(parameter[0])) {
          fetches.push(SnowfieldFiles.fetchParameter(parameter[0], parameter[1], parameters.get(parameter[0])));
        }
      });
      Promise.all(fetches).then(function(files) {
        files.forEach(function(file) {
          if (file) SnowfieldFiles.offerWhenReady(file.kind, file.bytes, file.name);
        });
        removeRunDependency('snowfield-files');
      });
    },

    // Says why the page did not take a file: on stderr, as the program's own
    // messages, and in a notice.
    refuse: function(message) {
      err(message);
      SnowfieldPage.openDialog(message, 'ERROR', SnowfieldFiles.ERROR_BOX, true, function() {});
    },

    // Resolves to the bytes, or to null once it has said why there are none.
    // The server's answer must come within the limit: a page waiting on a
    // server that never answers would never ask its question.
    fetchBytes: function(url, name, missingIsQuiet) {
      var stopper = new AbortController();
      var timer = setTimeout(function() { stopper.abort(); }, SnowfieldFiles.FETCH_WAIT_LIMIT_MS);
      return fetch(url, {mode: 'same-origin', credentials: 'same-origin', cache: 'no-store',
                         signal: stopper.signal}).then(function(response) {
        if (response.status === 404 && missingIsQuiet) return null;
        if (!response.ok) {
          throw new Error('the server answered ' + response.status +
                          (response.statusText ? ' ' + response.statusText : ''));
        }
        var length = Number(response.headers.get('Content-Length'));
        if (length > SnowfieldFiles.MAX_FILE_BYTES) throw new Error(SnowfieldFiles.tooLarge(length));
        return response.arrayBuffer().then(function(buffer) {
          if (buffer.byteLength > SnowfieldFiles.MAX_FILE_BYTES) {
            throw new Error(SnowfieldFiles.tooLarge(buffer.byteLength));
          }
          return new Uint8Array(buffer);
        });
      }).catch(function(error) {
        var why = stopper.signal.aborted ?
            'the server did not send it within ' + SnowfieldFiles.FETCH_WAIT_LIMIT_MS / 1000 + ' s' :
            (error && error.message && !(error instanceof TypeError) ? error.message :
             'it could not be fetched from this page\'s server');
        SnowfieldFiles.refuse(name + ': not loaded: ' + why + '; the built-in one stays');
        return null;
      }).finally(function() { clearTimeout(timer); });
    },

    tooLarge: function(bytes) {
      return 'it has ' + bytes + ' bytes, more than the ' + SnowfieldFiles.MAX_FILE_BYTES + ' the page takes';
    },

    // The packed payload beside the page. The build's page has an empty one;
    // a folder without it is an unpacked page too.
    fetchPack: function() {
      var name = SnowfieldFiles.PACK_FILE;
      return SnowfieldFiles.fetchBytes(name, name, true).then(function(bytes) {
        return bytes && bytes.length > 0 ? {kind: SnowfieldFiles.PACK, bytes: bytes, name: name} : null;
      });
    },

    // A file the address names: only one on the page's own server is fetched,
    // so a link cannot make the page fetch from, or show what comes from,
    // anywhere else. Redirects stay on the server too (mode same-origin).
    fetchParameter: function(parameter, kind, value) {
      var label = SnowfieldFiles.KIND_NAMES[kind] + ' ' + JSON.stringify(value) + ' (?' + parameter + '=)';
      var url = null;
      try {
        url = new URL(value, window.location.href);
      } catch (error) {
        url = null;
      }
      if (value === '' || url === null) {
        SnowfieldFiles.refuse(label + ': not loaded: it is not an address; the built-in one stays');
        return Promise.resolve(null);
      }
      if (url.origin !== window.location.origin) {
        SnowfieldFiles.refuse(label + ': not loaded: it is on another server (' + url.origin +
                              '); the page loads files from its own server only (' +
                              window.location.origin + '); the built-in one stays');
        return Promise.resolve(null);
      }
      return SnowfieldFiles.fetchBytes(url.href, value, false).then(function(bytes) {
        return bytes ? {kind: kind, bytes: bytes, name: value} : null;
      });
    },

    offerWhenReady: function(kind, bytes, name) {
      if (SnowfieldFiles.ready) {
        SnowfieldFiles.offer(kind, bytes, name);
      } else {
        SnowfieldFiles.pending.push({kind: kind, bytes: bytes, name: name});
      }
    },

    // Hands the bytes to the program; true when it took them. Nothing goes to
    // a program that has ended.
    offer: function(kind, bytes, name) {
      if (ABORT || runtimeExited) return false;
      var nameBytes = lengthBytesUTF8(name) + 1;
      var data = _malloc(Math.max(bytes.length, 1));
      var text = _malloc(nameBytes);
      if (!data || !text) {
        _free(data);
        _free(text);
        SnowfieldFiles.refuse(name + ': not loaded: ' + SnowfieldFiles.tooLarge(bytes.length) +
                              '; the built-in one stays');
        return false;
      }
      HEAPU8.set(bytes, data);
      stringToUTF8(name, text, nameBytes);
      var taken = false;
      try {
        taken = _SnowfieldOfferFile(kind, data, bytes.length, text) !== 0;
      } catch (error) {
        // A fault inside the program (a trap) leaves it in no state to go on:
        // the page stops it and says so, as for a fault in its own loop.
        abort(error);
      }
      _free(data);
      _free(text);
      if (taken) {
        SnowfieldFiles.accepted[kind === SnowfieldFiles.SONG_SAVED ? SnowfieldFiles.SONG : kind] = name;
        SnowfieldFiles.showAccepted();
      }
      return taken;
    },

    // Whether the browser lets the page watch a chosen file.
    canWatch: function() { return typeof window.showOpenFilePicker === 'function'; },

    stampOf: function(file) { return file.lastModified + ':' + file.size; },

    // Watches the file behind `handle` (a FileSystemFileHandle): offered now
    // as the song, then again on each save. Resolves once it is offered.
    watch: function(handle) {
      if (SnowfieldFiles.watched) clearInterval(SnowfieldFiles.watched.timer);
      var watched = {handle: handle, seen: '', seenAt: 0, offered: '', failure: '', busy: false, timer: 0};
      SnowfieldFiles.watched = watched;
      return handle.getFile().then(function(file) {
        watched.seen = watched.offered = SnowfieldFiles.stampOf(file);
        watched.seenAt = Date.now();
        SnowfieldFiles.offerFile(SnowfieldFiles.SONG, file);
        watched.timer = setInterval(function() { SnowfieldFiles.lookAgain(watched); }, SnowfieldFiles.WATCH_LOOK_MS);
        return SnowfieldFiles.queue;
      }, function(error) {
        SnowfieldFiles.refuse(handle.name + ': not loaded: ' + SnowfieldFiles.why(error) + '; the built-in one stays');
      });
    },

    why: function(error) { return error && error.message ? error.message : 'it could not be read'; },

    // One look at the watched file. A changed stamp is offered once it has
    // stood for one more look (an editor still writing it is left to finish).
    lookAgain: function(watched) {
      if (watched.busy || ABORT || runtimeExited) return;
      watched.busy = true;
      watched.handle.getFile().then(function(file) {
        watched.failure = '';
        var stamp = SnowfieldFiles.stampOf(file);
        var now = Date.now();
        if (stamp !== watched.seen) {
          watched.seen = stamp;
          watched.seenAt = now;
        } else if (stamp !== watched.offered && now - watched.seenAt >= SnowfieldFiles.WATCH_LOOK_MS / 2) {
          watched.offered = stamp;
          SnowfieldFiles.offerFile(SnowfieldFiles.SONG_SAVED, file);
          return SnowfieldFiles.queue;
        }
      }, function(error) {
        // Said once until it can be read again (an editor that removes the
        // file before writing it anew is seen at the next look).
        var text = watched.handle.name + ': cannot be read now (' + SnowfieldFiles.why(error) +
                   '); the intro plays on the last song that loaded and loads it again when it is back';
        if (text !== watched.failure) SnowfieldFiles.refuse(text);
        watched.failure = text;
      }).finally(function() { watched.busy = false; });
    },

    // The question dialog's control for a watched song, or, where the
    // browser cannot watch a file, a line that says so.
    addWatchControl: function(row, box) {
      if (!SnowfieldFiles.canWatch()) {
        var plain = document.createElement('p');
        plain.className = 'snowfield-watch-unavailable';
        plain.textContent = 'This browser cannot watch a song for changes (it does not give pages the ' +
                            'File System Access API): after each save, drop or choose the song again.';
        box.appendChild(plain);
        return;
      }
      // A label like the choosers, so that the dialog's buttons stay its answers.
      var button = document.createElement('label');
      button.className = 'snowfield-file-choice snowfield-watch-choice';
      button.textContent = 'Watch a song\u2026';
      button.title = 'Plays the song, and loads it again each time it is saved';
      button.addEventListener('click', function() {
        window.showOpenFilePicker({types: [{description: 'XM song', accept: {'audio/xm': ['.xm']}}]}).then(
            function(handles) { return SnowfieldFiles.watch(handles[0]); },
            function() {});  // the picker closed without a file
      });
      row.appendChild(button);
    },

    // A file from a drop or the file chooser: read, then offered in its turn.
    offerFile: function(kind, file) {
      SnowfieldFiles.queue = SnowfieldFiles.queue.then(function() {
        if (file.size > SnowfieldFiles.MAX_FILE_BYTES) {
          throw new Error(SnowfieldFiles.tooLarge(file.size));
        }
        return file.arrayBuffer();
      }).then(function(buffer) {
        SnowfieldFiles.offerWhenReady(kind, new Uint8Array(buffer), file.name);
      }, function(error) {
        SnowfieldFiles.refuse(file.name + ': not loaded: ' +
                              (error && error.message ? error.message : 'it could not be read') +
                              '; the built-in one stays');
      });
    },

    // What a dropped file is: a pack or a song by its name, a text when it
    // is dropped on that text's chooser; anything else is offered as a song,
    // and the loader says why when it is none.
    dropKind: function(file, target) {
      var name = file.name.toLowerCase();
      if (name.endsWith('.pack')) return SnowfieldFiles.PACK;
      if (name.endsWith('.xm')) return SnowfieldFiles.SONG;
      var chooser = target && target.closest ? target.closest('[data-snowfield-kind]') : null;
      return chooser ? Number(chooser.dataset.snowfieldKind) : SnowfieldFiles.SONG;
    },

    listenForDrops: function() {
      function carriesFiles(event) {
        return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
      }
      function showDropping(on) { SnowfieldPage.root().classList.toggle('snowfield-dropping', on); }
      // The browser opens a dropped file in place of the page unless both
      // events are taken.
      window.addEventListener('dragover', function(event) {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
        showDropping(true);
      });
      window.addEventListener('dragleave', function(event) {
        if (event.relatedTarget === null) showDropping(false);
      });
      window.addEventListener('drop', function(event) {
        if (!carriesFiles(event)) return;
        event.preventDefault();
        showDropping(false);
        Array.prototype.forEach.call(event.dataTransfer.files, function(file) {
          SnowfieldFiles.offerFile(SnowfieldFiles.dropKind(file, event.target), file);
        });
      });
    },

    // The question dialog gets a chooser for each kind of file and a line
    // that names the files taken so far. Choosing is not answering: Yes and No,
    // Return and Escape stay as they are.
    addQuestionControls: function(dialog, type) {
      var MB_YESNO = 4, MB_ICONQUESTION = 0x20;
      if ((type & 0x0F) !== MB_YESNO || (type & 0xF0) !== MB_ICONQUESTION) return;
      var box = document.createElement('div');
      box.className = 'snowfield-dialog-files';
      var hint = document.createElement('p');
      hint.textContent = 'Your own song or texts: drop a file on the page, or choose one.';
      var row = document.createElement('div');
      row.className = 'snowfield-dialog-choosers';
      // Each chooser is a label around its file input (a click on the label
      // opens the input's chooser), so that the dialog's buttons stay its
      // answers.
      SnowfieldFiles.CHOOSERS.forEach(function(chooser) {
        var kind = chooser[1];
        var label = document.createElement('label');
        label.className = 'snowfield-file-choice';
        label.textContent = chooser[0];
        label.dataset.snowfieldKind = kind;
        var input = document.createElement('input');
        input.type = 'file';
        input.accept = chooser[2];
        input.hidden = true;
        input.className = 'snowfield-file-input';
        input.dataset.snowfieldKind = kind;
        input.addEventListener('change', function() {
          Array.prototype.forEach.call(input.files, function(file) { SnowfieldFiles.offerFile(kind, file); });
          input.value = '';
        });
        label.appendChild(input);
        row.appendChild(label);
      });
      var chosen = document.createElement('p');
      chosen.className = 'snowfield-dialog-chosen';
      box.appendChild(hint);
      box.appendChild(row);
      SnowfieldFiles.addWatchControl(row, box);
      box.appendChild(chosen);
      chosen.textContent = SnowfieldFiles.acceptedText();
      dialog.appendChild(box);
    },

    showAccepted: function() {
      var text = SnowfieldFiles.acceptedText();
      document.querySelectorAll('.snowfield-dialog-chosen').forEach(function(line) { line.textContent = text; });
    },

    acceptedText: function() {
      var parts = [];
      [SnowfieldFiles.PACK, SnowfieldFiles.SONG, SnowfieldFiles.BOOT_TEXT, SnowfieldFiles.END_TEXT].forEach(
          function(kind) {
            var name = SnowfieldFiles.accepted[kind];
            if (name === undefined) return;
            var watched = kind === SnowfieldFiles.SONG && SnowfieldFiles.watched &&
                          SnowfieldFiles.watched.handle.name === name;
            parts.push(SnowfieldFiles.KIND_NAMES[kind] + ': ' + name + (watched ? ' (watched)' : ''));
          });
      return parts.length ? 'Taken: ' + parts.join(' \u00b7 ') : '';
    },
  },
};

mergeInto(LibraryManager.library, SnowfieldFilesLibrary);
