// The browser's sound (Web Audio), linked into the module with --js-library. The C++
// back end (web_audio_device.cpp) hands over every sound once as samples and then
// asks for cues and the music; mixing is the browser's, off the page's thread.
//
// Browsers keep an audio context suspended until the player touches the page: cues
// asked for meanwhile are dropped (they would all sound at once later), the music
// starts at the first touch. A hidden page holds everything still. One console line
// says when there is no sound, or that it starts with the first touch.
// window.airportAudio reads the state (for the browser tests and the curious).
mergeInto(LibraryManager.library, {
  $arAudio: {
    ctx: null, master: null, musicGain: null, musicNode: null,
    buffers: [], musicSound: -1, musicVolume: 1, playingMusic: -1,
    paused: false, hidden: false, touched: false, scheduled: 0,
    running: function () {
      return !!arAudio.ctx && arAudio.ctx.state === 'running' && !arAudio.paused && !arAudio.hidden;
    },
    // Runs the context when it may run (a touch came, the page is shown, the game is
    // not paused), holds it otherwise.
    settle: function () {
      var A = arAudio;
      if (!A.ctx) return;
      var want = A.touched && !A.paused && !A.hidden;
      try {
        if (want && A.ctx.state !== 'running') A.ctx.resume().catch(function () {});
        if (!want && A.ctx.state === 'running') A.ctx.suspend().catch(function () {});
      } catch (e) { /* a context that cannot change state stays as it is */ }
    },
    applyMusic: function () {
      var A = arAudio;
      if (!A.ctx) return;
      A.musicGain.gain.value = A.musicVolume;
      if (A.musicSound === A.playingMusic && A.musicNode) return;
      if (A.musicNode) {
        try { A.musicNode.stop(); } catch (e) {}
        A.musicNode.disconnect();
        A.musicNode = null;
      }
      A.playingMusic = -1;
      var buffer = A.buffers[A.musicSound];
      if (A.musicSound < 0 || !buffer || A.ctx.state !== 'running') return;
      var node = A.ctx.createBufferSource();
      node.buffer = buffer;
      node.loop = true;
      node.connect(A.musicGain);
      node.start();
      A.musicNode = node;
      A.playingMusic = A.musicSound;
    },
  },

  // 1 when a context exists (it may still wait for a touch); 0 when the browser has
  // no Web Audio or refuses a context.
  ar_audio_open__deps: ['$arAudio'],
  ar_audio_open: function () {
    var A = arAudio;
    window.airportAudio = {
      status: function () {
        return { state: A.ctx ? A.ctx.state : 'none', scheduled: A.scheduled, music: A.playingMusic,
                 touched: A.touched, hidden: A.hidden, paused: A.paused, sounds: A.buffers.length };
      },
    };
    var Context = window.AudioContext || window.webkitAudioContext;
    try {
      if (!Context) throw new Error('this browser has no Web Audio');
      A.ctx = new Context();
      A.master = A.ctx.createGain();
      A.master.connect(A.ctx.destination);
      A.musicGain = A.ctx.createGain();
      A.musicGain.connect(A.master);
    } catch (e) {
      A.ctx = null;
      console.warn('[audio] no sound (' + e.message + '); the game plays on silently');
      return 0;
    }
    var touch = function () {
      A.touched = true;
      A.settle();
    };
    ['pointerdown', 'touchend', 'mousedown', 'keydown'].forEach(function (type) {
      window.addEventListener(type, touch, { capture: true, passive: true });
    });
    document.addEventListener('visibilitychange', function () {
      A.hidden = document.visibilityState === 'hidden';
      A.settle();
    });
    A.hidden = document.visibilityState === 'hidden';
    A.ctx.onstatechange = function () {
      if (A.ctx.state === 'running') A.applyMusic();
    };
    if (A.ctx.state !== 'running') console.info('[audio] sound starts with the first touch');
    return 1;
  },

  ar_audio_upload__deps: ['$arAudio'],
  ar_audio_upload: function (sound, samples, count, rate) {
    var A = arAudio;
    if (!A.ctx || count <= 0) return;
    try {
      var buffer = A.ctx.createBuffer(1, count, rate);
      buffer.getChannelData(0).set(HEAPF32.subarray(samples >> 2, (samples >> 2) + count));
      A.buffers[sound] = buffer;
    } catch (e) { /* a sound the browser refuses stays silent */ }
  },

  ar_audio_play__deps: ['$arAudio'],
  ar_audio_play: function (sound, volume, pitch, pan) {
    var A = arAudio;
    var buffer = A.buffers[sound];
    if (!buffer || !A.running()) return;
    var node = A.ctx.createBufferSource();
    node.buffer = buffer;
    node.playbackRate.value = pitch;
    var gain = A.ctx.createGain();
    gain.gain.value = volume;
    node.connect(gain);
    var out = gain;
    if (pan !== 0 && A.ctx.createStereoPanner) {
      out = A.ctx.createStereoPanner();
      out.pan.value = pan;
      gain.connect(out);
    }
    out.connect(A.master);
    node.onended = function () { out.disconnect(); };
    node.start();
    A.scheduled++;
  },

  ar_audio_music__deps: ['$arAudio'],
  ar_audio_music: function (sound, volume) {
    arAudio.musicSound = sound;
    arAudio.musicVolume = volume;
    arAudio.applyMusic();
  },

  ar_audio_master__deps: ['$arAudio'],
  ar_audio_master: function (volume) {
    if (arAudio.master) arAudio.master.gain.value = volume;
  },

  ar_audio_pause__deps: ['$arAudio'],
  ar_audio_pause: function (paused) {
    arAudio.paused = !!paused;
    arAudio.settle();
  },

  ar_audio_running__deps: ['$arAudio'],
  ar_audio_running: function () { return arAudio.running() ? 1 : 0; }
});
