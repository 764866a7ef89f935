// The browser side of the web app, linked into the module with --js-library: the
// page's storage, vibration, console, pointer events, canvas layout, error panel
// and the test hook. Every browser feature is detected before use; a missing one
// means doing without it, never an error.
mergeInto(LibraryManager.library, {
  $arWeb: {
    pointer: { held: false, pressed: false, x: 0, y: 0, id: -1 },
    layout: { dirty: true, width: 0, height: 0 },
    storage: null,
    noted: false,
    canvas: function () { return Module['canvas'] || document.getElementById('canvas'); },
    // localStorage, or null where it is missing or blocked (private mode, sandboxed
    // frames and disabled cookies throw on access). Reading and writing are asked
    // separately: a full store still reads, so it is not tried with a write here.
    openStorage: function () {
      if (arWeb.storage !== null) return arWeb.storage || null;
      try {
        var s = window.localStorage;
        arWeb.storage = s && typeof s.getItem === 'function' ? s : false;
      } catch (e) {
        arWeb.storage = false;
      }
      return arWeb.storage || null;
    },
    // The screen's env(safe-area-inset-*) (a notch, rounded corners, the home bar)
    // where they overlap the canvas, in its buffer pixels: left, bottom, right, top.
    safeInsets: function (canvas, dpr) {
      var probe = document.getElementById('safe-area');
      if (!probe) return [0, 0, 0, 0];
      var st = getComputedStyle(probe);
      var px = function (v) { var n = parseFloat(v); return isFinite(n) && n > 0 ? n : 0; };
      var r = canvas.getBoundingClientRect();
      var w = window.innerWidth, h = window.innerHeight;
      var left = Math.max(0, px(st.paddingLeft) - r.left);
      var right = Math.max(0, px(st.paddingRight) - (w - r.right));
      var top = Math.max(0, px(st.paddingTop) - r.top);
      var bottom = Math.max(0, px(st.paddingBottom) - (h - r.bottom));
      var sx = r.width > 0 ? canvas.width / r.width : dpr, sy = r.height > 0 ? canvas.height / r.height : dpr;
      return [Math.round(left * sx), Math.round(bottom * sy), Math.round(right * sx), Math.round(top * sy)];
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

  // Reads `key`: 1 with the text in *out (malloc'ed, the caller frees), 0 when the
  // key is absent, -1 when the store is missing or the read throws.
  ar_storage_get__deps: ['$arWeb', 'malloc'],
  ar_storage_get: function (key, out) {
    HEAP32[out >> 2] = 0;
    var s = arWeb.openStorage();
    if (!s) return -1;
    try {
      var v = s.getItem(UTF8ToString(key));
      if (v === null || v === undefined) return 0;
      HEAP32[out >> 2] = arWeb.toCString(String(v));
      return 1;
    } catch (e) {
      return -1;
    }
  },

  // Writes `key`: 1 when written; 0 when the store is full (the old value stays, as
  // a failed setItem leaves it), -1 when it is missing or the write throws otherwise.
  ar_storage_set__deps: ['$arWeb'],
  ar_storage_set: function (key, value) {
    var s = arWeb.openStorage();
    if (!s) return -1;
    try {
      s.setItem(UTF8ToString(key), UTF8ToString(value));
      return 1;
    } catch (e) {
      var full = e && (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' ||
                       e.code === 22 || e.code === 1014);
      return full ? 0 : -1;
    }
  },

  // Asks the browser to keep this site's storage under pressure, where it offers
  // that (it may say no, or ask the player); nothing depends on the answer.
  ar_storage_persist: function () {
    try {
      var st = navigator.storage;
      if (!st || typeof st.persist !== 'function') return;
      var asked = typeof st.persisted === 'function' ? st.persisted() : Promise.resolve(false);
      asked.then(function (kept) { return kept || st.persist(); })
           .then(function (kept) { window.arStoragePersisted = !!kept; }, function () {});
    } catch (e) {}
  },

  // One discreet line at the foot of the page, shown once per page and faded out
  // after a while (storage that cannot keep progress, say).
  ar_note__deps: ['$arWeb'],
  ar_note: function (text) {
    if (arWeb.noted) return;
    arWeb.noted = true;
    var el = document.getElementById('note');
    if (!el) return;
    el.textContent = UTF8ToString(text);
    el.hidden = false;
    setTimeout(function () { el.classList.add('gone'); }, 6000);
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
    // A finger that slides off the canvas lets go, as it would of a real control.
    function outside(e) {
      var r = canvas.getBoundingClientRect();
      return e.clientX < r.left || e.clientX >= r.right || e.clientY < r.top || e.clientY >= r.bottom;
    }
    canvas.addEventListener('pointermove', function (e) {
      if (!e.isPrimary) return;
      e.preventDefault();
      if (p.held && e.pointerId === p.id && outside(e)) {
        p.held = false;
        p.id = -1;
        return;
      }
      place(e);
    });
    // Released, cancelled (the browser took the gesture, a call came in) or gone
    // from the canvas: all the same to the game.
    function release(e) {
      if (!e.isPrimary || (p.id !== -1 && e.pointerId !== p.id)) return;
      if (p.held && !outside(e)) place(e);
      p.held = false;
      p.id = -1;
    }
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('pointerleave', release);
    canvas.addEventListener('lostpointercapture', release);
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

  // Tells the game when the page is hidden or shown: a call, the app switcher or a
  // locked screen hides it; a page kept in the back/forward cache is hidden too.
  // The pointer is let go on hiding, so no finger is held on return.
  ar_page_watch__deps: ['$arWeb'],
  ar_page_watch: function () {
    var tell = function (visible) {
      if (!visible) arWeb.pointer.held = false;
      _ar_page_visibility(visible ? 1 : 0);
    };
    document.addEventListener('visibilitychange', function () {
      tell(document.visibilityState !== 'hidden');
    });
    window.addEventListener('pagehide', function () { tell(false); });
    window.addEventListener('pageshow', function () { tell(document.visibilityState !== 'hidden'); });
    document.addEventListener('freeze', function () { tell(false); });
    document.addEventListener('resume', function () { tell(document.visibilityState !== 'hidden'); });
    if (document.visibilityState === 'hidden') tell(false);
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
  // buffer size to out[0], out[1] and the canvas's unsafe margins in buffer pixels
  // (left, bottom, right, top) to out[2..5]; returns 1 when the size changed.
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
      L.insets = undefined;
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
    // The margins can change without a resize (a rotation seen late): read again
    // every half second or so.
    if (L.insets === undefined || ++L.insetsAge > 30) {
      L.insetsAge = 0;
      L.insets = arWeb.safeInsets(c, L.dpr);
    }
    var changed = c.width !== L.width || c.height !== L.height;
    L.width = c.width;
    L.height = c.height;
    HEAP32[(out >> 2)] = c.width;
    HEAP32[(out >> 2) + 1] = c.height;
    for (var i = 0; i < 4; ++i) HEAP32[(out >> 2) + 2 + i] = L.insets[i];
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
      stepDrawn: function (frames) { _ar_test_step_drawn(frames | 0); },
      takeFrameWork: function () { return JSON.parse(UTF8ToString(_ar_test_frame_work())); },
      forgetEvents: function () { _ar_test_forget_events(); },
      pause: function (paused) { _ar_test_pause(paused ? 1 : 0); },
      bot: function (aim) {
        var ptr = arWeb.toCString(String(aim));
        _ar_test_bot(ptr);
        _free(ptr);
      },
    };
  },
});
