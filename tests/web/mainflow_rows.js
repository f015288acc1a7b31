// The main flow's rows over the page's folder, under node: the page's own
// script (the program as WebAssembly and the page's folder, screen and
// keys), a folder of files or a user's folder of the browser's kind, keys
// typed, and the screen and the files the run left.
//
//   node mainflow_rows.js --page WEB/brennick.js --root SOURCES --sample MAKE_SAMPLE [ROW...]
//
// Without a row every row runs. Exit code 77 (a skip) when there is no page.
'use strict';

const { kSkip, loadPage, programText, reportLines, sample, patchedAt, sameBytes, MemoryDirectory, domError } =
    require('./harness.js');

const args = process.argv.slice(2);
const option = (name) => args[args.indexOf(name) + 1];
const wanted = args.filter((a, i) => !a.startsWith('--') && !(i > 0 && args[i - 1].startsWith('--')));

const page = loadPage(option('--page'));
const t = programText(option('--root'));
const makeSample = option('--sample');

const kAt = 100000;  // where the samples hold "*.TXT"
const program = sample(makeSample, '--at', String(kAt));
const patched = patchedAt(program, kAt);
const withoutText = sample(makeSample, '--none');
const stale = new TextEncoder().encode('an earlier run left this QBASIC.BAK');
const leftover = new TextEncoder().encode('part of a copy that an earlier run left');

const ReadOnly = 0x01, Hidden = 0x02, Archive = 0x20;
const kEnter = 13, kEsc = 27, kSpace = 32, kF1 = 0x10000 + 0x3b;

const banner = t.kBanner;
const endOf = (line) => [line, '', '', t.kFinalPrompt];

