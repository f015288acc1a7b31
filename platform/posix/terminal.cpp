#include "platform/posix/terminal.h"

#include <signal.h>
#include <string.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios saved;
volatile sig_atomic_t have_saved = 0;
volatile sig_atomic_t raw = 0;
volatile sig_atomic_t signal_keys = 0;  // raw, but Ctrl+C, Ctrl+Z and Ctrl+\ still signal

bool terminfo_loaded = false;
bool terminfo_usable = false;

// tputs hands over one byte at a time; collect them for one write.
char put_buffer[256];
size_t put_used = 0;

void flush_put_buffer() {
    size_t done = 0;
    while (done < put_used) {
        ssize_t n = write(STDOUT_FILENO, put_buffer + done, put_used - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    put_used = 0;
}

int put_byte(int c) {
    if (put_used == sizeof put_buffer) flush_put_buffer();
    put_buffer[put_used++] = static_cast<char>(c);
    return c;
}

void apply_raw() {
    struct termios settings = saved;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    if (!signal_keys) settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) raw = 1;
}

}  // namespace

void terminal_enter_raw() {
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    have_saved = 1;
    apply_raw();
}

void terminal_restore() {
    if (!raw || !have_saved) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    raw = 0;
}

void terminal_reenter_raw() {
    if (have_saved && !raw) apply_raw();
}

void terminal_reapply_raw() {
    // Only the foreground may set the terminal: a program continued in the
    // background would stop again (SIGTTOU); it reapplies when it is back.
    if (!have_saved || !raw || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    apply_raw();
}

void terminal_signal_keys(bool on) {
    signal_keys = on ? 1 : 0;
    if (have_saved && raw) apply_raw();
}

const char* terminfo_string(const char* name) {
    if (!terminfo_loaded) {
        terminfo_loaded = true;
        int fd = isatty(STDOUT_FILENO) ? STDOUT_FILENO : STDIN_FILENO;
        int status = 0;
        terminfo_usable = setupterm(nullptr, fd, &status) == 0;  // OK
    }
    if (!terminfo_usable) return nullptr;
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

void terminfo_put(const char* capability) {
    tputs(capability, 1, put_byte);
    flush_put_buffer();
}
