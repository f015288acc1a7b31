// The real program when its standard streams take only part of each write
// (short_writes.cpp, preloaded): every line still goes out whole, once, in
// order.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/folder_files.h"
#include "tests/support/printed.h"
#include "tests/support/run_program.h"
#include "tests/support/sample.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kOriginal = sample_program(3000, {{1001, "*.TXT"}});

struct Row {
    const char* what;
    const char* redirect;  // after the program, as the shell reads it
    std::string out;
    std::string err;
    FolderFiles after;
};

TEST(ShortWrites, EveryLineGoesOutWhole) {
    const Row rows[] = {
        {"a whole run on standard output",
         "",
         run_ending_with(lines::kComplete),
         "",
         {{"QBASIC.EXE", patched_at(kOriginal, 1001)}, {"QBASIC.BAK", kOriginal}}},
        {"the refusal of its own file as output, on standard error",
         ">> QBASIC.EXE",
         "",
         std::string(lines::kOwnRedirection) + "\n",
         {{"QBASIC.EXE", kOriginal}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        dir.write("QBASIC.EXE", kOriginal);
        // A sanitizer build's runtime must come first; the preload only wraps write.
        const std::string command = std::string(
                                        "LD_PRELOAD=\"$1\" ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" "
                                        "exec \"$0\" ") +
                                    row.redirect;
        const RunResult r = run_program("/bin/sh", dir.path(), "\r\r", {"-c", command, BRENNICK_BINARY, SHORT_WRITES});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(r.err, row.err);
        expect_folder_files(files_of(dir), row.after);
    }
}

}  // namespace
