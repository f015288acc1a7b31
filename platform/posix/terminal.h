// The terminal on standard input, in raw mode for the run, and the few
// terminfo capabilities the program uses.
#pragma once

// Saves the terminal's settings and switches to raw mode: no echo, no line
// editing, no signal keys (Ctrl+C arrives as 3), Enter as 13. Output keeps its
// processing, so "\n" still returns the carriage.
void terminal_save_and_enter_raw();

// Puts the saved settings back; safe in a signal handler, harmless when raw
// mode was never entered or was already left.
void terminal_restore();

// Raw mode again for a program continued after a stop its handler saw
// (Ctrl+Z), which put the saved settings back first.
void terminal_raw_after_handled_stop();

// Raw mode set once more for a program continued after a stop it did not
// see (SIGSTOP): whoever had the terminal meanwhile may have changed it.
// Safe in a signal handler.
void terminal_raw_after_unseen_stop();

// Raw mode with the signal keys on (Ctrl+C, Ctrl+Z, Ctrl+\ raise their
// signals), for a wait in which no key is read; off again with false.
void terminal_signal_keys(bool on);

// A byte read from the terminal, as it was typed: among the bytes typed
// before raw mode took over (at the start, or while the program was
// stopped), the terminal had already turned a carriage return into a line
// feed, and such a line feed is Enter again.
unsigned char terminal_as_typed(unsigned char byte);

// The bytes typed ahead were dropped (tcflush): none is left to translate.
void terminal_flushed();

// A string capability of the terminal named by TERM, or nullptr.
const char* terminfo_string(const char* name);

// Writes a capability string to standard output, padding included.
void terminfo_put(const char* capability);
