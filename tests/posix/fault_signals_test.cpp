// A fault that ends the program (fault_signals_main.cpp, started as the host
// program starts) puts the terminal back first, and still ends it as the
// fault would have without the program's handler: by the signal, or, in a
// sanitizer build, with the sanitizer's own report of it.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif
#else
const bool kSanitized = false;
#endif

struct Row {
    const char* fault;
    int sig;
    const char* report;  // what AddressSanitizer's report says of it; null when it leaves it to the signal
};

// An environment variable set for the programs started meanwhile, and put
// back afterwards.
class SetFor {
public:
    SetFor(const char* name, const std::string& value) : name_(name) {
        const char* now = getenv(name);
        had_ = now != nullptr;
        if (had_) before_ = now;
        setenv(name, value.c_str(), 1);
    }
    ~SetFor() {
        if (had_) {
            setenv(name_, before_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    SetFor(const SetFor&) = delete;
    SetFor& operator=(const SetFor&) = delete;

private:
    const char* name_;
    bool had_ = false;
    std::string before_;
};

TEST(FaultSignals, EndTheProgramWithTheTerminalPutBack) {
    const Row rows[] = {
        {"segv", SIGSEGV, "ERROR: AddressSanitizer: SEGV"},
        {"stack", SIGSEGV, "ERROR: AddressSanitizer: stack-overflow"},
        {"sent-segv", SIGSEGV, "ERROR: AddressSanitizer: SEGV"},
        {"abort", SIGABRT, nullptr},
    };
    struct rlimit core;
    ASSERT_EQ(0, getrlimit(RLIMIT_CORE, &core));
    core.rlim_cur = 0;  // no core dumps of these, for the programs started
    ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &core));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        TempDir dir;
        // A sanitizer build's report goes into the test's folder, where the
        // test reads it, and not among the reports that fail the build.
        const char* options = getenv("ASAN_OPTIONS");
        SetFor asan("ASAN_OPTIONS", std::string(options != nullptr ? options : "") + ":log_path=" + dir.file("asan"));
        SetFor fault("BRENNICK_FAULT_SIGNAL", row.fault);
        PtySession session(FAULT_SIGNALS_PROGRAM, dir.path());
        ASSERT_TRUE(session.wait_for("ready")) << session.output();
        const struct termios raw = session.settings();
        EXPECT_EQ(0u, raw.c_lflag & (ECHO | ICANON | ISIG)) << "not in raw mode";
        session.type("x");
        const int ended = session.finish();
        EXPECT_TRUE(same_settings(session.initial_settings(), session.settings()));
        const std::vector<std::string> reports = dir.names();
        if (kSanitized && row.report != nullptr) {
            EXPECT_EQ(1u, reports.size()) << "no report of the sanitizer's";
            for (const std::string& report : reports)
                EXPECT_NE(std::string::npos, dir.read(report).find(row.report)) << dir.read(report);
            EXPECT_NE(0, ended);
        } else {
            EXPECT_EQ(128 + row.sig, ended);
            EXPECT_TRUE(reports.empty());
        }
    }
}

}  // namespace
