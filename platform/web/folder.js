// The folder that the page's script holds: the files a run works with, as
// DOS sees them, and the handles open on them. The program's DOS services
// (services.cpp, file_ops.cpp) are its methods.
//
// A folder is in the page's memory: the file the user picked, or the
// entries of a folder the user opened (directory.js), whose bytes are read
// when a file is first opened. In a folder the user opened, every change
// goes on into it as the program makes it: a file written is written there
// whole when it is closed (the browser writes it beside and swaps it in),
// and a delete or a rename is done there before it counts here. What the
// browser refuses fails the service, and the folder here stays as the
// user's folder is.
//
// Every method answers with a number (web.h): 0, a DOS error code, or a
// device error; a method that gives a handle, a count or a position gives
// the negated answer on failure.
'use strict';

const Dos = Object.freeze({
    None: 0,
    InvalidFunction: 0x01,
    FileNotFound: 0x02,
    PathNotFound: 0x03,
    TooManyOpenFiles: 0x04,
    AccessDenied: 0x05,
    InvalidHandle: 0x06,
    InvalidAccessCode: 0x0c,
    SharingViolation: 0x20,
});

// A device error: this plus the device code that DOS hands to INT 24h.
const kDeviceError = 0x1000;
const Device = Object.freeze({ WriteFault: 0x0a, ReadFault: 0x0b, GeneralFailure: 0x0c });

const Attr = Object.freeze({
    ReadOnly: 0x01,
    Hidden: 0x02,
    System: 0x04,
    Volume: 0x08,
    Directory: 0x10,
    Archive: 0x20,
});

// DOS gives a file it opens the lowest free handle from 5 on; FILES=20.
const kFirstHandle = 5;
const kLastHandle = 19;

// An 8.3 name of the characters DOS allows in one, ASCII only.
const kNameChar = "[A-Z0-9!#$%&'()@^_`{}~-]";
const kDosName = new RegExp(`^${kNameChar}{1,8}(\\.${kNameChar}{1,3})?$`);

// The name as DOS writes it: ASCII letters in capitals; null when it is no
// DOS name (too long, a blank, a character DOS does not take).
function dosForm(name) {
    const upper = name.replace(/[a-z]/g, (c) => c.toUpperCase());
    return kDosName.test(upper) ? upper : null;
}

// What the browser's file system answers, as DOS would answer it.
const kRefusals = Object.freeze({
    NotFoundError: Dos.FileNotFound,
    // Another writer holds the file (an open writable, say).
    NoModificationAllowedError: Dos.SharingViolation,
    NotAllowedError: Dos.AccessDenied,
    InvalidModificationError: Dos.AccessDenied,
    TypeMismatchError: Dos.AccessDenied,
    NotReadableError: Dos.AccessDenied,
});

function refusal(error, otherwise) {
    return kRefusals[error && error.name] || kDeviceError + otherwise;
}

// DOS's packed time and date of a moment, in local time: hours, minutes and
// seconds / 2; years since 1980, month, day.
function dosTime(milliseconds) {
    const d = new Date(milliseconds);
    return (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1);
}

function dosDate(milliseconds) {
    const d = new Date(milliseconds);
    const years = Math.min(Math.max(d.getFullYear() - 1980, 0), 127);
    return (years << 9) | ((d.getMonth() + 1) << 5) | d.getDate();
}

function nameOf(bytes) {
    return String.fromCharCode.apply(null, bytes);
}

class Folder {
    // store: the user's folder that changes go on into (directory.js), or
    // null for a folder in memory alone.
    constructor(store = null) {
        this.store = store;
        this.entries = [];
        this.handles = new Map();
        this.found = null;
        this.nextId = 1;
    }

    // A file in memory, as picked or given by a test. Picked files carry
    // no DOS attributes: each is an ordinary file with its archive bit.
    add(name, bytes, { attributes = Attr.Archive, lastModified = Date.now() } = {}) {
        return this._entry({ name, kind: 'file', bytes: Uint8Array.from(bytes), attributes, lastModified });
    }

    addDirectory(name) {
        return this._entry({ name, kind: 'directory', bytes: new Uint8Array(0), attributes: Attr.Directory });
    }

    // A file of the user's folder, read when first opened: source gives its
    // File (a FileSystemFileHandle's getFile, or the File itself).
    addUnread(name, size, lastModified, source) {
        return this._entry({ name, kind: 'file', bytes: null, size, attributes: Attr.Archive, lastModified, source, stored: true });
    }

    _entry(fields) {
        const entry = Object.assign({ size: fields.bytes ? fields.bytes.length : 0, lastModified: Date.now(), stored: false }, fields);
        entry.id = this.nextId++;
        this.entries.push(entry);
        return entry;
    }

