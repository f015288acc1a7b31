// The page: a file picked or dropped, or a folder opened, runs the program
// (run.js) on an 80-by-25 screen that has the keyboard; a run that patched
// offers the patched QBASIC.EXE and the original QBASIC.BAK.
'use strict';

function startPage(document) {
    const $ = (id) => document.getElementById(id);
    const screenView = $('screen');
    const textView = $('text');
    const cursorView = $('cursor');
    let current = null;  // the keys of the run in progress
    let links = [];

    function draw(screen) {
        textView.textContent = screen.lines().join('\n');
        cursorView.hidden = false;
        cursorView.style.left = `calc(0.5em + ${screen.column}ch)`;
        cursorView.style.top = `calc(0.5em + ${screen.row + 1} * 1.25em - 0.25em)`;
    }

    function say(id, text) {
        $(id).textContent = text;
    }

    function offer(folder) {
        for (const [id, name] of [['download-program', 'QBASIC.EXE'], ['download-backup', 'QBASIC.BAK']]) {
            const url = URL.createObjectURL(new Blob([folder.bytesOf(name)], { type: 'application/octet-stream' }));
            links.push(url);
            $(id).href = url;
        }
        $('downloads').hidden = false;
    }

    function forget() {
        for (const url of links) URL.revokeObjectURL(url);
        links = [];
        $('downloads').hidden = true;
        say('status', '');
    }

    // Asks before the page goes while the program works on the files.
    function onBeforeUnload(event) {
        event.preventDefault();
        event.returnValue = '';
    }

    async function run(folder, inFolder) {
        forget();
        const screen = new Screen();
        const keys = new Keys();
        screen.onChange = draw;
        draw(screen);
        current = keys;
        screenView.focus();
        const onHold = (held) => {
            if (held) window.addEventListener('beforeunload', onBeforeUnload);
            else window.removeEventListener('beforeunload', onBeforeUnload);
        };
        const outcome = await runBrennick(Brennick, { folder, screen, keys, onHold });
        onHold(false);
        if (current !== keys) return outcome;  // another run has begun since
        current = null;
        cursorView.hidden = true;
        if (outcome.patched) {
            say('status', inFolder
                ? 'The folder now holds the patched QBASIC.EXE and the original as QBASIC.BAK. Copies of both:'
                : 'The run patched the file. Save both, and keep QBASIC.BAK: it is the original.');
            offer(folder);
        } else {
            say('status', 'The run has ended.');
        }
        return outcome;
    }

    function size(bytes) {
        return `${bytes.toLocaleString('en')} byte${bytes === 1 ? '' : 's'}`;
    }

    // A picked or dropped file: the folder holds it alone, under its name.
    async function startFile(file) {
        say('picked', `Picked ${file.name}, ${size(file.size)}. It stays on this machine: nothing is uploaded.`);
        const folder = new Folder();
        folder.add(file.name, new Uint8Array(await file.arrayBuffer()), { lastModified: file.lastModified });
        return run(folder, false);
    }

    // A folder of the user's: what the run changes goes back into it.
    async function startFolder(directory) {
        const folder = await DirectoryStore.open(directory, Folder);
        const program = folder.entry('QBASIC.EXE');
        const held = program ? `its QBASIC.EXE ${size(program.size)}` : 'no QBASIC.EXE in it';
        say('picked', `Opened the folder ${directory.name || '(unnamed)'}, ${held}. Nothing is uploaded; the ` +
            'result is written into the folder.');
        return run(folder, true);
    }

    $('file').addEventListener('change', (event) => {
        const file = event.target.files[0];
        if (file) startFile(file);
    });

    if (DirectoryStore.supported()) {
        $('folder').hidden = false;
        $('folder').addEventListener('click', async () => {
            let directory;
            try {
                directory = await showDirectoryPicker({ mode: 'readwrite' });
            } catch (error) {
                return;  // the user cancelled the picker
            }
            startFolder(directory);
        });
    }

    screenView.addEventListener('dragover', (event) => {
        event.preventDefault();
        screenView.classList.add('dropping');
    });
    screenView.addEventListener('dragleave', () => screenView.classList.remove('dropping'));
    screenView.addEventListener('drop', (event) => {
        event.preventDefault();
        screenView.classList.remove('dropping');
        const file = event.dataTransfer.files[0];
        if (file) startFile(file);
    });

    screenView.addEventListener('keydown', (event) => {
        if (current === null) return;
        const key = dosKey(event);
        if (key === null) return;
        event.preventDefault();
        current.push(key);
    });

    // Whether the program waits for a key now (a key typed before it does,
    // just after a report's short pause, is emptied from the keyboard).
    const waitingForKey = () => current !== null && current.awaited;

    return { startFile, startFolder, waitingForKey };
}

if (typeof document === 'object' && document.getElementById('screen')) {
    window.brennickPage = startPage(document);
}
