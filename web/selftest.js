// The page's self-test, loaded only with ?selftest in the address (the
// browser test uses it): waits for the machine to boot, types a line with
// key events as a keyboard sends them, opens a program as the Open button
// does, measures the frame rate, and posts what it saw to /report on the
// server that served the page.
"use strict";
(async () => {
    const params = new URLSearchParams(location.search);
    const report = {};
    const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
    const text = () => document.getElementById("screen-text").textContent;
    async function waitFor(test, ms) {
        const end = performance.now() + ms;
        while (performance.now() < end) {
            if (test()) return true;
            await sleep(100);
        }
        return false;
    }
    const canvas = document.getElementById("screen");
    const key = (code, down) =>
        canvas.dispatchEvent(new KeyboardEvent(down ? "keydown" : "keyup", { code, bubbles: true }));
    async function press(code, shift) {
        if (shift) key("ShiftLeft", true);
        key(code, true);
        await sleep(60);
        key(code, false);
        if (shift) key("ShiftLeft", false);
        await sleep(60);
    }
    // The keys by their place on the keyboard: '"' is Shift+2 there.
    const keyOf = { " ": "Space", "+": "NumpadAdd", "*": "NumpadMultiply", "\n": "Enter", ",": "Comma" };
    async function type(s) {
        for (const c of s) {
            if (c === '"') await press("Digit2", true);
            else await press(keyOf[c] || (/[0-9]/.test(c) ? "Digit" + c : "Key" + c));
        }
    }
    const files = () => Module.FS.readdir("/files").filter((n) => n !== "." && n !== "..");
    // ?selftest&press=F9,... only presses those keys (Click: the left mouse
    // button) once booted, for screenshots of the page.
    if (params.get("press")) {
        await waitFor(() => /^READY\.\s*$/m.test(text()), 30000);
        for (const code of params.get("press").split(",")) {
            if (code === "Click") {
                // The left button on the picture, which has the keyboard.
                canvas.focus();
                canvas.dispatchEvent(new MouseEvent("mousedown", { button: 0, bubbles: true }));
                await sleep(60);
                canvas.dispatchEvent(new MouseEvent("mouseup", { button: 0, bubbles: true }));
                await sleep(60);
            } else {
                await press(code);
            }
        }
        return;
    }
    const shownFrames = () => Number(document.getElementById("screen-text").dataset.frames || 0);
    try {
        report.ready = await waitFor(() => /^READY\.\s*$/m.test(text()), 30000);
        if (params.has("bench")) {
            // Frames a second with the warp on (F6): the emulation unthrottled.
            await press("F6");
            await sleep(1000);
            const f0 = shownFrames(), t0 = performance.now();
            await sleep(5000);
            report.unthrottled_frames_per_second = (shownFrames() - f0) * 1000 / (performance.now() - t0);
            throw "bench only";
        }
        await type("PRINT 2+3*4\n");
        report.printed = await waitFor(() => text().split("\n").some((l) => l.trim() === "14"), 10000);
        report.screen_after_print = text();
        // A program saved to drive 8 lands in the page's file system.
        await type("10 PRINT 7\nSAVE\"WEBSAVE\",8\n");
        report.saved = await waitFor(() => files().some((n) => /^websave/i.test(n)), 10000);
        report.screen_after_save = text();
        report.files_after_save = files().map((n) =>
            [n, Array.from(Module.FS.readFile("/files/" + n), (b) => b.toString(16).padStart(2, "0")).join("")]);
        const prg = params.get("prg");
        if (prg) {
            const data = new Uint8Array(await (await fetch(prg)).arrayBuffer());
            tedbox.addFile(prg.replace(/^.*\//, ""), data, true);
            report.program_ran = await waitFor(() => text().includes(params.get("expect")), 20000);
            report.screen_after_program = text();
        }
        // The rate over ten seconds of frames, after a second to settle, and
        // the samples handed to the sound output meanwhile.
        await sleep(1000);
        const samples0 = tedbox.samplesPlayed, t0 = performance.now();
        await sleep(10000);
        report.frames_per_second = tedbox.frameRate(10);
        report.sound_rate = tedbox.soundRate();
        report.samples_per_second = (tedbox.samplesPlayed - samples0) * 1000 / (performance.now() - t0);
        report.messages = document.getElementById("messages").textContent;
    } catch (err) {
        report.error = String(err && err.stack || err);
    }
    await fetch("/report", { method: "POST", body: JSON.stringify(report) });
})();