    // The one entry a DOS name stands for; null when none does, or when two
    // or more would (QBASIC.EXE beside qbasic.exe in a folder of the user's).
    entry(name) {
        const wanted = dosForm(name);
        if (wanted === null) return null;
        const matches = this.entries.filter((e) => dosForm(e.name) === wanted);
        return matches.length === 1 ? matches[0] : null;
    }

    // A file's bytes as they are now, for a download or a test.
    bytesOf(name) {
        const entry = this.entry(name);
        return entry && entry.bytes ? entry.bytes.slice(0, entry.size) : null;
    }

    names() {
        return this.entries.map((e) => e.name).sort();
    }

    // The name a service was given, or the DOS code that refuses it: only
    // names in this folder, no drive and no folder on the way.
    _name(bytes) {
        const name = nameOf(bytes);
        return /[\\/:]/.test(name) ? Dos.PathNotFound : name;
    }

    _handle() {
        for (let h = kFirstHandle; h <= kLastHandle; ++h) if (!this.handles.has(h)) return h;
        return -Dos.TooManyOpenFiles;
    }

    // Reads an entry of the user's folder that no one has opened yet.
    async _read(entry) {
        if (entry.bytes !== null) return Dos.None;
        try {
            const file = await entry.source();
            entry.bytes = new Uint8Array(await file.arrayBuffer());
            entry.size = entry.bytes.length;
            return Dos.None;
        } catch (error) {
            return refusal(error, Device.ReadFault);
        }
    }

    // AH=3Dh: an existing file, for reading (0), writing (1) or both (2).
    async open(nameBytes, mode) {
        const name = this._name(nameBytes);
        if (typeof name !== 'string') return -name;
        const access = mode & 7;
        if (access > 2) return -Dos.InvalidAccessCode;
        const entry = this.entry(name);
        if (entry === null) return -Dos.FileNotFound;
        if (entry.kind !== 'file') return -Dos.AccessDenied;
        if (access !== 0 && (entry.attributes & Attr.ReadOnly) !== 0) return -Dos.AccessDenied;
        const handle = this._handle();
        if (handle < 0) return handle;
        const read = await this._read(entry);
        if (read !== Dos.None) return -read;
        this.handles.set(handle, { entry, position: 0, access, written: false });
        return handle;
    }

    // AH=3Ch: a new file, or an existing one emptied; nothing reaches the
    // user's folder before the file is closed.
    create(nameBytes, attributes) {
        const name = this._name(nameBytes);
        if (typeof name !== 'string') return -name;
        let entry = this.entry(name);
        if (entry === null) {
            const upper = dosForm(name);
            if (upper === null) return -Dos.PathNotFound;
            // A name that two entries share is taken, though by neither alone.
            if (this.entries.some((e) => dosForm(e.name) === upper)) return -Dos.AccessDenied;
            entry = this._entry({ name: upper, kind: 'file', bytes: new Uint8Array(0), attributes: Attr.Archive });
        } else if (entry.kind !== 'file' || (entry.attributes & Attr.ReadOnly) !== 0) {
            return -Dos.AccessDenied;
        }
        const handle = this._handle();
        if (handle < 0) return handle;
        entry.bytes = new Uint8Array(0);
        entry.size = 0;
        entry.attributes = (attributes & (Attr.ReadOnly | Attr.Hidden | Attr.System)) | Attr.Archive;
        entry.lastModified = Date.now();
        this.handles.set(handle, { entry, position: 0, access: 2, written: true });
        return handle;
    }

    // AH=3Eh. A file written through the handle goes into the user's
    // folder now, whole; a refusal there is a write fault.
    async close(handle) {
        const open = this.handles.get(handle);
        if (!open) return Dos.InvalidHandle;
        this.handles.delete(handle);
        if (!open.written || this.store === null) return Dos.None;
        const entry = open.entry;
        try {
            await this.store.write(entry, entry.bytes.subarray(0, entry.size));
            entry.stored = true;
            return Dos.None;
        } catch (error) {
            return kDeviceError + Device.WriteFault;
        }
    }

    read(handle, into) {
        const open = this.handles.get(handle);
        if (!open) return -Dos.InvalidHandle;
        if (open.access === 1) return -Dos.AccessDenied;
        const entry = open.entry;
        const count = Math.max(0, Math.min(into.length, entry.size - open.position));
        into.set(entry.bytes.subarray(open.position, open.position + count));
        open.position += count;
        return count;
    }

