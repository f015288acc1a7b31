// The keyboard is standard input. On a terminal (raw mode, terminal.h) a key
// is one byte, or a sequence that key_sequences.h turns into 0 and a scan
// code. Redirected input gives one byte per key, the host's line end (10)
// counting as Enter (13); its end ends the program.
//
// A poll on a terminal waits for the next byte typed: the main flow polls
// only at its prompt, where nothing else runs meanwhile, so an idle prompt
// costs nothing (a poll that rested and came back would wake the program
// for nothing, 100 times a second).
#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/key_sequences.h"
#include "platform/posix/terminal.h"
#include "platform/program.h"

namespace {

const int kSequenceGapMs = 50;  // an Esc with nothing after it for this long is the Esc key
const size_t kLongestSequence = 16;
const unsigned char kLineFeed = 10;

// A byte read ahead that turned out not to belong to the key before it: an
// Esc followed at once by a byte that starts no key sequence is the Esc key,
// and that byte is the next key's.
int pending_byte = -1;

bool keyboard_is_terminal() {
    return isatty(STDIN_FILENO) != 0;
}

// Waits up to timeout_ms (-1: for ever) for a byte. False when none came.
// The end of the input, or a terminal that has gone away, ends the program.
// Standard input may be non-blocking (a pipe set so by the program that
// feeds it): "nothing yet" then means waiting, never the end.
bool read_byte(int timeout_ms, unsigned char& byte) {
    if (pending_byte >= 0) {
        byte = static_cast<unsigned char>(pending_byte);
        pending_byte = -1;
        return true;
    }
    for (;;) {
        struct pollfd in = {STDIN_FILENO, POLLIN, 0};
        int ready = poll(&in, 1, timeout_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return false;
        ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1) {
            byte = terminal_as_typed(byte);
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        plat_end_program();
    }
}

// One key from the terminal, or nothing: a key the program does not know
// is dropped.
void terminal_key(int timeout_ms, String& key) {
    key.length = 0;
    unsigned char byte = 0;
    if (!read_byte(timeout_ms, byte)) return;
    if (byte != kEsc) {
        str_from_code(key, byte);
        return;
    }
    unsigned char seq[kLongestSequence] = {kEsc};
    size_t length = 1;
    if (!read_byte(kSequenceGapMs, seq[length])) {
        str_from_code(key, kEsc);
        return;
    }
    ++length;
    SequenceState state = sequence_state(seq, length);
    if (state == SequenceState::kInvalid) {
        pending_byte = seq[1];
        str_from_code(key, kEsc);
        return;
    }
    while (state == SequenceState::kIncomplete && length < kLongestSequence) {
        if (!read_byte(kSequenceGapMs, seq[length])) return;  // cut short: dropped
        ++length;
        state = sequence_state(seq, length);
    }
    if (state != SequenceState::kComplete) return;
    uint8_t scan = scan_code_of(seq, length);
    if (scan == 0) return;
    unsigned char pair[2] = {0, scan};
    str_assign_bytes(key, pair, 2);
}

// One byte of redirected input, the host's line end (10) counting as Enter;
// waits for it, however the input is set, and its end ends the program.
void redirected_key(String& key) {
    unsigned char byte = 0;
    (void)read_byte(-1, byte);
    str_from_code(key, byte == kLineFeed ? kEnter : byte);
}

}  // namespace

void plat_poll_key(String& key) {
    if (keyboard_is_terminal()) {
        terminal_key(-1, key);
    } else {
        redirected_key(key);
    }
}

void plat_wait_key(String& key) {
    if (!keyboard_is_terminal()) {
        redirected_key(key);
        return;
    }
    do {
        terminal_key(-1, key);
    } while (key.length == 0);
}

bool plat_console_interactive() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void plat_pause_short() {
    struct timespec pause = {0, 300 * 1000 * 1000};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void plat_flush_keyboard() {
    if (keyboard_is_terminal() && tcflush(STDIN_FILENO, TCIFLUSH) == 0) terminal_flushed();
}
