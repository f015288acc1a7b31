// The host program's start, shared by its entry point (main.cpp) and the test
// programs that run the main flow under their own main, so that both start
// alike: a reader that went away does not change the exit code, the signal
// handlers that put the terminal back are in force, and the terminal is in
// raw mode when the keyboard is one. The main flow is called after it.
#pragma once

void start_host_program();