// Each row: the folder's files (name: bytes, or [bytes, attributes], or
// 'folder' for a directory), or a user's folder of them (directory: true),
// with a step the browser refuses; the keys typed; the screen expected; the
// files expected afterwards (name: bytes, or [bytes, attributes]), and
// whether the page is to offer the downloads.
const kRows = {
    ENTER: {
        files: { 'QBASIC.EXE': program },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kComplete)],
        after: { 'QBASIC.EXE': patched, 'QBASIC.BAK': program },
        patched: true,
    },
    ABORT_ESC: {
        files: { 'QBASIC.EXE': program },
        // The Enter after the Esc is never read: an abort has no final wait.
        keys: [kEsc, kEnter],
        unread: 1,
        screen: [...banner, t.kAborted],
        after: { 'QBASIC.EXE': program },
    },
    ABORT_LETTER: {
        files: { 'QBASIC.EXE': program },
        keys: ['n'.charCodeAt(0), kEnter],
        unread: 1,
        screen: [...banner, t.kAborted],
        after: { 'QBASIC.EXE': program },
    },
    ABORT_FUNCTION_KEY: {
        files: { 'QBASIC.EXE': program },
        keys: [kF1, kEnter],
        unread: 1,
        screen: [...banner, t.kAborted],
        after: { 'QBASIC.EXE': program },
    },
    NO_PROGRAM: {
        files: { 'EDIT.COM': program },
        keys: [kSpace],
        screen: endOf(t.kNoProgram),
        after: { 'EDIT.COM': program },
    },
    SMALL_LETTERS: {
        files: { 'qbasic.exe': program },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kComplete)],
        after: { 'QBASIC.EXE': patched, 'QBASIC.BAK': program },
        patched: true,
    },
    TEXT_ABSENT: {
        files: { 'QBASIC.EXE': withoutText },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kNotFound)],
        after: { 'QBASIC.EXE': withoutText },
    },
    // Both keep the protection: the new QBASIC.EXE is given it.
    READ_ONLY_ORIGINAL: {
        files: { 'QBASIC.EXE': [program, ReadOnly | Archive] },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kComplete)],
        after: { 'QBASIC.EXE': [patched, ReadOnly | Archive], 'QBASIC.BAK': [program, ReadOnly | Archive] },
        patched: true,
    },
    // The working copy's name is the program's own: a protected leftover is
    // overwritten.
    LEFTOVER_WORKING_COPY: {
        files: { 'QBASIC.EXE': program, 'QBASIC.$$$': [leftover, ReadOnly | Hidden | Archive] },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kComplete)],
        after: { 'QBASIC.EXE': patched, 'QBASIC.BAK': program },
        patched: true,
    },
    LEFTOVER_FOLDER: {
        files: { 'QBASIC.EXE': program, 'QBASIC.$$$': 'folder' },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kInTheWay)],
        after: { 'QBASIC.EXE': program, 'QBASIC.$$$': 'folder' },
    },
    STALE_BACKUP: {
        files: { 'QBASIC.EXE': program, 'QBASIC.BAK': stale },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kComplete)],
        after: { 'QBASIC.EXE': patched, 'QBASIC.BAK': program },
        patched: true,
    },
    // DOS deletes no read-only file, and its delete finds no hidden one:
    // the run stops at the stale backup, the original untouched.
    STALE_BACKUP_READ_ONLY: {
        files: { 'QBASIC.EXE': program, 'QBASIC.BAK': [stale, ReadOnly | Archive] },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...reportLines(t, 'PathFileAccessError', 'kPlaceDeleteStaleBackup')],
        after: { 'QBASIC.EXE': program, 'QBASIC.BAK': [stale, ReadOnly | Archive] },
    },
    STALE_BACKUP_HIDDEN: {
        files: { 'QBASIC.EXE': program, 'QBASIC.BAK': [stale, Hidden | Archive] },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...reportLines(t, 'FileNotFound', 'kPlaceDeleteStaleBackup')],
        after: { 'QBASIC.EXE': program, 'QBASIC.BAK': [stale, Hidden | Archive] },
    },
    // A user's folder: each step is done there, in the program's order.
    FOLDER_ENTER: {
        directory: true,
        files: { 'QBASIC.EXE': program, 'QBASIC.BAK': stale },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kComplete)],
        after: { 'QBASIC.EXE': patched, 'QBASIC.BAK': program },
        steps: ['write QBASIC.$$$', 'write QBASIC.$$$', 'remove QBASIC.BAK', 'move QBASIC.EXE QBASIC.BAK',
            'move QBASIC.$$$ QBASIC.EXE'],
        patched: true,
    },
    FOLDER_TEXT_ABSENT: {
        directory: true,
        files: { 'QBASIC.EXE': withoutText },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kNotFound)],
        after: { 'QBASIC.EXE': withoutText },
        steps: ['write QBASIC.$$$', 'remove QBASIC.$$$'],
    },
    // Another writer holds QBASIC.EXE: it cannot move, and the copy goes.
    FOLDER_MOVE_REFUSED: {
        directory: true,
        files: { 'QBASIC.EXE': program },
        refuse: { step: 'move', name: 'QBASIC.EXE QBASIC.BAK', error: 'NoModificationAllowedError' },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...reportLines(t, 'PermissionDenied', 'kPlaceRenameToBackup')],
        after: { 'QBASIC.EXE': program },
    },
    // The patched copy cannot take the name: the original gets its name
    // back, and the copy stays for the user to see.
    FOLDER_SWAP_REFUSED: {
        directory: true,
        files: { 'QBASIC.EXE': program },
        refuse: { step: 'move', name: 'QBASIC.$$$ QBASIC.EXE', error: 'NotAllowedError' },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...reportLines(t, 'PermissionDenied', 'kPlaceSwapIn')],
        after: { 'QBASIC.EXE': program, 'QBASIC.$$$': patched },
    },
    // The browser will not write the copy (the disk is full, say).
    FOLDER_WRITE_REFUSED: {
        directory: true,
        files: { 'QBASIC.EXE': program },
        refuse: { step: 'write', name: 'QBASIC.$$$', error: 'QuotaExceededError' },
        keys: [kEnter, kSpace],
        screen: [...banner, t.kCopying, ...endOf(t.kCopyFailed)],
        after: { 'QBASIC.EXE': program },
    },
};

function bytesAndAttributes(value) {
    return Array.isArray(value) ? value : [value, Archive];
}

// The lines as the 80 columns of the screen show them: a longer one goes on
// in the next row.
function onScreen(lines) {
    return lines.flatMap((line) => (line.length <= 80 ? [line] : line.match(/.{1,80}/g)));
}

