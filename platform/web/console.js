// The page's console: an 80-by-25 text screen that the program writes to
// (console.cpp), and the keyboard it reads (keyboard.cpp), with the page's
// keys turned into the keys of a PC.
'use strict';

// A text screen as the BIOS keeps one: a cursor that moves on after each
// character, to the next row after the last column, and the text scrolling
// up from the last row. CR goes to the first column, LF a row down.
class Screen {
    constructor(columns = 80, rows = 25) {
        this.columns = columns;
        this.rows = rows;
        this.onChange = null;
        this.clear();
    }

    clear() {
        this.cells = Array.from({ length: this.rows }, () => new Array(this.columns).fill(' '));
        this.row = 0;
        this.column = 0;
        this._changed();
    }

    write(bytes) {
        for (const byte of bytes) {
            if (byte === 0x0d) {
                this.column = 0;
            } else if (byte === 0x0a) {
                this._down();
            } else {
                this.cells[this.row][this.column] = glyph(byte);
                if (++this.column === this.columns) {
                    this.column = 0;
                    this._down();
                }
            }
        }
        this._changed();
    }

    // The rows as text, trailing blanks left off.
    lines() {
        return this.cells.map((row) => row.join('').replace(/ +$/, ''));
    }

    _down() {
        if (this.row + 1 < this.rows) {
            ++this.row;
            return;
        }
        this.cells.shift();
        this.cells.push(new Array(this.columns).fill(' '));
    }

    _changed() {
        if (this.onChange) this.onChange(this);
    }
}

// The program prints ASCII; any other byte shows as a middle dot rather
// than as a glyph of a code page the page does not know.
function glyph(byte) {
    return byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : '\u00b7';
}

// A function, cursor or editing key: this plus its scan code (keyboard.cpp).
const kExtendedKey = 0x10000;

// The PC's scan codes of the keys that give no character.
const kScanCodes = Object.freeze({
    F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42, F9: 0x43, F10: 0x44,
    F11: 0x85, F12: 0x86,
    Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d,
    End: 0x4f, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
});

// Tab is left to the page, which moves the focus with it.
const kControlKeys = Object.freeze({ Enter: 13, Escape: 27, Backspace: 8 });

// The DOS key for a key the page saw (a KeyboardEvent's key and modifiers),
// or null for one a PC keyboard has not (Shift alone, an accented letter,
// Alt with a key).
function dosKey(event) {
    if (event.altKey || event.metaKey) return null;
    const key = event.key;
    if (key in kControlKeys) return kControlKeys[key];
    if (key in kScanCodes) return kExtendedKey + kScanCodes[key];
    if (key.length !== 1) return null;
    const code = key.charCodeAt(0);
    if (code >= 0x80) return null;
    // Ctrl with a letter gives its control code: Ctrl+C is 3.
    if (event.ctrlKey) return /[a-z]/i.test(key) ? (code & 0x1f) : null;
    return code;
}

// The keys typed and not yet read, and the program's wait for the next.
class Keys {
    constructor() {
        this.queue = [];
        this.waiting = null;
        this.ended = false;
    }

    push(key) {
        if (this.waiting) {
            const resolve = this.waiting;
            this.waiting = null;
            resolve(key);
        } else {
            this.queue.push(key);
        }
    }

    // No key will come any more: a wait then ends the program, as the end
    // of a redirected input does (the tests' keys; the page's never end).
    end() {
        this.ended = true;
        if (this.waiting) this.push(-1);
    }

    flush() {
        this.queue.length = 0;
    }

    next() {
        if (this.queue.length > 0) return Promise.resolve(this.queue.shift());
        if (this.ended) return Promise.resolve(-1);
        return new Promise((resolve) => {
            this.waiting = resolve;
        });
    }

    // Whether the program waits for a key now.
    get awaited() {
        return this.waiting !== null;
    }
}

if (typeof module === 'object' && module.exports) module.exports = { Screen, Keys, dosKey, kExtendedKey };
