// BRENNICK.COM switches Ctrl+Break checking off and takes over INT 1Bh, 23h
// and 24h for its run; whatever way it ends, the next program must find them
// as they were. PROBE.COM (probe.s) prints them after each run, in one DOSBox
// session, once with break checking on and once with it off.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/dos/dosbox.h"
#include "tests/support/temp_dir.h"

namespace {

struct Ending {
    std::string name;      // folder, keys, output and probe files
    bool program_file;     // QBASIC.EXE is there
    std::string contents;  // of QBASIC.EXE
    bool directory_bak;    // a directory named QBASIC.BAK
    std::string keys;
    std::string dos_version;  // "" for DOSBox's 5.00
    std::string output_tail;  // how BRENNICK.COM's output ends on this path
};

const std::string kWithPattern = "MZ" + std::string(1000, 'A') + "*.TXT" + std::string(1000, 'B');
const std::string kWithoutPattern = "MZ" + std::string(2000, 'A');

const std::string kAbortPrompt = "or any other key to abort...\r\n\r\n\r\n";
const std::string kHitAnyKey = "\r\n\r\n\r\nHit any key...\r\n";

const std::vector<Ending> kEndingsBreakOn = {
    {"NOFILE", false, "", false, "x", "", "Qbasic.exe!" + kHitAnyKey},
    {"NOFILEIN", false, "", false, "", "", "Qbasic.exe!" + kHitAnyKey},
    {"ABORT", true, kWithPattern, false, "x", "", kAbortPrompt + "Patch ABORTED...\r\n"},
    {"FOUND", true, kWithPattern, false, "\rx", "", "Patch complete..." + kHitAnyKey},
    {"NOTFOUND", true, kWithoutPattern, false, "\rx", "", "no changes were made to QBASIC.EXE..." + kHitAnyKey},
    {"FOUNDIN", true, kWithPattern, false, "\r", "", "Patch complete..." + kHitAnyKey},
    {"DIRBAK", true, kWithPattern, true, "\r", "",
     "\r\nFile already exists in module BRENNICK at address 0007:0001\r\n"},
    {"EMPTYIN", true, kWithPattern, false, "", "", kAbortPrompt},
    {"DOS200", true, kWithPattern, false, "\rx", "2 0", "Requires DOS 2.10 or later\r\n"},
};

const std::vector<Ending> kEndingsBreakOff = {
    {"FOUNDOFF", true, kWithPattern, false, "\rx", "", "Patch complete..." + kHitAnyKey},
};

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class BrennickComEndings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = new TempDir();
        const std::string c = c_drive();
        mkdir(c.c_str(), 0755);
        for (const char* sub : {"KEYS", "OUT", "RC", "P", "S"}) mkdir((c + "/" + sub).c_str(), 0755);
        write_file(c + "/BRENNICK.COM", read_file(BRENNICK_COM));
        write_file(c + "/PROBE.COM", read_file(PROBE_COM));

        std::string batch;
        int label = 0;
        auto add = [&](const std::vector<Ending>& endings, const std::string& first, const std::string& state) {
            batch += dos_lines({"C:\\PROBE.COM " + state + " > C:\\P\\" + first});
            for (const Ending& e : endings) {
                const std::string dir = c + "/S/" + e.name;
                mkdir(dir.c_str(), 0755);
                if (e.program_file) write_file(dir + "/QBASIC.EXE", e.contents);
                if (e.directory_bak) mkdir((dir + "/QBASIC.BAK").c_str(), 0755);
                write_file(c + "/KEYS/" + e.name, e.keys);
                batch += dos_lines({"CD \\S\\" + e.name});
                if (!e.dos_version.empty()) batch += dos_lines({"VER SET " + e.dos_version});
                batch += batch_run("C:\\BRENNICK.COM", "C:\\KEYS\\" + e.name, "C:\\OUT\\" + e.name, "C:\\RC\\" + e.name,
                                   ++label);
                if (!e.dos_version.empty()) batch += dos_lines({"VER SET 5 0"});
                batch += dos_lines({"C:\\PROBE.COM > C:\\P\\" + e.name});
            }
        };
        add(kEndingsBreakOn, "FIRSTON", "ON");
        add(kEndingsBreakOff, "FIRSTOFF", "OFF");
        batch += dos_lines({"CD \\"});
        run_dosbox({c, {}, batch});
    }

    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    static std::string c_drive() { return root_->file("c"); }
    static std::string probe(const std::string& name) { return read_file(c_drive() + "/P/" + name); }

    // Each run took its path, and the probe after it saw what the first probe saw.
    static void expect_all_put_back(const std::vector<Ending>& endings, const std::string& first) {
        const std::string before = probe(first);
        for (const Ending& e : endings) {
            SCOPED_TRACE(e.name);
            const std::string output = read_file(c_drive() + "/OUT/" + e.name);
            EXPECT_TRUE(ends_with(output, e.output_tail)) << output;
            EXPECT_EQ(read_file(c_drive() + "/RC/" + e.name), "0\r\n");
            EXPECT_EQ(probe(e.name), before);
        }
    }

    static TempDir* root_;
};

TempDir* BrennickComEndings::root_ = nullptr;

TEST_F(BrennickComEndings, ProbeReportsTheBreakStateAndThreeVectors) {
    for (const auto& [first, state] : {std::pair<std::string, char>{"FIRSTON", '1'}, {"FIRSTOFF", '0'}}) {
        SCOPED_TRACE(first);
        const std::string text = probe(first);
        EXPECT_EQ(text.substr(0, 9), std::string("break ") + state + "\r\n");
        for (const char* vector : {"\r\nint 1B ", "\r\nint 23 ", "\r\nint 24 "}) {
            EXPECT_NE(text.find(vector), std::string::npos) << text;
        }
        EXPECT_EQ(text.size(), 9u + 3 * 18);
    }
}

TEST_F(BrennickComEndings, EveryEndingPutsBackBreakCheckingOnAndTheVectors) {
    expect_all_put_back(kEndingsBreakOn, "FIRSTON");
}

TEST_F(BrennickComEndings, AnEndingPutsBackBreakCheckingOff) {
    expect_all_put_back(kEndingsBreakOff, "FIRSTOFF");
}

}  // namespace
