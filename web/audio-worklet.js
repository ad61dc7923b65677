// The machine's sound in the page: samples come from the emulation through
// the port in blocks; the worklet plays them from a queue kept between
// about 40 and 90 ms. When the queue runs dry the last level fades out
// instead of dropping to zero at once (no click); a queue that has grown
// too long loses its oldest samples, so the latency stays below 100 ms.
"use strict";
class TedboxSound extends AudioWorkletProcessor {
    constructor() {
        super();
        this.blocks = [];
        this.offset = 0;
        this.queued = 0;
        this.last = 0;
        this.started = false;
        this.target = Math.round(sampleRate * 0.04);
        this.limit = Math.round(sampleRate * 0.09);
        this.port.onmessage = (e) => {
            this.blocks.push(e.data);
            this.queued += e.data.length;
            while (this.queued > this.limit && this.blocks.length > 1) {
                const drop = this.blocks.shift();
                this.queued -= drop.length - this.offset;
                this.offset = 0;
            }
        };
    }
    process(inputs, outputs) {
        const out = outputs[0][0];
        // Start (and start again after running dry) once the queue holds the
        // target: small gaps in delivery are then absorbed.
        if (!this.started && this.queued >= this.target) this.started = true;
        for (let i = 0; i < out.length; ++i) {
            if (this.started && this.queued > 0) {
                const b = this.blocks[0];
                this.last = b[this.offset++];
                --this.queued;
                if (this.offset >= b.length) {
                    this.blocks.shift();
                    this.offset = 0;
                }
            } else {
                this.started = false;
                this.last *= 0.995;
            }
            out[i] = this.last;
        }
        for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
        return true;
    }
}
registerProcessor("tedbox-sound", TedboxSound);
