// The critical-error handlers, exercised by CRITTEST.COM (crittest.cpp,
// hook21.s) under three DOS versions in one DOSBox session: 5.00 and 3.30 ask
// DOS for the extended error, 2.10 has none to ask.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/dos/dosbox.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kCases[] = {
    "exists-drive-not-ready",
    "open-drive-not-ready",
    "open-sharing-violation",
    "open-lock-violation",
    "read-crc-error",
    "read-unknown-device-code",
    "write-protected",
    "seek-unknown-media",
    "size-second-move-not-ready",
    "close-write-fault",
    "copy-source-open-not-ready",
    "copy-create-unknown-unit",
    "copy-read-not-ready",
    "copy-sharing-violation",
    "delete-find-write-protected",
    "delete-drive-not-ready",
    "rename-write-fault",
    "rename-sharing-violation",
};

struct Version {
    std::string set;    // for VER SET
    std::string major;  // what the program reports
    std::string file;   // its output and errorlevel files
};

const Version kVersions[] = {{"5 0", "5", "DOS5"}, {"3 30", "3", "DOS3"}, {"2 10", "2", "DOS2"}};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(CriticalErrorHarness, EveryCaseHoldsOnEachDosVersion) {
    TempDir root;
    const std::string c = root.file("c");
    ASSERT_EQ(mkdir(c.c_str(), 0755), 0);
    {
        std::ofstream program(c + "/CRITTEST.COM", std::ios::binary);
        program << read_file(CRITTEST_COM);
    }
    { std::ofstream keys(c + "/NOKEYS", std::ios::binary); }

    std::string batch;
    int label = 0;
    for (const Version& v : kVersions) {
        batch += dos_lines({"VER SET " + v.set});
        batch += batch_run("CRITTEST.COM", "NOKEYS", v.file + ".OUT", v.file + ".RC", ++label);
    }
    batch += dos_lines({"VER SET 5 0"});
    run_dosbox({c, {}, batch});

    for (const Version& v : kVersions) {
        SCOPED_TRACE("DOS " + v.set);
        std::vector<std::string> expected = {"dos " + v.major};
        for (const char* name : kCases) expected.push_back(std::string("ok ") + name);
        expected.push_back("all passed");
        EXPECT_EQ(read_file(c + "/" + v.file + ".OUT"), dos_lines(expected));
        EXPECT_EQ(read_file(c + "/" + v.file + ".RC"), "0\r\n");
    }
}

}  // namespace
