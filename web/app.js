// The page's half of the web front end: starts the wasm game, draws its draw list on the
// canvas, hands it pointer and keyboard events, plays its sounds through Web Audio and
// copies its save file to IndexedDB after every commit.
"use strict";

(function () {
  const canvas = document.getElementById("game");
  const ctx = canvas.getContext("2d");
  const typing = document.getElementById("typing");
  const stage = document.getElementById("stage");
  const FONT = "LumaSans";

  let M = null;
  // recent: the time each of the last frames took here (game and drawing), in ms, and
  // whether it drew.
  const stats = {frames: 0, drawn: 0, sleeps: 0, running: false, firstFrameAt: 0, savesSafe: 0, saveErrors: 0, recent: [], tapped: false};

  // ---- Saves: /save lives in IndexedDB between visits ----
  // The game starts only once /save holds what IndexedDB holds: read after the module's
  // runtime exists (its memory is where the files go), never guessed as empty. A browser
  // that once held a save keeps a mark in localStorage, so that a storage found empty
  // there is said to the player instead of starting a new game over it. Nothing is copied
  // to IndexedDB before it was read.
  const SAVE_MARK = "lumavila-has-save";
  const SAVE_FILE = "/save/lumavila.db";
  let savesRead = false;
  function hadSave() {
    try { return localStorage.getItem(SAVE_MARK) === "1"; } catch (e) { return false; }
  }
  function markSaved() {
    try { localStorage.setItem(SAVE_MARK, "1"); } catch (e) {}
  }
  function readSaves() {
    return new Promise((resolve, reject) => {
      M.FS.mkdir("/save");
      M.FS.mount(M.IDBFS, {}, "/save");
      (window.lumavilaSaves || Promise.resolve(null)).then((db) => {
        // The connection index.html opened early, if it is the one IDBFS would open.
        if (db && db.version === M.IDBFS.DB_VERSION) M.IDBFS.dbs["/save"] = db;
        else if (db) db.close();
        M.FS.syncfs(true, (error) => {
          if (error) { reject(error); return; }
          if (hadSave() && !M.FS.analyzePath(SAVE_FILE).exists) {
            reject(Object.assign(new Error("the browser's storage holds no save"), {missing: true}));
            return;
          }
          savesRead = true;
          resolve();
        });
      });
    });
  }
  // The player chose to start again on a storage found empty: the mark goes, the game starts.
  function startWithoutSave() {
    try { localStorage.removeItem(SAVE_MARK); } catch (e) {}
    location.reload();
  }
  function showSaveProblem(language, error) {
    const box = document.getElementById("problem");
    document.getElementById("problem-text").textContent =
        pageText(language, error && error.missing ? "SAVE_MISSING_WEB" : "SAVE_NOT_READ_WEB");
    const again = document.getElementById("problem-again");
    again.textContent = pageText(language, "TENTAR_DE_NOVO");
    again.onclick = () => location.reload();
    const fresh = document.getElementById("problem-new");
    fresh.hidden = !(error && error.missing);
    fresh.textContent = pageText(language, "COMECAR_JOGO_NOVO");
    fresh.onclick = startWithoutSave;
    box.hidden = false;
    document.body.classList.add("problem");
  }

  // Each commit of the store asks for a copy; one copy runs at a time and covers every
  // commit made before it began. The game hears that its save is safe only when the
  // IndexedDB transaction of such a copy has completed.
  let committed = 0, copying = false, failing = false;
  function saveCommitted(generation) {
    committed = Math.max(committed, generation);
    if (!copying) copySaves();
  }
  function copySaves() {
    if (!savesRead) return;  // never over a storage that was not read
    copying = true;
    const covers = committed;
    M.FS.syncfs(false, (error) => {
      copying = false;
      if (error) {
        // Not safe, so never said to be: try again in a while (once said in the console).
        stats.saveErrors++;
        if (!failing) console.warn("lumavila: the save could not be copied to the browser's storage", error);
        failing = true;
        setTimeout(() => { if (!copying) copySaves(); }, 2000);
        return;
      }
      failing = false;
      if (M.FS.analyzePath(SAVE_FILE).exists) {
        markSaved();
        firstSaveKept();
      }
      stats.savesSafe = covers;
      M._luma_web_saves_safe(covers);
      wakeUp();
      for (const waiter of copyWaiters.splice(0)) waiter();
      if (committed > covers) copySaves();
    });
  }
  // Resolves once every commit made so far is in IndexedDB (a restart for a new version).
  const copyWaiters = [];
  function savesCopied() {
    if (!copying && stats.savesSafe >= committed) return Promise.resolve();
    return new Promise((resolve) => copyWaiters.push(resolve));
  }
  // A completed transaction should also survive a power cut, not only a closed tab.
  const openTransaction = IDBDatabase.prototype.transaction;
  IDBDatabase.prototype.transaction = function (stores, mode, options) {
    if (mode === "readwrite") options = Object.assign({durability: "strict"}, options);
    return openTransaction.call(this, stores, mode, options);
  };

  // ---- Keeping the saves: after the first save, ask the browser not to clear them ----
  // A phone short of space may clear a site's storage unless the site asked to keep it.
  const storageKept = {asked: false, kept: null};
  if (navigator.storage && navigator.storage.persisted) {
    // Asked on an earlier visit already (this browser held a save): its answer stands.
    navigator.storage.persisted().then((kept) => { storageKept.kept = kept ? true : hadSave() ? false : null; }, () => {});
  }
  function firstSaveKept() {
    if (storageKept.asked || !navigator.storage || !navigator.storage.persist) return;
    storageKept.asked = true;
    navigator.storage.persisted()
      .then((kept) => kept || navigator.storage.persist())
      .then((kept) => { storageKept.kept = !!kept; })
      .catch(() => { storageKept.kept = false; });
  }

  // ---- Fullscreen in a browser tab, landscape locked where the browser allows ----
  // An installed app starts full screen already; a tab can fill the screen from a tap (the
  // game's button is handled in the frame after the tap, still within its activation).
  let wantFull = null;  // asked for, until the browser says it happened
  function canFullscreen() {
    // (A page full screen through this API matches the display mode too: it can leave it.)
    return !!document.fullscreenEnabled &&
           (!!document.fullscreenElement || !matchMedia("(display-mode: fullscreen)").matches);
  }
  function isFullscreen() {
    return wantFull !== null ? wantFull : !!document.fullscreenElement;
  }
  function setFullscreen(on) {
    if (on === !!document.fullscreenElement) return;
    // Without a tap (the choice kept from an earlier visit, at start) the browser refuses.
    if (on && navigator.userActivation && !navigator.userActivation.isActive) return;
    wantFull = on;
    const done = on ? document.documentElement.requestFullscreen({navigationUI: "hide"})
                    : document.exitFullscreen();
    done.then(() => {
      if (on && screen.orientation && screen.orientation.lock) screen.orientation.lock("landscape").catch(() => {});
    }, () => { wantFull = null; });
  }
  document.addEventListener("fullscreenchange", () => {
    wantFull = null;
    if (M) { M._luma_web_redraw(); wakeUp(); }
  });
  function savesKept() {
    return storageKept.kept === null ? -1 : storageKept.kept ? 1 : 0;
  }

  // ---- Text: the game's own font, measured and laid out here as it is drawn ----
  const lineHeight = (px) => Math.ceil(px * 1.164);
  function fontOf(px, bold) { return (bold ? "bold " : "") + px + "px " + FONT; }
  function layout(text, px, bold, wrap) {
    ctx.font = fontOf(px, bold);
    const lines = [];
    for (const paragraph of text.split("\n")) {
      if (!wrap) { lines.push(paragraph); continue; }
      let line = "";
      for (const word of paragraph.split(" ")) {
        const tryLine = line ? line + " " + word : word;
        if (line && ctx.measureText(tryLine).width > wrap) {
          lines.push(line);
          line = word;
        } else {
          line = tryLine;
        }
      }
      lines.push(line);
    }
    let width = 0;
    for (const l of lines) width = Math.max(width, ctx.measureText(l).width);
    return {lines, width: Math.ceil(width), height: lines.length * lineHeight(px)};
  }
  function measure(text, px, bold, wrap) {
    if (!text) return [0, 0];
    const l = layout(text, px, bold, wrap);
    return l.width > 0 ? [l.width, l.height] : [0, 0];
  }

  // The pictures, sounds and fonts are files of the site, not of the wasm file system
  // (there they are empty: the game only needs to know that they exist).
  function served(file) {
    return file.replace(/^\/+/, "").split("/").map(encodeURIComponent).join("/");
  }

  // ---- Pictures: the game's SVG files drawn by the browser ----
  const pictures = new Map();  // file -> {image, state: "loading" | "ready" | "missing"}
  function picture(file) {
    let p = pictures.get(file);
    if (p) return p;
    p = {image: new Image(), state: "loading"};
    pictures.set(file, p);
    p.image.onload = () => { p.state = "ready"; M._luma_web_redraw(); wakeUp(); };
    p.image.onerror = () => { p.state = "missing"; M._luma_web_redraw(); wakeUp(); };
    p.image.src = served(file);
    return p;
  }
  // Each picture is rasterised once at the size it is drawn at (and in its tint), then
  // copied: drawing an SVG image rasterises it again every time. The least recently used
  // rasters go first once they hold more than a budget of pixels.
  const rasters = new Map();  // key -> canvas, in the order of last use
  const RASTER_BUDGET = 24e6;
  let rasterPixels = 0;
  function raster(p, file, w, h, r, g, b) {
    const white = r > 0.999 && g > 0.999 && b > 0.999;
    const key = file + "|" + w + "x" + h + (white ? "" : "|" + r + "," + g + "," + b);
    let c = rasters.get(key);
    if (c) {
      rasters.delete(key);
      rasters.set(key, c);
      return c;
    }
    c = document.createElement("canvas");
    c.width = w;
    c.height = h;
    const t = c.getContext("2d");
    t.drawImage(p.image, 0, 0, w, h);
    if (!white) {
      t.globalCompositeOperation = "multiply";
      t.fillStyle = `rgb(${r * 255},${g * 255},${b * 255})`;
      t.fillRect(0, 0, w, h);
      t.globalCompositeOperation = "destination-in";
      t.drawImage(p.image, 0, 0, w, h);
    }
    rasters.set(key, c);
    rasterPixels += w * h;
    for (const [k, old] of rasters) {
      if (rasterPixels <= RASTER_BUDGET || k === key) break;
      rasterPixels -= old.width * old.height;
      rasters.delete(k);
    }
    return c;
  }

  function roundedRect(x, y, w, h, radius) {
    ctx.beginPath();
    if (radius < 1) { ctx.rect(x, y, w, h); return; }
    ctx.moveTo(x + radius, y);
    ctx.arcTo(x + w, y, x + w, y + h, radius);
    ctx.arcTo(x + w, y + h, x, y + h, radius);
    ctx.arcTo(x, y + h, x, y, radius);
    ctx.arcTo(x, y, x + w, y, radius);
    ctx.closePath();
  }

  // ---- Drawing the list (the row layout is luma_web_items' in WebFront.cpp) ----
  const ROW = 23;
  function drawItems() {
    const countPtr = M._malloc(4);
    const itemsPtr = M._luma_web_items(countPtr);
    const count = M.HEAP32[countPtr >> 2];
    const damagePtr = M._luma_web_damage(countPtr);
    const parts = M.HEAP32[countPtr >> 2];
    M._free(countPtr);
    const d = M.HEAPF64.subarray(itemsPtr >> 3, (itemsPtr >> 3) + count * ROW);
    const damage = M.HEAP32.subarray(damagePtr >> 2, (damagePtr >> 2) + parts * 4);

    ctx.save();
    ctx.beginPath();
    for (let i = 0; i < parts; i++) ctx.rect(damage[4 * i], damage[4 * i + 1], damage[4 * i + 2], damage[4 * i + 3]);
    ctx.clip();
    for (let i = 0; i < count; i++) {
      const o = i * ROW;
      const kind = d[o], x = d[o + 1], y = d[o + 2], w = d[o + 3], h = d[o + 4];
      const r = d[o + 9], g = d[o + 10], b = d[o + 11], a = d[o + 12];
      const fill = d[o + 13], flip = d[o + 14], rw = d[o + 15], rh = d[o + 16], corner = d[o + 17];
      const str = d[o + 21] > 0 ? M.UTF8ToString(d[o + 20], d[o + 21]) : "";
      ctx.save();
      ctx.beginPath();
      ctx.rect(d[o + 5], d[o + 6], d[o + 7], d[o + 8]);
      ctx.clip();
      ctx.globalAlpha = Math.max(0, Math.min(1, a));
      const colour = `rgb(${r * 255},${g * 255},${b * 255})`;
      if (kind === 1) {  // a picture
        const p = picture(str);
        if (p.state === "ready") {
          ctx.beginPath();
          ctx.rect(x, y, w, h);
          ctx.clip();
          const image = raster(p, str, rw, rh, r, g, b);
          if (flip) {
            ctx.translate(x + w, y);
            ctx.scale(-1, 1);
            ctx.drawImage(image, 0, 0, rw, rh);
          } else {
            ctx.drawImage(image, x, y, rw, rh);
          }
        } else if (p.state === "missing") {
          ctx.fillStyle = colour;
          roundedRect(x, y, w, h, corner);
          ctx.fill();
        }
      } else if (kind === 2) {  // text
        const px = d[o + 18], bold = d[o + 19] % 2, align = Math.floor(d[o + 19] / 2), wrap = d[o + 22];
        const l = layout(str, px, bold, wrap);
        ctx.fillStyle = colour;
        ctx.textBaseline = "alphabetic";
        const lh = lineHeight(px);
        for (let k = 0; k < l.lines.length; k++) {
          const lw = ctx.measureText(l.lines[k]).width;
          const lx = align === 0 ? 0 : align === 1 ? (l.width - lw) / 2 : l.width - lw;
          ctx.fillText(l.lines[k], x + lx, y + k * lh + Math.round(px * 0.928));
        }
      } else {  // a rectangle, its corners rounded, its left part shown
        ctx.fillStyle = colour;
        if (corner > 0) {
          ctx.beginPath();
          ctx.rect(x, y, w, h);
          ctx.clip();
          roundedRect(x, y, rw || w, rh || h, corner);
        } else {
          ctx.beginPath();
          ctx.rect(x, y, w, h);
        }
        ctx.fill();
      }
      ctx.restore();
    }
    ctx.restore();
  }

  // ---- The safe area: the canvas covers the whole screen, the game keeps its controls
  // clear of the notch, the rounded corners and the home indicator (CSS px, left top right bottom) ----
  const safeProbe = document.createElement("div");
  safeProbe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;" +
    "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(safeProbe);
  let safe = [0, 0, 0, 0];
  function readSafeArea() {
    const s = getComputedStyle(safeProbe);
    safe = [s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom].map((v) => parseFloat(v) || 0);
  }

  // ---- The frame loop: the game runs when it has something to do, the canvas is drawn
  // when it changed. Between the moments something is due (the game says when) the page
  // sleeps: no animation frame, a timer for the due moment, and any input wakes it.
  let lastTime = 0;
  let frameAsked = false, sleepTimer = 0, sleptFor = 0;
  let framesWanted = 0;  // frames asked for from outside (lumavila.runFrames), due or not
  function wakeUp() {
    if (sleepTimer) {
      clearTimeout(sleepTimer);
      sleepTimer = 0;
    }
    if (!frameAsked && M && stats.running) {
      frameAsked = true;
      requestAnimationFrame(frame);
    }
  }
  function resize() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(stage.clientWidth * dpr)), h = Math.max(1, Math.round(stage.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      readSafeArea();  // it changes with the screen's shape (a phone turned)
      M._luma_web_redraw();
    }
  }
  // Work for once the game has run its next frame.
  let afterFrame = [];
  function afterNextFrame(f) { afterFrame.push(f); }
  function frame(now) {
    frameAsked = false;
    // After a sleep the game is handed the whole time slept: its timers fire on time. A
    // longer gap (a hidden page) is cut short, as between two frames.
    const dt = lastTime ? Math.min(Math.max((now - lastTime) / 1000, 0.001), 0.25 + sleptFor) : 1 / 60;
    lastTime = now;
    sleptFor = 0;
    resize();
    const began = performance.now();
    const dpr = window.devicePixelRatio || 1;
    const changed = M._luma_web_frame(dt, canvas.width, canvas.height, dpr, safe[0] * dpr, safe[1] * dpr,
                                      safe[2] * dpr, safe[3] * dpr);
    stats.frames++;
    const ran = performance.now() - began;
    if (changed > 0 && !stats.firstFrameAt) {
      // The first picture is drawn in a task of its own: the game's first frame and its
      // first drawing (the first texts and pictures) are each long on a phone's slower CPU.
      // No other frame runs before it is drawn.
      frameAsked = true;
      nextTask().then(() => {
        frameAsked = false;
        frameDrawn(changed, ran);
      });
      return;
    }
    frameDrawn(changed, ran);
  }
  function frameDrawn(changed, ran) {
    const drawing = performance.now();
    if (changed > 0) drawItems();
    const end = performance.now();
    stats.recent.push([ran + end - drawing, changed > 0, end - drawing]);
    if (stats.recent.length > 1000) stats.recent.splice(0, 500);
    if (changed > 0) {
      stats.drawn++;
      if (!stats.firstFrameAt) {
        stats.firstFrameAt = performance.now();
        document.getElementById("loading").remove();
        keepOffline();
        offerInstall();
      }
    }
    if (afterFrame.length) {
      const due = afterFrame;
      afterFrame = [];
      for (const f of due) f();
    }
    if (frameAsked) return;  // woken by what ran after the frame
    if (framesWanted > 0) framesWanted--;
    const due = framesWanted > 0 ? 0 : M._luma_web_due();
    // A moment due within the next frame but not now waits for a timer too: an animation
    // frame could come before it and run for nothing.
    if (due >= 0 && due < 0.004) {
      frameAsked = true;
      requestAnimationFrame(frame);
    } else {
      stats.sleeps++;
      if (due > 0) {
        sleptFor = due;
        // The frame runs from the timer itself, on the due moment (an animation frame
        // would come up to one later); a millisecond more leaves the game's timers, which
        // add up the frames' times, no rounding short of it.
        sleepTimer = setTimeout(() => {
          sleepTimer = 0;
          if (!frameAsked) frame(performance.now());
        }, due * 1000 + 1);
      }
    }
  }
  window.addEventListener("resize", wakeUp);
  document.addEventListener("visibilitychange", wakeUp);

  // ---- Input ----
  function devicePoint(e) {
    const rect = canvas.getBoundingClientRect(), dpr = window.devicePixelRatio || 1;
    return [(e.clientX - rect.left) * dpr, (e.clientY - rect.top) * dpr];
  }
  function pointer(phase) {
    return (e) => {
      if (!M) return;
      if (phase === 0) {
        startAudio();
        firstTap();
        guardBack();
        canvas.setPointerCapture(e.pointerId);
      }
      const [x, y] = devicePoint(e);
      M._luma_web_pointer(e.pointerType === "touch" ? 1 : 0, phase, e.pointerId, x, y);
      wakeUp();
    };
  }
  canvas.addEventListener("pointerdown", pointer(0));
  canvas.addEventListener("pointermove", pointer(1));
  canvas.addEventListener("pointerup", pointer(2));
  canvas.addEventListener("pointercancel", pointer(2));
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  // The pointer events are the input; the browser's own reaction to a press (moving the
  // focus away from the keyboard's field, mouse events made from touches) stays out.
  canvas.addEventListener("mousedown", (e) => e.preventDefault());
  canvas.addEventListener("touchstart", (e) => e.preventDefault(), {passive: false});

  // The hidden field: placed over the game's field, focused to raise the phone's keyboard.
  let typingOn = false, composing = false;
  function textInput(on, x, y, w, h) {
    typingOn = !!on;
    const dpr = window.devicePixelRatio || 1;
    if (on) {
      Object.assign(typing.style, {left: x / dpr + "px", top: y / dpr + "px", width: w / dpr + "px", height: h / dpr + "px"});
      typingBottom = (y + h) / dpr;
      typing.value = "";
      typing.focus({preventScroll: true});
    } else {
      typing.value = "";
      typing.blur();
    }
    keepFieldInView();
  }

  // While a name is typed, the phone's keyboard covers the foot of the screen: the page
  // slides up just enough that the field's row (the field and its button) shows above it.
  let typingBottom = 0;
  const FIELD_MARGIN = 12;  // CSS px between the field and the keyboard
  function keepFieldInView() {
    const vv = window.visualViewport;
    let shift = 0;
    if (typingOn && vv) shift = Math.max(0, typingBottom + FIELD_MARGIN - (vv.offsetTop + vv.height));
    stage.style.transform = shift > 0 ? `translateY(${-shift}px)` : "";
  }
  if (window.visualViewport) {
    window.visualViewport.addEventListener("resize", keepFieldInView);
    window.visualViewport.addEventListener("scroll", keepFieldInView);
  }
  function text(what, str) {
    const bytes = new TextEncoder().encode(str + "\0");
    const ptr = M._malloc(bytes.length);
    M.HEAPU8.set(bytes, ptr);
    const taken = M._luma_web_text(what, ptr);
    wakeUp();
    M._free(ptr);
    return taken;
  }
  typing.addEventListener("compositionstart", () => { composing = true; });
  typing.addEventListener("compositionupdate", (e) => text(1, e.data || ""));
  typing.addEventListener("compositionend", (e) => {
    composing = false;
    text(1, "");
    if (e.data) text(0, e.data);
    typing.value = "";
  });
  typing.addEventListener("input", (e) => {
    if (composing || e.isComposing) return;
    if (e.inputType === "insertText" || e.inputType === "insertReplacementText" || e.inputType === "insertFromPaste") {
      if (e.data) text(0, e.data);
      else if (typing.value) text(0, typing.value);
    }
    typing.value = "";
  });
  typing.addEventListener("keydown", (e) => {
    if (composing || e.isComposing) return;
    const key = {Backspace: 2, Enter: 3, Escape: 4}[e.key];
    if (key && text(key, "")) e.preventDefault();
  });
  typing.addEventListener("blur", () => {
    // The phone's own "hide keyboard" ends typing as Enter would.
    if (typingOn && M) text(3, "");
  });

  // ---- Sound: Web Audio, started by the first tap, quiet while the page is hidden ----
  let audio = null;
  const clips = new Map();  // file -> Promise<AudioBuffer>
  const voices = new Map();  // id -> {source, gain, buffer, startedAt, offset, loop, paused}
  // Until the first tap nothing can sound: what the game asks to play waits, without the
  // cost of an audio context or of decoding at start.
  const waiting = new Map();  // id -> [file, loop, volume]
  let soundsStarted = 0;  // for the browser tests: sound was really asked of Web Audio
  function soundState() {
    return {context: audio ? audio.state : "none", started: soundsStarted};
  }
  function startAudio() {
    if (!audio) {
      audio = new AudioContext();
      for (const [id, [file, loop, volume]] of waiting) playSound(0, id, file, loop, volume);
      waiting.clear();
    }
    if (audio.state === "suspended" && document.visibilityState === "visible") audio.resume();
  }
  function clip(file) {
    let p = clips.get(file);
    if (!p) {
      p = fetch(served(file))
        .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.status + " " + r.statusText))))
        .then((bytes) => audio.decodeAudioData(bytes));
      clips.set(file, p);
    }
    return p;
  }
  function stopVoice(v) {
    if (v.source) { v.source.onended = null; try { v.source.stop(); } catch (e) {} v.source = null; }
  }
  function startVoice(id, v) {
    const source = audio.createBufferSource();
    source.buffer = v.buffer;
    source.loop = v.loop;
    source.connect(v.gain);
    source.onended = () => { if (voices.get(id) === v && !v.loop) voices.delete(id); };
    v.startedAt = audio.currentTime - v.offset;
    source.start(0, v.offset % v.buffer.duration);
    v.source = source;
    soundsStarted++;
  }
  function playSound(op, id, file, loop, volume) {
    if (!audio) {
      if (op === 0 && loop) waiting.set(id, [file, loop, volume]);  // a short effect is past by then
      else waiting.delete(id);
      return;
    }
    const v = voices.get(id);
    if (op === 0) {
      if (v && v.paused) {  // play after pause continues where it stopped
        v.paused = false;
        startVoice(id, v);
        return;
      }
      if (v) { stopVoice(v); voices.delete(id); }
      clip(file).then((buffer) => {
        const gain = audio.createGain();
        gain.gain.value = volume;
        gain.connect(audio.destination);
        const nv = {buffer, gain, offset: 0, loop: !!loop, paused: false, source: null};
        voices.set(id, nv);
        startVoice(id, nv);
      }, () => console.warn("lumavila: cannot play " + file));
    } else if (v && op === 1) {
      if (!v.paused) { v.offset = audio.currentTime - v.startedAt; stopVoice(v); v.paused = true; }
    } else if (v) {
      stopVoice(v);
      voices.delete(id);
    }
  }

  // ---- Save files: a download out, the browser's file picker in ----
  function sendSaveFile(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], {type: "application/json"}));
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.style.display = "none";
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download keeps its own copy once it has begun.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  // One hidden field, made on first use. The game asks from its button's tap (the pointer
  // event itself), which is what lets the browser open the picker.
  let picker = null, pickLimit = 0;
  function pickSaveFile(maxBytes) {
    if (!picker) {
      picker = document.createElement("input");
      picker.type = "file";
      picker.style.display = "none";
      picker.addEventListener("change", chosenSaveFile);
      document.body.appendChild(picker);
    }
    pickLimit = maxBytes;
    picker.click();
  }
  async function chosenSaveFile() {
    const file = picker.files && picker.files[0];
    if (!file) return;
    let bytes;
    try {
      // No more than the game asked for: a file too large is refused without being read.
      bytes = new Uint8Array(await file.slice(0, pickLimit).arrayBuffer());
    } catch (e) {
      console.warn("lumavila: the chosen file cannot be read", e);
      bytes = new Uint8Array(0);  // an empty file: the game refuses it and says so
    }
    picker.value = "";  // the same file chosen again is a change again
    const ptr = M._malloc(Math.max(1, bytes.length));
    M.HEAPU8.set(bytes, ptr);
    M._luma_web_file_chosen(ptr, bytes.length);
    wakeUp();
    M._free(ptr);
  }

  // ---- Leaving the page: save, and be quiet ----
  // Hidden or closed, the game is sent to the background and saves by itself, quietly.
  function paused(yes) {
    if (M) {
      M._luma_web_paused(yes ? 1 : 0);
      wakeUp();
    }
  }
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") {
      paused(true);
      if (audio) audio.suspend();
    } else {
      paused(false);
      if (audio && audio.state === "suspended" && voices.size) audio.resume();
    }
  });
  window.addEventListener("pagehide", () => paused(true));

  // ---- The page's own texts, from the game's table (English and Portuguese) ----
  let textRows = null;
  function pageText(language, key) {
    try {
      if (!textRows) textRows = JSON.parse(new TextDecoder().decode(M.FS.readFile("/assets/Texts/Textos.json")));
      const column = language.toLowerCase().startsWith("pt") ? "_ptBR" : "_eng";
      return (textRows.find((r) => r._filter === key) || {})[column] || "";
    } catch (e) {
      console.warn("lumavila: no texts for the page", e);
      return "";
    }
  }

  // ---- Portrait: ask to turn the phone, or play letterboxed ----
  function portraitPrompt(language) {
    document.getElementById("turn-text").textContent = pageText(language, "GIRE_O_TELEFONE");
    document.getElementById("turn-play").textContent = pageText(language, "JOGAR_ASSIM");
    document.getElementById("turn-play").addEventListener("click", () => {
      document.body.classList.add("letterboxed");
      startAudio();  // the tap that chose to play is the first tap: the sound may start
    });
    document.getElementById("turn").classList.add("ready");
  }

  // ---- The start's progress, on the page's own title screen until the first frame ----
  function progress(percent) {
    const bar = document.getElementById("bar");
    if (!bar) return;
    bar.firstElementChild.style.width = percent + "%";
    bar.setAttribute("aria-valuenow", String(percent));
  }

  // ---- Back: the browser's history back closes what is open, then asks before leaving ----
  // One history entry of the page's own stands in front of the page: Back lands on the
  // one below it, the game closes its window on top or its menu, and the entry is put
  // back. With nothing to close, the page asks; "Leave" goes back for real. The entry is
  // put there from a tap (entries made without one are skipped by the browser's Back).
  let backGuard = false, backAsked = false;
  function guardBack() {
    if (backGuard || backAsked) return;
    history.pushState({lumavila: true}, "");
    backGuard = true;
  }
  window.addEventListener("popstate", () => {
    if (!backGuard || !M) return;
    backGuard = false;
    M._luma_web_back();
    wakeUp();
    afterNextFrame(() => {  // the game handles the Back in its next frame
      if (M._luma_web_back_left()) askToLeave();
      else guardBack();
    });
  });
  function askToLeave() {
    backAsked = true;
    const box = document.getElementById("leave");
    document.getElementById("leave-text").textContent = pageText(language, "SAIR_DO_JOGO");
    const leave = document.getElementById("leave-yes"), stay = document.getElementById("leave-no");
    leave.textContent = pageText(language, "SAIR");
    stay.textContent = pageText(language, "FICAR");
    leave.onclick = () => {
      box.hidden = true;
      paused(true);  // saved on the way out, as when the page is hidden
      history.back();
    };
    stay.onclick = () => {
      box.hidden = true;
      backAsked = false;
      guardBack();
    };
    box.hidden = false;
  }

  // ---- Offline copy and new versions ----
  // The service worker keeps the game's files only once the game is on screen, so that it
  // does not compete with the start for the network. A new version is fetched beside the
  // running game and used only when the player says so: the page saves, the new worker
  // takes over, the page starts again on it.
  let language = navigator.language || "en";
  function keepOffline() {
    if (!("serviceWorker" in navigator)) return;
    navigator.serviceWorker.register("sw.js").then((registration) => {
      const offer = () => {
        if (registration.waiting && navigator.serviceWorker.controller) offerRestart(registration.waiting);
      };
      offer();
      registration.addEventListener("updatefound", () => {
        const worker = registration.installing;
        if (worker) worker.addEventListener("statechange", () => { if (worker.state === "installed") offer(); });
      });
    }).catch((e) => console.warn("lumavila: no offline copy", e));
  }
  let restarting = false;
  function offerRestart(worker) {
    installShown = false;
    const button = notice("NOVA_VERSAO", "REINICIAR");
    button.onclick = async () => {
      if (restarting) return;
      restarting = true;
      paused(true);  // the game saves as when the page is hidden
      await Promise.race([savesCopied(), new Promise((resolve) => setTimeout(resolve, 5000))]);
      navigator.serviceWorker.addEventListener("controllerchange", () => location.reload());
      worker.postMessage("restart");
    };
  }
  // A line at the bottom of the page with one button (a new version, the install offer).
  function notice(textKey, buttonKey) {
    const box = document.getElementById("notice");
    document.getElementById("notice-text").textContent = pageText(language, textKey);
    const button = document.getElementById("notice-button");
    button.textContent = pageText(language, buttonKey);
    box.hidden = false;
    document.getElementById("notice-close").onclick = () => { box.hidden = true; };
    return button;
  }

  // ---- Install: where the browser offers it, a button says so ----
  let installOffer = null;
  window.addEventListener("beforeinstallprompt", (e) => {
    e.preventDefault();  // the page's own button, shown when the player can act on it
    installOffer = e;
    if (stats.firstFrameAt) offerInstall();
  });
  // Offered on the title, until the player's first tap on the game: it must not cover the
  // game's own buttons while playing.
  let installShown = false;
  function offerInstall() {
    if (!installOffer || restarting || stats.tapped) return;
    installShown = true;
    const button = notice("INSTALAR_TEXTO", "INSTALAR");
    button.onclick = () => {
      const offer = installOffer;
      installOffer = null;
      document.getElementById("notice").hidden = true;
      offer.prompt();
    };
  }
  window.addEventListener("appinstalled", () => { installOffer = null; });
  function firstTap() {
    if (stats.tapped) return;
    stats.tapped = true;
    if (installShown) {
      installShown = false;
      document.getElementById("notice").hidden = true;
    }
  }

  // ---- Start ----
  // The fonts download beside the game; the first frame's texts are measured in them, so
  // the game starts once they are loaded.
  function loadFont(file, weight) {
    const face = new FontFace(FONT, `url(${served(file)})`, {weight});
    return face.load().then((f) => document.fonts.add(f));
  }
  let fonts = null;
  function loadFonts() {
    fonts = Promise.all([loadFont("assets/Fonts/DejaVuSans.ttf", "normal"),
                         loadFont("assets/Fonts/DejaVuSans-Bold.ttf", "bold")]);
    fonts.catch(() => {});  // said when the start waits for them
  }
  // How long one task of the scene's load may run before the page takes its turn.
  const LOAD_SLICE_MS = 5;
  function nextTask() {
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    });
  }
  async function start() {
    const hooks = {
      log: (error, line) => (error ? console.error(line) : console.log(line)),
      openUrl: (url) => window.open(url, "_blank", "noopener"),
      saveCommitted, measure, textInput, audio: playSound,
      sendFile: sendSaveFile, pickFile: pickSaveFile,
      canFullscreen, isFullscreen, setFullscreen, savesKept,
    };
    const settings = {luma: hooks, print: (s) => console.log(s), printErr: (s) => console.warn(s)};
    loadFonts();
    progress(15);
    M = await createLumavila(settings);
    performance.mark("lumavila-module");
    progress(70);
    try {
      await readSaves();
    } catch (e) {
      console.error("lumavila: the saves could not be read from the browser's storage", e);
      showSaveProblem(language, e);
      return;
    }
    performance.mark("lumavila-saves");
    progress(85);
    await fonts;
    performance.mark("lumavila-fonts");
    if (M.ccall("luma_web_start", "number", ["string"], [language]) !== 0) return;
    // The engine, then the scene in steps, in tasks of their own: the page stays responsive
    // between them (a phone's slower CPU made the whole scene a fifth of a second).
    await nextTask();
    for (;;) {
      const began = performance.now();
      let left;
      do left = M._luma_web_load(); while (left === 1 && performance.now() - began < LOAD_SLICE_MS);
      if (left < 0) return;
      if (left === 0) break;
      await nextTask();
    }
    performance.mark("lumavila-started");
    progress(100);
    portraitPrompt(language);
    stats.running = true;
    wakeUp();
  }

  // For the browser tests and the curious: the game's state, and the runner's commands.
  window.lumavila = {
    stats,
    command: (line) => {
      const said = M.ccall("luma_web_command", "string", ["string"], [line]);
      wakeUp();
      return said;
    },
    ready: () => !!stats.firstFrameAt,
    dueBecause: () => M.ccall("luma_web_due_because", "string", [], []),
    // Runs n frames from now whether or not anything is due (the tests wait for frames).
    runFrames: (n) => {
      framesWanted = Math.max(framesWanted, n);
      wakeUp();
    },
    sound: soundState,
    module: () => M,
  };
  // Once the page's title screen is painted (the next frame, then its task), the downloads
  // begin: the wasm, the scene data and the fonts, side by side.
  requestAnimationFrame(() => setTimeout(() => {
    start().catch((e) => console.error("lumavila: the game could not start", e));
  }, 0));
})();
