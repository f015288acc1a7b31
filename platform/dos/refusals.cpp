// The start-up's refusals, which startup.s prints with INT 21h AH=09h before
// any compiled code runs: the lines of core/messages.h as that function
// wants them, ended with CR LF and a '$'. Only data: an 8086 reads it too.
#include "core/messages.h"
#include "platform/dos/dos.h"

template <unsigned N>
constexpr DosLine<N> dos_line(const char (&line)[N]) {
    DosLine<N> out = {};
    for (unsigned i = 0; i + 1 < N; ++i) out.bytes[i] = line[i];
    out.bytes[N - 1] = '\r';
    out.bytes[N] = '\n';
    out.bytes[N + 1] = '$';
    return out;
}

extern "C" {
extern const DosLine<sizeof lines::kNot386> msg_not386;
extern const DosLine<sizeof lines::kOldDos> msg_old_dos;
extern const DosLine<sizeof lines::kNoMemory> msg_no_memory;
constexpr DosLine<sizeof lines::kNot386> msg_not386 = dos_line(lines::kNot386);
constexpr DosLine<sizeof lines::kOldDos> msg_old_dos = dos_line(lines::kOldDos);
constexpr DosLine<sizeof lines::kNoMemory> msg_no_memory = dos_line(lines::kNoMemory);
}
