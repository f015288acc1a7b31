// FINDTEXT against the reference search, on the cases of findtext_input.h.
#include <stddef.h>
#include <stdint.h>

#include "fileservices/fileservices.h"
#include "fuzz/findtext_input.h"
#include "patch/scan.h"
#include "tests/support/reference_search.h"
#include "tests/support/test_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FindTextCase c = decode_findtext(data, size);
    const long expected = reference::find(c.start, c.text, c.text_length, c.pattern, c.pattern_length);

    const String text = string_over(c.text, static_cast<size_t>(c.text_length));
    const String pattern = string_over(c.pattern, static_cast<size_t>(c.pattern_length));
    // The decoder clamps the start to the 16-bit range, so this cast loses nothing and the
    // comparison after the call is exact.
    const int16_t start_argument = static_cast<int16_t>(c.start);
    // Nonzero, so that a search which cleared the number to 0, as the file services do on entry,
    // would show below.
    const int16_t error_before = 42;
    SETERROR(error_before);
    const int16_t got = FINDTEXT(start_argument, text, pattern);

    // The trap ends the process, leaving this input as the failing one.
    if (got != expected) __builtin_trap();
    if (start_argument != c.start) __builtin_trap();
    // The search touches no File services state.
    if (ERRORNUMBER() != error_before) __builtin_trap();
    return 0;
}