function screenText(lines) {
    return lines.map((line) => `  |${line}`).join('\n');
}

async function runRow(name, row) {
    const failures = [];
    let folder;
    let directory = null;
    if (row.directory) {
        const files = {};
        for (const [file, value] of Object.entries(row.files)) files[file] = bytesAndAttributes(value)[0];
        // At every moment the original is there, whole, as QBASIC.EXE or QBASIC.BAK.
        const original = files['QBASIC.EXE'];
        const watch = (now) => {
            if (![now.get('QBASIC.EXE'), now.get('QBASIC.BAK')].some((bytes) => sameBytes(bytes || null, original))) {
                failures.push(`the original is neither QBASIC.EXE nor QBASIC.BAK after ${directory.steps.at(-1)}`);
            }
        };
        const refuse = (step, target) => {
            if (row.refuse && row.refuse.step === step && row.refuse.name === target) throw domError(row.refuse.error);
        };
        directory = new MemoryDirectory(files, { watch, refuse });
        folder = await page.DirectoryStore.open(directory, page.Folder);
    } else {
        folder = new page.Folder();
        for (const [file, value] of Object.entries(row.files)) {
            if (value === 'folder') {
                folder.addDirectory(file);
            } else {
                const [bytes, attributes] = bytesAndAttributes(value);
                folder.add(file, bytes, { attributes });
            }
        }
    }
    const screen = new page.Screen();
    const keys = new page.Keys();
    for (const key of row.keys) keys.push(key);
    keys.end();

    const outcome = await page.runBrennick(page.Brennick, { folder, screen, keys });

    const shown = screen.lines();
    while (shown.length > 0 && shown[shown.length - 1] === '') shown.pop();
    if (JSON.stringify(shown) !== JSON.stringify(onScreen(row.screen))) {
        failures.push(`the screen shows\n${screenText(shown)}\nwhere it should show\n${screenText(onScreen(row.screen))}`);
    }
    const expected = Object.keys(row.after).sort();
    const present = directory ? [...directory.files.keys()].sort() : folder.names();
    if (JSON.stringify(present) !== JSON.stringify(expected)) {
        failures.push(`the folder holds ${present.join(', ')} where it should hold ${expected.join(', ')}`);
    }
    for (const [file, value] of Object.entries(row.after)) {
        // By the name as it is, which need not be a DOS name.
        const entry = folder.entries.find((e) => e.name === file);
        if (value === 'folder') {
            if (!entry || entry.kind !== 'directory') failures.push(`${file} is no folder`);
            continue;
        }
        const [bytes, attributes] = bytesAndAttributes(value);
        const held = directory ? directory.files.get(file) : entry && entry.bytes.slice(0, entry.size);
        if (!sameBytes(held || null, bytes)) failures.push(`${file} does not hold the bytes it should`);
        if (!entry || entry.attributes !== attributes) {
            failures.push(`${file} has the attributes ${entry && entry.attributes} where it should have ${attributes}`);
        }
    }
    if (row.steps && JSON.stringify(directory.steps) !== JSON.stringify(row.steps)) {
        failures.push(`the folder's steps were\n  ${directory.steps.join('\n  ')}\nwhere they should be\n  ${row.steps.join('\n  ')}`);
    }
    if (outcome.patched !== (row.patched === true)) {
        failures.push(`the page ${outcome.patched ? 'would' : 'would not'} offer the downloads`);
    }
    if ((row.unread || 0) !== keys.queue.length) failures.push(`${keys.queue.length} keys were left unread`);
    return failures;
}

(async () => {
    const names = wanted.length > 0 ? wanted : Object.keys(kRows);
    let failed = 0;
    for (const name of names) {
        if (!(name in kRows)) {
            console.log(`no row ${name}`);
            process.exit(2);
        }
        const failures = await runRow(name, kRows[name]);
        console.log(`${failures.length === 0 ? 'ok' : 'FAILED'} ${name}`);
        for (const failure of failures) console.log(failure);
        if (failures.length > 0) ++failed;
    }
    process.exit(failed === 0 ? 0 : 1);
})();
