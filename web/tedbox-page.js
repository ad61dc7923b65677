// The page's side of tedbox: the canvas, keys, sound, game pads and files.
// The machine (tedbox.js) calls the Module.tedbox* functions below from its
// host; events go to it through a queue it polls at each frame end and while
// a front end waits.
"use strict";
(() => {
    const EVENT_KEY_DOWN = 1, EVENT_KEY_UP = 2, EVENT_DROP = 3, EVENT_CTRL_BREAK = 4, EVENT_PAUSE = 5,
        EVENT_KEY_REPEAT = 6;
    // PAL pixels are slightly wider than tall (as on the desktop): 1.04.
    const PIXEL_ASPECT = 1.04;
    // The front ends' 640 x 400 text screen takes the 320 x 207 frame's shape.
    const TEXT_ASPECT = 320 * PIXEL_ASPECT / 207;
    const FILES_DIR = "/files";

    const canvas = document.getElementById("screen");
    const display = document.getElementById("display");
    const ctx = canvas.getContext("2d", { alpha: false });
    const screenText = document.getElementById("screen-text");
    const messageBox = document.getElementById("message");
    const messages = document.getElementById("messages");
    const events = [];
    const drops = [];
    const held = new Set();
    let image = null;
    let shownAspect = 0;
    let messageTimer = 0;

    // --- Picture ---
    function layout(aspect) {
        const w = display.clientWidth, h = display.clientHeight;
        let cw = w, ch = Math.round(w / aspect);
        if (ch > h) { ch = h; cw = Math.round(h * aspect); }
        canvas.style.width = cw + "px";
        canvas.style.height = ch + "px";
        shownAspect = aspect;
    }
    window.addEventListener("resize", () => { shownAspect = 0; });
    const frameTimes = [];
    function frame(pixels, w, h, text) {
        if (canvas.width !== w || canvas.height !== h || !image) {
            canvas.width = w;
            canvas.height = h;
            image = ctx.createImageData(w, h);
        }
        image.data.set(pixels);
        ctx.putImageData(image, 0, 0);
        const aspect = text ? TEXT_ASPECT : w * PIXEL_ASPECT / h;
        if (aspect !== shownAspect) layout(aspect);
        // The rate counts the machine's frames, not the text screen's redraws.
        if (text) {
            frameTimes.length = 0;
            return;
        }
        frameTimes.push(performance.now());
        if (frameTimes.length > 1000) frameTimes.splice(0, frameTimes.length - 1000);
        tedbox.frames++;
    }
    // Frames a second over the last `seconds`, by the frames shown.
    function frameRate(seconds) {
        const now = performance.now();
        let first = frameTimes.length - 1;
        while (first > 0 && now - frameTimes[first - 1] <= seconds * 1000) --first;
        const n = frameTimes.length - 1 - first;
        if (n < 2) return 0;
        return n * 1000 / (frameTimes[frameTimes.length - 1] - frameTimes[first]);
    }

    // --- Keys: by KeyboardEvent.code, the physical key ---
    function keyEvent(e, down) {
        // Form fields keep their keys; everywhere else they are the machine's.
        if (e.target && /^(INPUT|TEXTAREA|SELECT)$/.test(e.target.tagName)) return;
        if (e.metaKey) return;  // the system's own shortcuts
        startSound();
        if (e.code === "Pause") {
            if (down && !e.repeat) events.push((e.ctrlKey ? EVENT_CTRL_BREAK : EVENT_PAUSE) << 24);
            e.preventDefault();
            return;
        }
        const usage = TEDBOX_USB_USAGES[e.code];
        if (usage === undefined) return;
        e.preventDefault();
        // F8 without Shift: full screen needs the key press itself.
        if (down && !e.repeat && e.code === "F8" && !e.shiftKey) toggleFullScreen();
        if (down && e.repeat) {
            events.push(EVENT_KEY_REPEAT << 24 | usage);
            return;
        }
        if (down === held.has(usage)) return;
        if (down) held.add(usage); else held.delete(usage);
        events.push((down ? EVENT_KEY_DOWN : EVENT_KEY_UP) << 24 | usage);
    }
    window.addEventListener("keydown", (e) => keyEvent(e, true));
    window.addEventListener("keyup", (e) => keyEvent(e, false));
    // Keys held when the page loses the keyboard are let go.
    window.addEventListener("blur", () => {
        for (const usage of held) events.push(EVENT_KEY_UP << 24 | usage);
        held.clear();
    });
    // The mouse, as on the desktop: the left button opens the file manager,
    // the right one asks whether to quit, and in the front ends the buttons
    // act on the text cell under the pointer. A click that gives the picture
    // the keyboard is only that. A short click is kept until it is read.
    let mouseHeld = 0, mouseLatched = 0, pointerX = 0, pointerY = 0;
    const buttonBit = (e) => (e.button === 0 ? 1 : e.button === 2 ? 2 : 0);
    canvas.addEventListener("mousedown", (e) => {
        startSound();
        if (document.activeElement !== canvas) {
            canvas.focus();
            return;
        }
        mouseHeld |= buttonBit(e);
        mouseLatched |= buttonBit(e);
    });
    window.addEventListener("mouseup", (e) => { mouseHeld &= ~buttonBit(e); });
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    canvas.addEventListener("mousemove", (e) => {
        const r = canvas.getBoundingClientRect();
        pointerX = Math.min(0.9999, Math.max(0, (e.clientX - r.left) / r.width));
        pointerY = Math.min(0.9999, Math.max(0, (e.clientY - r.top) / r.height));
    });
    function mouseButtons() {
        const b = mouseHeld | mouseLatched;
        mouseLatched = 0;
        return b;
    }
    const mouseCell = (rows) => Math.floor(pointerY * rows) << 8 | Math.floor(pointerX * 80);

    function toggleFullScreen() {
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else if (display.requestFullscreen) display.requestFullscreen().catch(() => {});
        shownAspect = 0;
    }
    document.getElementById("fullscreen").addEventListener("click", () => { toggleFullScreen(); canvas.focus(); });
    document.addEventListener("fullscreenchange", () => { shownAspect = 0; });

    // --- Sound: an AudioWorklet fed with the machine's samples ---
    let audio = null, soundNode = null;
    try {
        audio = new AudioContext({ latencyHint: "interactive" });
        audio.audioWorklet.addModule("audio-worklet.js").then(() => {
            soundNode = new AudioWorkletNode(audio, "tedbox-sound", { outputChannelCount: [1] });
            soundNode.connect(audio.destination);
        }).catch((err) => console.warn("tedbox: no sound:", err));
    } catch (err) {
        console.warn("tedbox: no sound:", err);
        audio = null;
    }
    const soundButton = document.getElementById("sound");
    function startSound() {
        if (audio && audio.state !== "running") audio.resume().catch(() => {});
    }
    function showSoundState() {
        soundButton.textContent = !audio ? "No sound" : audio.state === "running" ? "Sound off" : "Sound on";
    }
    if (audio) audio.addEventListener("statechange", showSoundState);
    showSoundState();
    soundButton.addEventListener("click", () => {
        if (!audio) return;
        if (audio.state === "running") audio.suspend(); else audio.resume();
        canvas.focus();
    });
    function playSamples(samples) {
        if (!soundNode || audio.state !== "running") return;
        tedbox.samplesPlayed += samples.length;
        const block = new Float32Array(samples.length);
        for (let i = 0; i < samples.length; ++i) block[i] = samples[i] / 32768;
        soundNode.port.postMessage(block, [block.buffer]);
    }

    // --- Game pads: the first one is the PC game port's sticks and buttons ---
    function gamepad(axes) {
        const pads = navigator.getGamepads ? navigator.getGamepads() : [];
        const pad = Array.from(pads).find((p) => p && p.connected);
        if (!pad) return -1;
        for (let i = 0; i < 4; ++i) {
            const v = pad.axes[i] || 0;
            axes[i] = Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
        }
        let buttons = 0;
        for (let i = 0; i < 4; ++i) if (pad.buttons[i] && pad.buttons[i].pressed) buttons |= 1 << i;
        return buttons;
    }

    // --- Files: an in-memory file system that the PC-file drive serves ---
    function safeName(name) {
        const base = name.replace(/^.*[\\/]/, "").replace(/[^A-Za-z0-9._ -]/g, "_");
        return base || "FILE";
    }
    function addFile(name, data, start) {
        const path = FILES_DIR + "/" + safeName(name);
        Module.FS.writeFile(path, data);
        if (start) {
            drops.push(path);
            events.push(EVENT_DROP << 24);
        }
        listFiles();
        return path;
    }
    async function openFiles(files) {
        for (const f of files) addFile(f.name, new Uint8Array(await f.arrayBuffer()), true);
        canvas.focus();
    }
    document.getElementById("open").addEventListener("change", (e) => {
        openFiles(Array.from(e.target.files));
        e.target.value = "";
    });
    document.addEventListener("dragover", (e) => { e.preventDefault(); display.classList.add("dragging"); });
    document.addEventListener("dragleave", () => display.classList.remove("dragging"));
    document.addEventListener("drop", (e) => {
        e.preventDefault();
        display.classList.remove("dragging");
        if (e.dataTransfer && e.dataTransfer.files.length) openFiles(Array.from(e.dataTransfer.files));
    });
    let listed = "";
    function listFiles() {
        if (!Module.FS) return;
        let names;
        try {
            names = Module.FS.readdir(FILES_DIR).filter((n) => n !== "." && n !== "..").sort();
        } catch (err) {
            return;
        }
        const sizes = names.map((n) => n + ":" + Module.FS.stat(FILES_DIR + "/" + n).size + ":" +
            Module.FS.stat(FILES_DIR + "/" + n).mtime.getTime());
        const key = sizes.join("/");
        if (key === listed) return;
        listed = key;
        const list = document.getElementById("files");
        list.replaceChildren();
        for (const n of names) {
            const li = document.createElement("li");
            const a = document.createElement("a");
            a.href = "#";
            a.textContent = n;
            a.addEventListener("click", (e) => {
                e.preventDefault();
                const data = Module.FS.readFile(FILES_DIR + "/" + n);
                const url = URL.createObjectURL(new Blob([data], { type: "application/octet-stream" }));
                const link = document.createElement("a");
                link.href = url;
                link.download = n;
                link.click();
                setTimeout(() => URL.revokeObjectURL(url), 1000);
            });
            li.append(a, " (" + Module.FS.stat(FILES_DIR + "/" + n).size + " bytes)");
            list.append(li);
        }
    }
    setInterval(listFiles, 1000);
    // Saved files stay only as long as the page: ask before leaving it.
    window.addEventListener("beforeunload", (e) => {
        if (listed !== "" && !tedbox.selfTest) { e.preventDefault(); e.returnValue = ""; }
    });

    // --- Status from the machine ---
    function message(text) {
        messageBox.textContent = text;
        messages.textContent += text + "\n";
        clearTimeout(messageTimer);
        messageTimer = setTimeout(() => { messageBox.textContent = ""; }, 4000);
    }
    function status(screen, frames, leds, warp, paused) {
        if (screen) screenText.textContent = screen;
        screenText.dataset.frames = frames;
        const flags = [];
        if (leds & 1) flags.push("PLAY");
        if (leds & 2) flags.push("RECORD");
        if (leds & 4) flags.push("SHIFT LOCK");
        if (warp) flags.push("WARP");
        if (paused) flags.push("PAUSED");
        document.getElementById("leds").textContent = flags.join("  ");
        const rate = frameRate(2);
        document.getElementById("rate").textContent = rate ? rate.toFixed(1) + " frames/s" : "";
    }

    const tedbox = {
        frames: 0, samplesPlayed: 0, events, addFile, frameRate, selfTest: false,
        soundRate: () => (audio && audio.state === "running" && soundNode ? audio.sampleRate : 0),
    };
    window.tedbox = tedbox;
    window.Module = {
        print: (t) => console.log(t),
        printErr: (t) => console.warn(t),
        tedboxPollEvent: () => (events.length ? events.shift() : -1),
        tedboxTakeDrop: () => (drops.length ? drops.shift() : null),
        tedboxFrame: frame,
        tedboxAudio: playSamples,
        tedboxAudioRate: () => (audio ? audio.sampleRate : 0),
        tedboxStatus: status,
        tedboxMessage: message,
        tedboxGamepad: gamepad,
        tedboxMouseButtons: mouseButtons,
        tedboxMouseCell: mouseCell,
        tedboxStopped: () => message("tedbox has stopped. Reload the page to start it again."),
        onRuntimeInitialized: () => { canvas.focus(); listFiles(); },
    };
    canvas.focus();
    if (new URLSearchParams(location.search).has("selftest")) {
        tedbox.selfTest = true;
        const script = document.createElement("script");
        script.src = "selftest.js";
        document.body.append(script);
    }
})();
