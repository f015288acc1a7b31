// The signals that would end or stop the program. Those that come from
// outside (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGALRM, SIGUSR1,
// SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and the
// real-time ones) put the terminal back first and then take their default
// action (a stop re-enters raw mode when continued); during the file work
// (plat_hold_interrupts .. plat_release_interrupts) they are held and acted
// on only at the release. The faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGSYS, SIGABRT) put the terminal back and then meet what was in
// force before, a sanitizer's handler or the default; they are never held.
// A signal ignored when the program started stays ignored. SIGCONT puts raw
// mode back; SIGXFSZ is ignored, so a file size limit only makes a write
// short.
#pragma once

void install_signal_handlers();

// Runs wait(argument) into result, with the signal keys of the terminal on
// and SIGINT or SIGTERM ending the wait instead of the program: false when
// one did (result is then unset). announce() runs first, once both are in
// force, so that whoever reads what it prints may already give up.
bool run_unless_interrupted(void (*announce)(), int (*wait)(int), int argument, int& result);
