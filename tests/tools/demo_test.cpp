// make demo's script (tools/demo.sh) run as make runs it, on a build folder
// of the test's own that holds the real program and make_sample: after a
// patch it shows the three bytes that changed; when nothing was patched it
// says so, never shows cmp's complaint about a missing QBASIC.BAK, and,
// where the keys came from no terminal, says how to give them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/messages.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_lines.h"

namespace {

const std::string kScript = std::string(BRENNICK_SOURCE_DIR) + "/tools/demo.sh";
const char kHowToGiveTheKey[] = "    printf '\\r' | make demo";

// A build folder as the script expects one: the program and make_sample in it.
struct DemoBuild {
    TempDir dir;
    DemoBuild() {
        for (const auto& [name, target] :
             {std::pair<const char*, const char*>{"brennick", BRENNICK_BINARY}, {"make_sample", MAKE_SAMPLE}}) {
            if (symlink(target, dir.file(name).c_str()) != 0) throw std::runtime_error("symlink " + dir.file(name));
        }
    }
    std::string demo_file(const std::string& name) const { return read_file(dir.file("demo/" + name)); }
    bool patched() const { return access(dir.file("demo/QBASIC.BAK").c_str(), F_OK) == 0; }
};

// cmp -l's lines for the bytes of TXT, at a 1-based position: octal old, octal new.
std::vector<std::string> changed_bytes(const std::string& original) {
    const size_t text = original.find("*.TXT");
    if (text == std::string::npos) throw std::runtime_error("the sample holds no *.TXT");
    return {std::to_string(text + 3) + " 124  52", std::to_string(text + 4) + " 130  40",
            std::to_string(text + 5) + " 124   0"};
}

std::vector<std::string> last_lines(const std::string& text, size_t count) {
    const std::vector<std::string> lines = lines_of(text);
    return {lines.end() - static_cast<std::ptrdiff_t>(std::min(count, lines.size())), lines.end()};
}

TEST(Demo, WithoutATerminalSaysWhatHappenedAndHowToGiveTheKey) {
    const struct {
        const char* what;
        const char* input;
        bool patches;
    } cases[] = {
        {"no input at all", "", false},
        {"a key other than Enter", "x", false},
        {"the key it says to give", "\r", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DemoBuild build;
        const RunResult run = run_program("/bin/sh", build.dir.path(), c.input, {kScript, build.dir.path()});
        SCOPED_TRACE(run.out + run.err);
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(build.patched(), c.patches);
        if (c.patches) {
            EXPECT_EQ(last_lines(run.out, 3), changed_bytes(build.demo_file("QBASIC.BAK")));
        } else {
            EXPECT_EQ(last_lines(run.out, 1), std::vector<std::string>{kHowToGiveTheKey});
            EXPECT_NE(run.out.find("Nothing was patched"), std::string::npos);
        }
    }
}

TEST(Demo, OnATerminalAKeyOtherThanEnterIsSaidToBeTheReason) {
    DemoBuild build;
    const std::string wrapper = build.dir.file("run-demo");
    write_file(wrapper, "#!/bin/sh\nexec /bin/sh " + kScript + " " + build.dir.path() + "\n");
    ASSERT_EQ(chmod(wrapper.c_str(), 0755), 0);
    PtySession session(wrapper, build.dir.path());
    ASSERT_TRUE(session.wait_for("any other key to abort...")) << session.output();
    session.type("x");
    ASSERT_TRUE(session.wait_for(lines::kAborted)) << session.output();
    EXPECT_EQ(session.finish(), 0);
    EXPECT_FALSE(build.patched());
    EXPECT_NE(session.output().find("press Enter at its prompt"), std::string::npos) << session.output();
    EXPECT_EQ(session.output().find("printf"), std::string::npos) << session.output();
}

}  // namespace
