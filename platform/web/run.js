// One run of the program: a module of its own over a folder, a screen and
// the keys, main called once, and what the run left when it ended.
'use strict';

// factory: the module's maker (Brennick); folder, screen, keys: as in
// folder.js and console.js; onHold(held): told while the files are worked
// on. Resolves once the program has ended, with patched true when the run
// left the file it found as QBASIC.EXE under QBASIC.BAK and a new
// QBASIC.EXE beside it.
async function runBrennick(factory, { folder, screen, keys, onHold = null }) {
    const original = folder.entry('QBASIC.EXE');
    let ended;
    const end = new Promise((resolve) => {
        ended = resolve;
    });
    const module = await factory({
        folder,
        screen,
        keys,
        onHold,
        onEnd: () => ended(),
        print: () => {},
        printErr: (text) => {
            if (typeof console === 'object') console.error(text);
        },
    });
    module.callMain([]);
    await end;
    const program = folder.entry('QBASIC.EXE');
    const backup = folder.entry('QBASIC.BAK');
    const patched = original !== null && backup === original && program !== null && program !== original;
    return { patched };
}

if (typeof module === 'object' && module.exports) module.exports = { runBrennick };
