// The signals that would end or stop the program: SIGINT, SIGTERM, SIGHUP,
// SIGQUIT and SIGTSTP. At a prompt each puts the terminal back first and then
// takes its default action (a stop re-enters raw mode when continued).
// During the file work (plat_hold_interrupts .. plat_release_interrupts)
// they are held and acted on only at the release.
#pragma once

void install_signal_handlers();
