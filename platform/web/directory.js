// A folder of the user's, opened with the browser's directory picker (or a
// test's origin-private file system, which gives the same handles): what the
// page's folder (folder.js) lists of it, and the store that its changes go on
// into. Each change is one step of the browser's file system, done when it
// returns: a file is written whole through a writable, which the browser
// fills beside the file and swaps in at its close; a rename is a move, a
// delete a removeEntry.
'use strict';

class DirectoryStore {
    constructor(directory) {
        this.directory = directory;
    }

    // Where the browser has what a folder of the user's needs here.
    static supported() {
        return (
            typeof showDirectoryPicker === 'function' &&
            typeof FileSystemFileHandle === 'function' &&
            typeof FileSystemFileHandle.prototype.move === 'function'
        );
    }

    // The folder's entries that a DOS name can reach; their bytes are read
    // when the program first opens them.
    static async open(directory, FolderClass) {
        const folder = new FolderClass(new DirectoryStore(directory));
        for await (const [name, handle] of directory.entries()) {
            if (FolderClass.dosForm(name) === null) continue;
            if (handle.kind === 'directory') {
                folder.addDirectory(name).stored = true;
                continue;
            }
            const file = await handle.getFile();
            const entry = folder.addUnread(name, file.size, file.lastModified, () => handle.getFile());
            entry.handle = handle;
        }
        return folder;
    }

    async write(entry, bytes) {
        const handle = entry.handle || (await this.directory.getFileHandle(entry.name, { create: true }));
        const writable = await handle.createWritable();
        try {
            await writable.write(bytes);
            await writable.close();
        } catch (error) {
            // Nothing of it is swapped in.
            await writable.abort().catch(() => {});
            throw error;
        }
        entry.handle = handle;
    }

    async remove(entry) {
        await this.directory.removeEntry(entry.name);
    }

    async move(entry, name) {
        await entry.handle.move(name);
    }
}

if (typeof module === 'object' && module.exports) module.exports = { DirectoryStore };
