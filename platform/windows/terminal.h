// The console on standard input, in raw mode for the run: no echo, no line
// editing, and Ctrl+C read as a key (3), not a signal; and the same console
// with its signal key on for a wait in which no key is read. Each call is
// safe from the console's control handler, which Windows runs on a thread
// of its own.
#pragma once

// Saves the console's input mode and switches to raw mode (when standard
// input is a console).
void terminal_save_and_enter_raw();

// Puts the saved mode back; harmless when raw mode was never entered or was
// already left. The console outlives the program: what it changed there,
// it puts back.
void terminal_restore();

// Raw mode with Ctrl+C a signal again (on), for a wait in which no key is
// read; off again with false.
void terminal_signal_keys(bool on);
