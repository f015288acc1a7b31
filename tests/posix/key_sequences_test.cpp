// What the keyboard makes of the sequences terminals send.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix/key_sequences.h"

namespace {

struct KeySequences : ::testing::Test {
    // TERM is replaced once, before the first test, so that the results do not depend on the
    // terminal the tests are started from.
    static void SetUpTestSuite() { setenv("TERM", "xterm", 1); }
};

// One key may have several spellings, such as ESC O P, ESC [ 11 ~ and ESC [ [ A for F1. A modifier
// parameter is ignored: ESC [ 1 ; 5 A is still the up arrow. Scan code 0 means that the sequence
// gives no key.
TEST_F(KeySequences, KnownKeysGiveTheirScanCodes) {
    struct Case {
        const char* sequence;
        uint8_t scan;
    } cases[] = {
        {"\x1bOP", kScanF1},
        {"\x1b[11~", kScanF1},
        {"\x1b[[A", kScanF1},
        {"\x1bOS", kScanF4},
        {"\x1b[15~", kScanF5},
        {"\x1b[[E", kScanF5},
        {"\x1b[21~", kScanF10},
        {"\x1b[23~", kScanF11},
        {"\x1b[24~", kScanF12},
        {"\x1b[A", kScanUp},
        {"\x1bOA", kScanUp},
        {"\x1b[1;5A", kScanUp},
        {"\x1b[B", kScanDown},
        {"\x1b[D", kScanLeft},
        {"\x1b[C", kScanRight},
        {"\x1b[H", kScanHome},
        {"\x1b[1~", kScanHome},
        {"\x1bOF", kScanEnd},
        {"\x1b[4~", kScanEnd},
        {"\x1b[2~", kScanInsert},
        {"\x1b[3~", kScanDelete},
        {"\x1b[5~", kScanPageUp},
        {"\x1b[6~", kScanPageDown},
        {"\x1b[15;2~", kScanF5},
        // Unknown ones are dropped.
        {"\x1b[200~", 0},
        {"\x1b[Z", 0},
        {"\x1b[99~", 0},
        {"\x1bOx", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.sequence;
        SCOPED_TRACE(text.substr(1));
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
        // Unknown sequences must be complete too: only when their end is recognised can they be
        // dropped whole, without stray bytes being taken for keys.
        EXPECT_EQ(SequenceState::kComplete, sequence_state(bytes, text.size()));
        EXPECT_EQ(c.scan, scan_code_of(bytes, text.size()));
    }
}

// Incomplete means that more bytes could still finish the sequence: ESC [ 1 may become ESC [ 1 ~,
// and the second bracket of ESC [ [ is no final byte, since a letter follows it. Invalid means
// that no further byte can help.
TEST_F(KeySequences, SequencesEndAtTheirFinalByte) {
    struct Case {
        const char* bytes;
        SequenceState state;
    } cases[] = {
        {"\x1b", SequenceState::kIncomplete},   {"\x1b[", SequenceState::kIncomplete},
        {"\x1b[1", SequenceState::kIncomplete}, {"\x1b[1;", SequenceState::kIncomplete},
        {"\x1bO", SequenceState::kIncomplete},  {"\x1b[[", SequenceState::kIncomplete},
        {"\x1bx", SequenceState::kInvalid},     {"\x1b[1\x01", SequenceState::kInvalid},
        {"\x1b[A", SequenceState::kComplete},
    };
    for (const Case& c : cases) {
        std::string text = c.bytes;
        // Leaves the escape byte out of the trace; for a lone ESC this gives an empty string,
        // which substr allows at the very end.
        SCOPED_TRACE(text.substr(1));
        EXPECT_EQ(c.state, sequence_state(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
    }
}

}  // namespace
