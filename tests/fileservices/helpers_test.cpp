// The range of the library's tables, and its helpers that no routine of the
// program calls. The tables themselves are tested through the routines
// (critical_test.cpp).
#include <gtest/gtest.h>

#include <string>

#include "fileservices/error_tables.h"
#include "fileservices/refinements.h"
#include "tests/sim/sim.h"
#include "tests/support/temp_dir.h"

namespace {

// What a routine records comes from one of the two tables, so every number
// lies between 0 and 127 whatever the code, an out-of-range one included.
TEST(ErrorTables, EveryNumberFromZeroTo127) {
    for (uint32_t code = 0; code <= 0xFFFF; ++code) {
        const int16_t number = number_of(error_number(static_cast<uint16_t>(code)));
        const int16_t device_number = number_of(device_error_number(static_cast<uint16_t>(code)));
        if (number < 0 || number > 127 || device_number < 0 || device_number > 127) {
            FAIL() << "code " << code << ": " << number << ", device " << device_number;
        }
    }
}

class Refinements : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override {
        sim_reset();
        dir.write("THERE.BIN", "x");
    }
    std::string there() const { return dir.file("THERE.BIN"); }
    std::string missing() const { return dir.file("MISSING.BIN"); }
};

TEST_F(Refinements, ExistsTurnsAccessDeniedIntoExistsWhenTheNameIsThere) {
    EXPECT_EQ(exists_refinement(5, there().c_str()), code_of(LibraryCode::Exists));
    EXPECT_EQ(number_of(error_number(exists_refinement(5, there().c_str()))), 58);
    EXPECT_EQ(exists_refinement(5, missing().c_str()), 5);
    EXPECT_EQ(exists_refinement(2, there().c_str()), 2);
    EXPECT_EQ(exists_refinement(3, missing().c_str()), 3);
}

TEST_F(Refinements, InvalidFunction) {
    struct Row {
        uint8_t major;
        uint16_t code;
        uint16_t extended;
        uint16_t result;
    } rows[] = {
        {5, 1, 0x20, 29},                                                      // invalid function first
        {5, 5, 0x20, 31}, {5, 5, 0x21, 30}, {5, 5, 0x05, 5}, {5, 2, 0x02, 5},  // any other code becomes access denied
        {2, 5, 0x20, 31},                                                      // asked whatever the DOS version
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("DOS " + std::to_string(row.major) + ", code " + std::to_string(row.code));
        sim_reset();
        sim_set_dos_major(row.major);
        SimFault fault;
        fault.call = SimCall::ExtendedError;
        fault.extended = static_cast<DosError>(row.extended);
        sim_inject(fault);
        EXPECT_EQ(invalid_function_refinement(row.code), row.result);
    }
}

TEST(Fcb, StartsAsAVolumeLabelSearchAndIsBuiltForAnAttribute) {
    const unsigned char* fcb = fcb_area();
    std::string start(reinterpret_cast<const char*>(fcb), kFcbAreaSize);
    std::string expected = std::string("\xFF\0\0\0\0\0\x08\0", 8) + std::string(11, '?') + std::string(5, '\0') +
                           std::string(11, '?') + std::string(9, '\0');
    ASSERT_EQ(expected.size(), 44u);
    EXPECT_EQ(start, expected);

    build_fcb(0x16);
    std::string built(reinterpret_cast<const char*>(fcb), kFcbAreaSize);
    expected = std::string("\xFF\0\0\0\0\0\x16\0", 8) + std::string(11, '?') + std::string(25, '\0');
    EXPECT_EQ(built, expected);
}

}  // namespace
