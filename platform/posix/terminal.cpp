#include "platform/posix/terminal.h"

#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios saved;
volatile sig_atomic_t have_saved = 0;
volatile sig_atomic_t raw = 0;
volatile sig_atomic_t signal_keys = 0;  // raw, but Ctrl+C, Ctrl+Z and Ctrl+\ still signal
// How many bytes waiting to be read were typed before raw mode took over,
// while the terminal still turned a carriage return into a line feed.
volatile sig_atomic_t typed_cooked = 0;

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

// Safe in a signal handler, as terminal_raw_after_unseen_stop needs.
void apply_raw() {
    struct termios before;
    const bool cooked =
        tcgetattr(STDIN_FILENO, &before) == 0 && (before.c_iflag & ICRNL) != 0 && (before.c_iflag & IGNCR) == 0;
    struct termios settings = saved;
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    if (!signal_keys) settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0) return;
    raw = 1;
    int waiting = 0;
    if (cooked && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0) typed_cooked = waiting;
}

}  // namespace

void terminal_save_and_enter_raw() {
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
    have_saved = 1;
    apply_raw();
}

void terminal_restore() {
    if (!raw || !have_saved) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    raw = 0;
}

void terminal_raw_after_handled_stop() {
    if (have_saved && !raw) apply_raw();
}

void terminal_raw_after_unseen_stop() {
    // Only the foreground may set the terminal: a program continued in the
    // background would stop again (SIGTTOU); it reapplies when it is back.
    if (!have_saved || !raw || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    apply_raw();
}

void terminal_signal_keys(bool on) {
    signal_keys = on ? 1 : 0;
    if (have_saved && raw) apply_raw();
}

unsigned char terminal_as_typed(unsigned char byte) {
    if (typed_cooked <= 0) return byte;
    typed_cooked = typed_cooked - 1;
    return byte == '\n' ? '\r' : byte;
}

void terminal_flushed() {
    typed_cooked = 0;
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
