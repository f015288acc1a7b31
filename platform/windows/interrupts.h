// The console's control events, which Windows hands to a handler on a
// thread of its own. Ctrl+C is a key while the console is in raw mode
// (terminal.h); as an event (standard input redirected, or another program
// of the console sending it) it ends the program as the default handler
// does, once the console's mode is back, and so do the console's close,
// the user's logoff and the system's shutdown. Ctrl+Break is dropped, as DOS
// drops it at the prompt. During the file work (plat_hold_interrupts ..
// plat_release_interrupts) an ending is held and acted on at the release;
// a close, logoff or shutdown, which Windows ends the program for soon after
// the handler returns, waits there for the release. A fault puts the
// console's mode back before Windows reports it.
#pragma once

#include <windows.h>

void install_console_handler();

// Waits for done (an event), with Ctrl+C and Ctrl+Break on and ending the
// wait instead of the program: false when one did. announce() runs first,
// once both are in force, so that whoever reads what it prints may already
// give up.
bool wait_unless_interrupted(void (*announce)(), HANDLE done);
