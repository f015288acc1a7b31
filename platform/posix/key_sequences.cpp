/*
 * Judges whether the bytes gathered from an Esc on form a whole key sequence, and turns a whole
 * one into a scan code. sequence_state goes by form alone and is meant to be asked again after
 * each added byte; scan_code_of then takes the complete bytes, and 0 from it means no known key.
 * The terminal's own terminfo strings are tried before the fixed tables.
 */
#include "platform/posix/key_sequences.h"

#include <string.h>

#include "platform/posix/terminal.h"
#include "platform/program.h"

namespace {

struct TerminfoKey {
    const char* capability;
    uint8_t scan;
};

const TerminfoKey kTerminfoKeys[] = {
    {"kf1", kScanF1},      {"kf2", kScanF2},       {"kf3", kScanF3},   {"kf4", kScanF4},       {"kf5", kScanF5},
    {"kf6", kScanF6},      {"kf7", kScanF7},       {"kf8", kScanF8},   {"kf9", kScanF9},       {"kf10", kScanF10},
    {"kf11", kScanF11},    {"kf12", kScanF12},     {"kcuu1", kScanUp}, {"kcud1", kScanDown},   {"kcub1", kScanLeft},
    {"kcuf1", kScanRight}, {"khome", kScanHome},   {"kend", kScanEnd}, {"kich1", kScanInsert}, {"kdch1", kScanDelete},
    {"kpp", kScanPageUp},  {"knp", kScanPageDown},
};

// "Esc [ n ~" (VT220 and xterm), by n.
struct TildeKey {
    int number;
    uint8_t scan;
};

const TildeKey kTildeKeys[] = {
    {1, kScanHome},     {2, kScanInsert}, {3, kScanDelete}, {4, kScanEnd},  {5, kScanPageUp},
    {6, kScanPageDown}, {7, kScanHome},   {8, kScanEnd},    {11, kScanF1},  {12, kScanF2},
    {13, kScanF3},      {14, kScanF4},    {15, kScanF5},    {17, kScanF6},  {18, kScanF7},
    {19, kScanF8},      {20, kScanF9},    {21, kScanF10},   {23, kScanF11}, {24, kScanF12},
};

// "Esc [ x" and "Esc O x", by the final letter.
uint8_t letter_key(unsigned char c) {
    switch (c) {
        case 'A': return kScanUp;
        case 'B': return kScanDown;
        case 'C': return kScanRight;
        case 'D': return kScanLeft;
        case 'H': return kScanHome;
        case 'F': return kScanEnd;
        case 'P': return kScanF1;
        case 'Q': return kScanF2;
        case 'R': return kScanF3;
        case 'S': return kScanF4;
        default: return 0;
    }
}

bool is_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}

}  // namespace

SequenceState sequence_state(const unsigned char* seq, size_t length) {
    // A lone Esc stays incomplete: nothing here tells the Esc key from the start of a sequence.
    if (length < 2) return SequenceState::kIncomplete;
    if (seq[1] == 'O') return length < 3 ? SequenceState::kIncomplete : SequenceState::kComplete;
    if (seq[1] != '[') return SequenceState::kInvalid;
    if (length < 3) return SequenceState::kIncomplete;
    // '[' (0x5B) is itself in the final range, so without this test "Esc [ [ A" would count as
    // complete one byte early.
    if (seq[2] == '[') return length < 4 ? SequenceState::kIncomplete : SequenceState::kComplete;
    for (size_t i = 2; i < length; ++i) {
        unsigned char c = seq[i];
        // A final byte with more behind it is invalid: "Esc [ A B" fails at the A.
        if (is_final(c)) return i + 1 == length ? SequenceState::kComplete : SequenceState::kInvalid;
        if (c < 0x20 || c > 0x3F) return SequenceState::kInvalid;  // not a parameter byte
    }
    return SequenceState::kIncomplete;
}

uint8_t scan_code_of(const unsigned char* seq, size_t length) {
    if (length < 3 || seq[0] != kEsc) return 0;
    for (const TerminfoKey& key : kTerminfoKeys) {
        const char* text = terminfo_string(key.capability);
        // The whole sequence must match; a mere prefix does not count.
        if (text != nullptr && strlen(text) == length && memcmp(text, seq, length) == 0) return key.scan;
    }
    unsigned char final = seq[length - 1];
    if (seq[1] == 'O') return length == 3 ? letter_key(final) : 0;
    if (seq[1] != '[') return 0;
    if (seq[2] == '[') {
        // Linux console: F1..F5 as "Esc [ [ A" .. "Esc [ [ E".
        if (length == 4 && final >= 'A' && final <= 'E') return static_cast<uint8_t>(kScanF1 + (final - 'A'));
        return 0;
    }
    if (final == '~') {
        int number = 0;
        // Stops at the first non-digit, so modifiers are dropped: "Esc [ 3 ; 5 ~" gives 3, Delete.
        for (size_t i = 2; i < length - 1 && seq[i] >= '0' && seq[i] <= '9'; ++i) {
            number = number * 10 + (seq[i] - '0');
            // Also keeps a long run of digits from overflowing the int.
            if (number > 99) return 0;
        }
        for (const TildeKey& key : kTildeKeys) {
            if (key.number == number) return key.scan;
        }
        return 0;
    }
    // Parameters are ignored here: "Esc [ 1 ; 5 A" is plain Up.
    return letter_key(final);
}