    write(handle, data) {
        const open = this.handles.get(handle);
        if (!open) return -Dos.InvalidHandle;
        if (open.access === 0) return -Dos.AccessDenied;
        const entry = open.entry;
        const end = open.position + data.length;
        if (end > entry.bytes.length) {
            const grown = new Uint8Array(Math.max(end, entry.bytes.length * 2));
            grown.set(entry.bytes.subarray(0, entry.size));
            entry.bytes = grown;
        }
        // A write past the end fills the gap with zeros, as DOS does.
        if (open.position > entry.size) entry.bytes.fill(0, entry.size, open.position);
        entry.bytes.set(data, open.position);
        open.position = end;
        entry.size = Math.max(entry.size, end);
        // DOS cuts the file at the position on a write of no bytes.
        if (data.length === 0) entry.size = open.position;
        entry.lastModified = Date.now();
        open.written = true;
        return data.length;
    }

    // AH=42h: the new position, from the start (0), the position (1) or the end (2).
    seek(handle, origin, offset) {
        const open = this.handles.get(handle);
        if (!open) return -Dos.InvalidHandle;
        const base = [0, open.position, open.entry.size][origin];
        if (base === undefined) return -Dos.InvalidFunction;
        const position = base + offset;
        if (position < 0) return -Dos.InvalidFunction;
        open.position = position;
        return position;
    }

    // AX=4300h.
    attributes(nameBytes) {
        const name = this._name(nameBytes);
        if (typeof name !== 'string') return -name;
        const entry = this.entry(name);
        return entry === null ? -Dos.FileNotFound : entry.attributes;
    }

    // AX=4301h. The attributes are the folder's own: a folder of the user's
    // keeps none, so they last for the page's run alone.
    setAttributes(nameBytes, attributes) {
        const name = this._name(nameBytes);
        if (typeof name !== 'string') return name;
        const entry = this.entry(name);
        if (entry === null) return Dos.FileNotFound;
        if ((attributes & (Attr.Volume | Attr.Directory)) !== (entry.attributes & (Attr.Volume | Attr.Directory))) {
            return Dos.AccessDenied;
        }
        entry.attributes = attributes & 0xff;
        return Dos.None;
    }

    // AH=4Eh for a plain name (the program asks for no wildcards): found
    // when the entry's hidden, system and directory bits are among those
    // asked for.
    find(nameBytes, attributes) {
        const name = this._name(nameBytes);
        if (typeof name !== 'string') return name;
        const entry = this.entry(name);
        const special = Attr.Hidden | Attr.System | Attr.Directory;
        if (entry === null || (entry.attributes & special & ~attributes) !== 0) return Dos.FileNotFound;
        this.found = entry;
        return Dos.None;
    }

    foundField(field) {
        const e = this.found;
        return [e.attributes, e.size, dosTime(e.lastModified), dosDate(e.lastModified)][field];
    }

    foundName() {
        return dosForm(this.found.name);
    }

    // AX=5700h: the modification time in milliseconds; AX=5701h.
    stamp(handle) {
        const open = this.handles.get(handle);
        return open ? open.entry.lastModified : -Dos.InvalidHandle;
    }

    setStamp(handle, milliseconds) {
        const open = this.handles.get(handle);
        if (!open) return Dos.InvalidHandle;
        open.entry.lastModified = milliseconds;
        return Dos.None;
    }

    // AH=41h: a file, hidden and system ones too, but no read-only one.
    async remove(nameBytes) {
        const name = this._name(nameBytes);
        if (typeof name !== 'string') return name;
        const entry = this.entry(name);
        if (entry === null) return Dos.FileNotFound;
        if (entry.kind !== 'file' || (entry.attributes & Attr.ReadOnly) !== 0) return Dos.AccessDenied;
        if (entry.stored && this.store !== null) {
            try {
                await this.store.remove(entry);
            } catch (error) {
                return refusal(error, Device.GeneralFailure);
            }
        }
        this.entries.splice(this.entries.indexOf(entry), 1);
        return Dos.None;
    }

    // AH=56h: never onto a name that is taken.
    async rename(fromBytes, toBytes) {
        const from = this._name(fromBytes);
        if (typeof from !== 'string') return from;
        const to = this._name(toBytes);
        if (typeof to !== 'string') return to;
        const entry = this.entry(from);
        if (entry === null) return Dos.FileNotFound;
        const upper = dosForm(to);
        if (upper === null) return Dos.PathNotFound;
        if (this.entries.some((e) => dosForm(e.name) === upper)) return Dos.AccessDenied;
        if (entry.stored && this.store !== null) {
            try {
                await this.store.move(entry, upper);
            } catch (error) {
                return refusal(error, Device.GeneralFailure);
            }
        }
        entry.name = upper;
        return Dos.None;
    }
}

Folder.dosForm = dosForm;

if (typeof module === 'object' && module.exports) module.exports = { Folder, Attr, Dos };
