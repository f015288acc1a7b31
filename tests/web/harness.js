// What the node rows share: the page's one script loaded as a page loads it,
// the program's lines read from the sources by name, samples made by
// make_sample, and a user's folder of the browser's kind kept in memory.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const vm = require('vm');

const kSkip = 77;  // ctest's skip (SKIP_RETURN_CODE)

// The page's script, run as a browser runs a script: its classes and the
// program's module maker.
function loadPage(script) {
    if (!fs.existsSync(script)) {
        console.log(`skipped: no page at ${script} (emscripten is not installed here)`);
        process.exit(kSkip);
    }
    vm.runInThisContext(fs.readFileSync(script, 'utf8'), { filename: script });
    return vm.runInThisContext('({ Brennick, Folder, DirectoryStore, Screen, Keys, runBrennick, dosKey })');
}

function unescapeC(text) {
    return text.replace(/\\(.)/g, (_, c) => ({ n: '\n', t: '\t', '0': '\0' }[c] ?? c));
}

// Every fixed line of core/messages.h by its name (kComplete), the banner's
// lines as kBanner; the report's messages by their error number's name
// (PathFileAccessError) and its places (kPlaceRenameToBackup: "0007:0001").
function programText(root) {
    const text = {};
    const messages = fs.readFileSync(path.join(root, 'core/messages.h'), 'utf8');
    for (const m of messages.matchAll(/^constexpr char (k\w+)\[\] = "((?:[^"\\]|\\.)*)";/gm)) text[m[1]] = unescapeC(m[2]);
    const banner = messages.match(/kBanner\[\] = \{([\s\S]*?)\n\};/)[1];
    text.kBanner = [...banner.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => unescapeC(m[1]));
    const report = fs.readFileSync(path.join(root, 'patch/untrapped.cpp'), 'utf8');
    for (const m of report.matchAll(/\{ErrorNumber::(\w+), "([^"]*)"\}/g)) text[m[1]] = m[2];
    const places = fs.readFileSync(path.join(root, 'patch/untrapped.h'), 'utf8');
    for (const m of places.matchAll(/(kPlace\w+) = \{0x([0-9A-F]{4}), 0x([0-9A-F]{4})\}/g)) text[m[1]] = `${m[2]}:${m[3]}`;
    return text;
}

// The screen after a run that ended with the report of an untrapped error
// at a place, on the page's console (which is interactive).
function reportLines(text, message, place) {
    return ['', `${text[message]}${text.kReportModule}${text[place]}`, '', text.kReportPrompt];
}

// A stand-in QBASIC.EXE from make_sample, with its arguments.
function sample(makeSample, ...args) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'brennick-web-'));
    const file = path.join(dir, 'QBASIC.EXE');
    try {
        childProcess.execFileSync(makeSample, [file, ...args]);
        return new Uint8Array(fs.readFileSync(file));
    } finally {
        fs.rmSync(dir, { recursive: true, force: true });
    }
}

// The bytes the patch leaves at a 1-based position.
function patchedAt(bytes, position) {
    const patched = Uint8Array.from(bytes);
    patched.set([0x2a, 0x2e, 0x2a, 0x20, 0x00], position - 1);
    return patched;
}

function sameBytes(a, b) {
    return a !== null && b !== null && a.length === b.length && a.every((byte, i) => byte === b[i]);
}

// A user's folder as the browser hands one to the page (a
// FileSystemDirectoryHandle and its file handles), in memory. A file's
// writable fills a copy that its close swaps in, as Chromium's does. Every
// change is one step; after each, watch(files) is called with the folder's
// files (name -> bytes), and refuse(step, name) may throw instead of doing
// it (step: 'write', 'remove' or 'move').
class MemoryDirectory {
    constructor(files, { watch = () => {}, refuse = () => {} } = {}) {
        this.files = new Map(Object.entries(files));
        this.watch = watch;
        this.refuse = refuse;
        this.name = 'DOS';
        this.steps = [];
    }

    _step(step, name, change) {
        this.refuse(step, name);
        change();
        this.steps.push(`${step} ${name}`);
        this.watch(this.files);
    }

    _handle(name) {
        const directory = this;
        return {
            kind: 'file',
            name,
            async getFile() {
                if (!directory.files.has(this.name)) throw domError('NotFoundError');
                const bytes = directory.files.get(this.name);
                return { size: bytes.length, lastModified: 0, arrayBuffer: async () => Uint8Array.from(bytes).buffer };
            },
            async createWritable() {
                const handle = this;
                let parts = [];
                return {
                    async write(bytes) {
                        parts.push(Uint8Array.from(bytes));
                    },
                    async close() {
                        const whole = Buffer.concat(parts);
                        directory._step('write', handle.name, () => directory.files.set(handle.name, new Uint8Array(whole)));
                    },
                    async abort() {
                        parts = [];
                    },
                };
            },
            async move(to) {
                const from = this.name;
                directory._step('move', `${from} ${to}`, () => {
                    const bytes = directory.files.get(from);
                    directory.files.delete(from);
                    directory.files.set(to, bytes);
                });
                this.name = to;
            },
        };
    }

    async getFileHandle(name, { create = false } = {}) {
        if (!this.files.has(name) && !create) throw domError('NotFoundError');
        return this._handle(name);
    }

    async removeEntry(name) {
        if (!this.files.has(name)) throw domError('NotFoundError');
        this._step('remove', name, () => this.files.delete(name));
    }

    async *entries() {
        for (const name of [...this.files.keys()]) yield [name, this._handle(name)];
    }
}

function domError(name) {
    const error = new Error(name);
    error.name = name;
    return error;
}

module.exports = { kSkip, loadPage, programText, reportLines, sample, patchedAt, sameBytes, MemoryDirectory, domError };
