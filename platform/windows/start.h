// The Windows program's start, shared by its entry point (main.cpp) and the
// test programs that run the main flow under their own main, so that both
// start alike: no dialog for a drive that is not ready, the console's
// control handler in force, and the console in raw mode when the keyboard
// is one. The main flow is called after it.
#pragma once

void start_host_program();
