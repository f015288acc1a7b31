// The signals that would end or stop the program: SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and SIGTSTP. At a prompt each puts the terminal back first and then
// takes its default action (a stop re-enters raw mode when continued).
// During the file work (plat_hold_interrupts .. plat_release_interrupts)
// they are held and acted on only at the release. SIGCONT puts raw mode back;
// SIGXFSZ is ignored, so a file size limit only makes a write short.
#pragma once

void install_signal_handlers();

// Runs wait(argument) into result, with the signal keys of the terminal on
// and SIGINT or SIGTERM ending the wait instead of the program: false when
// one did (result is then unset). announce() runs first, once both are in
// force, so that whoever reads what it prints may already give up.
bool run_unless_interrupted(void (*announce)(), int (*wait)(int), int argument, int& result);
