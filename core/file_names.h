// The names of the files a run works with, in the current folder, written
// once: the main flow patches through them, and each platform refuses a run
// whose standard input or output is one of them before the main flow starts.
#pragma once

namespace names {

// Each the string itself, not an array of its own, so that a program holds
// it once, in the same place as any text that ends with it.
inline constexpr auto& kProgram = "QBASIC.EXE";  // the editor's program, patched
inline constexpr auto& kBackup = "QBASIC.BAK";   // the original, once the patch is in
inline constexpr auto& kWorking = "QBASIC.$$$";  // the working copy, until it is whole

inline constexpr const char* const kAll[] = {kProgram, kBackup, kWorking};

}  // namespace names
