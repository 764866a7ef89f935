// The browser side of the web app, linked into the module with --js-library: the
// page's storage, vibration, console, pointer events, canvas layout, error panel
// and the test hook. Every browser feature is detected before use; a missing one
// means doing without it, never an error.
mergeInto(LibraryManager.library, {
  $arWeb: {
    pointer: { held: false, pressed: false, x: 0, y: 0, id: -1 },
    layout: { dirty: true, width: 0, height: 0 },
    storage: null,
    canvas: function () { return Module['canvas'] || document.getElementById('canvas'); },
    // localStorage, or null where it is missing or blocked (private mode, sandboxed
    // frames and disabled cookies throw on access).
    openStorage: function () {
      if (arWeb.storage !== null) return arWeb.storage || null;
      try {
        var s = window.localStorage;
        var probe = '__airport_runner_probe__';
        s.setItem(probe, '1');
        s.removeItem(probe);
        arWeb.storage = s;
      } catch (e) {
        arWeb.storage = false;
      }
      return arWeb.storage || null;
    },
    toCString: function (text) {
      var size = lengthBytesUTF8(text) + 1;
      var ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      return ptr;
    },
  },

  ar_url_flag__deps: ['$arWeb'],
  ar_url_flag: function (name) {
    try {
      var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
      return v !== null && v !== '0' && v !== 'false' ? 1 : 0;
    } catch (e) {
      return 0;
    }
  },

  ar_storage_available__deps: ['$arWeb'],
  ar_storage_available: function () { return arWeb.openStorage() ? 1 : 0; },

  // The stored text of `key` (malloc'ed, the caller frees), or 0 when absent.
  ar_storage_get__deps: ['$arWeb', 'malloc'],
  ar_storage_get: function (key) {
    var s = arWeb.openStorage();
    if (!s) return 0;
    try {
      var v = s.getItem(UTF8ToString(key));
      return v === null ? 0 : arWeb.toCString(v);
    } catch (e) {
      return 0;
    }
  },

  // 1 when written; 0 when the store is missing, blocked or full.
  ar_storage_set__deps: ['$arWeb'],
  ar_storage_set: function (key, value) {
    var s = arWeb.openStorage();
    if (!s) return 0;
    try {
      s.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  // Appends one line to a log in storage that keeps only its last `maxLines`.
  ar_storage_append_line__deps: ['$arWeb'],
  ar_storage_append_line: function (key, line, maxLines) {
    var s = arWeb.openStorage();
    if (!s) return 0;
    try {
      var k = UTF8ToString(key);
      var old = s.getItem(k);
      var lines = old ? old.split('\n') : [];
      lines.push(UTF8ToString(line));
      if (lines.length > maxLines) lines = lines.slice(lines.length - maxLines);
      s.setItem(k, lines.join('\n'));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  ar_console: function (level, text) {
    var t = UTF8ToString(text);
    if (level >= 2) console.error(t);
    else if (level === 1) console.warn(t);
    else console.log(t);
  },

  ar_vibrate: function (ms) {
    try {
      if (typeof navigator !== 'undefined' && typeof navigator.vibrate === 'function')
        navigator.vibrate(ms);
    } catch (e) {}
  },

  // Pointer events of the primary pointer (touch, pen or mouse) in canvas pixels,
  // origin bottom left. A press shorter than a frame is latched until sampled.
  ar_pointer_install__deps: ['$arWeb'],
  ar_pointer_install: function () {
    var canvas = arWeb.canvas();
    var p = arWeb.pointer;
    function place(e) {
      var r = canvas.getBoundingClientRect();
      if (r.width <= 0 || r.height <= 0) return;
      p.x = (e.clientX - r.left) * canvas.width / r.width;
      p.y = (r.bottom - e.clientY) * canvas.height / r.height;
    }
    function goFullscreen(e) {
      // Only touch devices, and only where the browser can: a desktop tab stays put.
      if (e.pointerType !== 'touch' || arWeb.triedFullscreen) return;
      arWeb.triedFullscreen = true;
      var el = document.documentElement;
      try {
        if (document.fullscreenEnabled && el.requestFullscreen && !document.fullscreenElement) {
          var req = el.requestFullscreen({ navigationUI: 'hide' });
          if (req && req.then) req.then(lockPortrait, function () {});
        }
      } catch (err) {}
    }
    function lockPortrait() {
      try {
        var o = screen.orientation;
        if (o && typeof o.lock === 'function') {
          var l = o.lock('portrait');
          if (l && l.catch) l.catch(function () {});
        }
      } catch (err) {}
    }
    canvas.addEventListener('pointerdown', function (e) {
      if (!e.isPrimary || (e.pointerType === 'mouse' && e.button !== 0)) return;
      e.preventDefault();
      p.held = true;
      p.pressed = true;
      p.id = e.pointerId;
      place(e);
      try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
      goFullscreen(e);
    });
    canvas.addEventListener('pointermove', function (e) {
      if (!e.isPrimary) return;
      e.preventDefault();
      place(e);
    });
    function release(e) {
      if (!e.isPrimary) return;
      place(e);
      p.held = false;
    }
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    window.addEventListener('blur', function () { p.held = false; });
    // No scrolling, zooming, text selection or menus while playing.
    var stop = function (e) { e.preventDefault(); };
    canvas.addEventListener('touchstart', stop, { passive: false });
    canvas.addEventListener('touchmove', stop, { passive: false });
    document.addEventListener('gesturestart', stop, { passive: false });
    canvas.addEventListener('contextmenu', stop);
    canvas.addEventListener('dblclick', stop);
    canvas.addEventListener('selectstart', stop);
  },

  // A lost WebGL context (a phone reclaiming its GPU) comes back as a fresh page:
  // progress is in storage, so the player carries on where they were.
  ar_context_watch__deps: ['$arWeb'],
  ar_context_watch: function () {
    var canvas = arWeb.canvas();
    canvas.addEventListener('webglcontextlost', function (e) { e.preventDefault(); });
    canvas.addEventListener('webglcontextrestored', function () { window.location.reload(); });
  },

  // out: float[3] = held, x, y.
  ar_pointer_sample__deps: ['$arWeb'],
  ar_pointer_sample: function (out) {
    var p = arWeb.pointer;
    HEAPF32[(out >> 2)] = p.held || p.pressed ? 1 : 0;
    HEAPF32[(out >> 2) + 1] = p.x;
    HEAPF32[(out >> 2) + 2] = p.y;
    p.pressed = false;
  },

  // Sizes the canvas: the whole window when it is portrait, else a portrait column
  // in its middle; the drawing buffer follows the device pixel ratio. Writes the
  // buffer size to out[0], out[1]; returns 1 when it changed.
  ar_canvas_fit__deps: ['$arWeb'],
  ar_canvas_fit: function (out) {
    var L = arWeb.layout;
    if (!L.installed) {
      L.installed = true;
      var mark = function () { L.dirty = true; };
      window.addEventListener('resize', mark);
      window.addEventListener('orientationchange', mark);
      if (window.visualViewport) window.visualViewport.addEventListener('resize', mark);
    }
    // Above 2 the extra pixels cost a phone more than they show.
    var dpr = Math.min(Math.max(window.devicePixelRatio || 1, 1), 2);
    if (dpr !== L.dpr) L.dirty = true;
    if (L.dirty) {
      L.dirty = false;
      L.dpr = dpr;
      var canvas = arWeb.canvas();
      var w = Math.max(1, window.innerWidth), h = Math.max(1, window.innerHeight);
      var cssW = w / h > 0.75 ? Math.round(h * 9 / 16) : w;
      canvas.style.width = cssW + 'px';
      canvas.style.height = h + 'px';
      var bw = Math.max(1, Math.round(cssW * dpr)), bh = Math.max(1, Math.round(h * dpr));
      if (canvas.width !== bw || canvas.height !== bh) {
        canvas.width = bw;
        canvas.height = bh;
      }
    }
    var c = arWeb.canvas();
    var changed = c.width !== L.width || c.height !== L.height;
    L.width = c.width;
    L.height = c.height;
    HEAP32[(out >> 2)] = c.width;
    HEAP32[(out >> 2) + 1] = c.height;
    return changed ? 1 : 0;
  },

  // The error panel over the canvas (bad scene data and other fatal errors).
  ar_show_error: function (text) {
    var t = UTF8ToString(text);
    console.error(t);
    var el = document.getElementById('error');
    if (!el) {
      el = document.createElement('pre');
      el.id = 'error';
      document.body.appendChild(el);
    }
    el.textContent = t;
    el.hidden = false;
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
  },

  ar_first_frame: function () {
    if (window.arFirstFrameMs !== undefined) return;
    window.arFirstFrameMs = performance.now();
    try { performance.mark('first-frame'); } catch (e) {}
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
  },

  // Exposes the game's state to an end-to-end test (only with ?test=1).
  ar_test_install__deps: ['$arWeb', 'malloc', 'free'],
  ar_test_install: function () {
    window.airportTest = {
      state: function () { return JSON.parse(UTF8ToString(_ar_test_state())); },
      step: function (frames) { _ar_test_step(frames | 0); },
      pause: function (paused) { _ar_test_pause(paused ? 1 : 0); },
      bot: function (aim) {
        var ptr = arWeb.toCString(String(aim));
        _ar_test_bot(ptr);
        _free(ptr);
      },
    };
  },
});
