// Device errors and DOS answers that no real disk here gives, injected by the
// simulated platform (tests/sim) around the real POSIX services.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fileservices/fileservices.h"
#include "fileservices/frame.h"
#include "platform/services.h"
#include "tests/fileservices/open_handles.h"
#include "tests/sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_string.h"

namespace {

const uint32_t kPreviousHandler = 0x12345678u;
const int kNotReady = 2;        // device code of a drive that is not ready: number 71
const int kWriteProtected = 0;  // number 70

SimFault device_error(SimCall call, int nth = 1, int code = kNotReady) {
    SimFault fault;
    fault.call = call;
    fault.nth = nth;
    fault.device_code = code;
    return fault;
}

// Codes and extended codes as DOS numbers them (0: none).
SimFault dos_error(SimCall call, uint16_t code, uint16_t extended = 0, int nth = 1) {
    SimFault fault;
    fault.call = call;
    fault.nth = nth;
    fault.dos_code = static_cast<DosError>(code);
    fault.extended = static_cast<DosError>(extended);
    return fault;
}

SimFault short_transfer(SimCall call, int count, int nth = 1) {
    SimFault fault;
    fault.call = call;
    fault.nth = nth;
    fault.short_count = count;
    return fault;
}

SimFault with_code(SimFault fault, uint16_t code) {
    fault.dos_code = static_cast<DosError>(code);
    return fault;
}

SimFault with_extended(SimFault fault, uint16_t extended) {
    fault.extended = static_cast<DosError>(extended);
    return fault;
}

// Opens the folder's data file behind the simulation's back: not counted.
FileHandle open_data() {
    uint16_t handle = 0;
    EXPECT_EQ(__real_svc_open("DATA.BIN", 2, handle), DosError::None);
    return static_cast<FileHandle>(handle);
}

class Critical : public ::testing::Test {
protected:
    TempDir dir;
    ScopedChdir here{dir.path()};

    void SetUp() override {
        dir.write("DATA.BIN", std::string(100, 'd'));
        sim_reset();
        sim_set_vector(kPreviousHandler);
    }

    // Every service ran under the library's handler, and the one in force
    // before is back.
    void expect_handler_in_place() {
        EXPECT_EQ(sim_vector(), kPreviousHandler);
        EXPECT_EQ(sim_calls_outside_library(), 0);
    }

    // The Last-error number that a routine on the data file leaves under the
    // fault (the file opened and closed behind the simulation's back).
    static int16_t number_on_data(const SimFault& fault, void (*routine)(const FileHandle& handle)) {
        sim_reset();
        sim_inject(fault);
        FileHandle handle = open_data();
        const uint16_t opened = static_cast<uint16_t>(handle);
        routine(handle);
        __real_svc_close(opened);
        return ERRORNUMBER();
    }

    // FILEEXISTS on DOS of that major version, under the fault: no, with
    // that Last-error number.
    static void expect_not_there(const SimFault& fault, int16_t number, uint8_t dos_major = 5) {
        sim_reset();
        sim_set_dos_major(dos_major);
        sim_inject(fault);
        TestString name("DATA.BIN");
        EXPECT_EQ(FILEEXISTS(name), 0);
        EXPECT_EQ(ERRORNUMBER(), number);
    }
};

// Each routine, struck by a drive that is not ready at the service that does
// its work, ends at its error exit with its failure value.
TEST_F(Critical, EachRoutineEndsAtItsErrorExit) {
    struct Row {
        const char* routine;
        SimFault fault;
        // Runs the routine; returns its failure value check.
        std::function<bool()> run;
    } rows[] = {
        {"FILEEXISTS", device_error(SimCall::FindFirst),
         [] {
             TestString n("DATA.BIN");
             return FILEEXISTS(n) == 0;
         }},
        {"FILEEXISTS at the transfer address", device_error(SimCall::SetDta),
         [] {
             TestString n("DATA.BIN");
             return FILEEXISTS(n) == 0;
         }},
        {"OPENFILE", with_code(device_error(SimCall::Open), 5),
         [] {
             TestString n("DATA.BIN");
             FileHandle h = 1;
             OPENFILE(n, h);
             return h == -1;
         }},
        {"CLOSEFILE", device_error(SimCall::Close),
         [] {
             FileHandle h = open_data();
             CLOSEFILE(h);
             return true;
         }},
        {"READFILE", device_error(SimCall::Read),
         [] {
             FileHandle h = open_data();
             TestString b(blanks(500));  // would be a short read
             READFILE(h, b);
             __real_svc_close(h);
             return true;
         }},
        {"WRITEFILE", device_error(SimCall::Write),
         [] {
             FileHandle h = open_data();
             TestString b("abc");
             WRITEFILE(h, b);
             __real_svc_close(h);
             return true;
         }},
        {"SEEKFILE", device_error(SimCall::Seek),
         [] {
             FileHandle h = open_data();
             SEEKFILE(h, 5);
             __real_svc_close(h);
             return true;
         }},
        {"FILEATTRIBUTES", device_error(SimCall::GetAttributes),
         [] {
             TestString n("DATA.BIN");
             return FILEATTRIBUTES(n) == -1;
         }},
        {"SETATTRIBUTES", device_error(SimCall::SetAttributes),
         [] {
             TestString n("DATA.BIN");
             SETATTRIBUTES(n, kAttrReadOnly);
             return true;
         }},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.routine);
        sim_reset();
        sim_set_vector(kPreviousHandler);
        sim_inject(row.fault);
        EXPECT_TRUE(row.run()) << "wrong failure value";
        EXPECT_EQ(ERRORNUMBER(), 71);
        expect_handler_in_place();
    }
}

// Each of its three moves of the file pointer (to learn the position, the
// length, and to go back) ends FILESIZE at its error exit.
TEST_F(Critical, FileSizeAtEachOfItsMoves) {
    for (int move : {1, 2, 3}) {
        SCOPED_TRACE("move " + std::to_string(move));
        sim_reset();
        sim_set_vector(kPreviousHandler);
        sim_inject(device_error(SimCall::Seek, move));
        FileHandle handle = open_data();
        EXPECT_EQ(FILESIZE(handle), -1);
        __real_svc_close(static_cast<uint16_t>(handle));
        EXPECT_EQ(ERRORNUMBER(), 71);
        EXPECT_EQ(sim_calls(SimCall::Seek), move) << "a move after the device error";
        expect_handler_in_place();
    }
}

// COPYFILE of SOURCE.BIN, which fails at that stage.
void copy_source_reaching(int16_t failed_stage) {
    TestString source("SOURCE.BIN"), destination("COPY.BIN"), buffer(blanks(2048));
    int16_t stage = -7;
    COPYFILE(source, destination, buffer, stage);
    EXPECT_EQ(stage, failed_stage);
}

// A device error that DOS answers with Ignore can leave the open or create
// done: the handle it gave is closed again before the error exit, and the
// number stays the device's, whatever that close meets.
TEST_F(Critical, NoHandleLeftOpenAfterADeviceError) {
    dir.write("SOURCE.BIN", std::string(3000, 's'));
    struct Row {
        const char* what;
        SimCall struck;
        std::function<void()> run;
        int closes;
    } rows[] = {
        {"OPENFILE", SimCall::Open,
         [] {
             TestString name("DATA.BIN");
             FileHandle handle = 1;
             OPENFILE(name, handle);
             EXPECT_EQ(handle, -1);
         },
         1},
        {"COPYFILE, opening the source", SimCall::Open, [] { copy_source_reaching(kCopyStageSource); }, 1},
        {"COPYFILE, creating the destination", SimCall::Create, [] { copy_source_reaching(kCopyStageDestination); },
         2},  // the copy, then the source
    };
    for (Row& row : rows) {
        for (bool close_struck_too : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (close_struck_too ? ", the close write-protected" : ""));
            sim_reset();
            sim_set_vector(kPreviousHandler);
            sim_inject(device_error(row.struck));  // DOS still does the call
            if (close_struck_too) sim_inject(device_error(SimCall::Close, 1, kWriteProtected));
            const int before = open_handles();
            row.run();
            EXPECT_EQ(open_handles(), before) << "a handle was left open";
            EXPECT_EQ(sim_calls(SimCall::Close), row.closes);
            EXPECT_EQ(ERRORNUMBER(), 71);
            expect_handler_in_place();
            if (dir.exists("COPY.BIN")) std::remove(dir.file("COPY.BIN").c_str());
        }
    }
}

TEST_F(Critical, DeviceCodesBecomeNumbers) {
    struct Row {
        int device_code;
        int16_t number;
    } rows[] =
        {
            {0, 70},  {1, 68},   {2, 71},   {3, 57},     {4, 57},      {5, 57},
            {6, 57},  {7, 72},   {8, 57},   {9, 27},     {10, 25},     {11, 57},
            {12, 57}, {13, 127}, {14, 127}, {0xFF, 127}, {0x0102, 71}, {0xFF09, 27},  // only the low byte counts
        };
    for (uint8_t major : {2, 5}) {
        for (const Row& row : rows) {
            SCOPED_TRACE("DOS " + std::to_string(major) + ", device code " + std::to_string(row.device_code));
            expect_not_there(device_error(SimCall::FindFirst, 1, row.device_code), row.number, major);
        }
    }
}

// A read or a write that moves fewer bytes than asked has its routine's own
// number: input past end for READFILE, disk full for WRITEFILE.
TEST_F(Critical, ShortTransfersHaveTheirRoutinesNumber) {
    const struct {
        const char* routine;
        SimCall call;
        void (*run)(const FileHandle& handle);
        int16_t number;
    } rows[] = {
        {"READFILE", SimCall::Read,
         [](const FileHandle& handle) {
             TestString bytes("abcdef");
             READFILE(handle, bytes);
         },
         62},
        {"WRITEFILE", SimCall::Write,
         [](const FileHandle& handle) {
             TestString bytes("abcdef");
             WRITEFILE(handle, bytes);
         },
         61},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.routine);
        EXPECT_EQ(number_on_data(short_transfer(row.call, 2), row.run), row.number);
    }
}

TEST_F(Critical, SharingAndLockViolationsOnDos3AndLater) {
    struct Row {
        uint8_t major;
        uint16_t extended;
        int16_t number;
    } rows[] = {
        {5, 0x20, 86},                 // sharing violation
        {5, 0x21, 85},                 // lock violation
        {5, 0x15, 71},                 // anything else: the device's number
        {3, 0x20, 86}, {2, 0x20, 71},  // DOS 2 knows no extended errors
        {2, 0x21, 71},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("DOS " + std::to_string(row.major) + ", extended " + std::to_string(row.extended));
        sim_reset();
        sim_set_dos_major(row.major);
        sim_inject(with_code(with_extended(device_error(SimCall::Open), row.extended), 5));
        TestString name("DATA.BIN");
        FileHandle handle = 1;
        OPENFILE(name, handle);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(ERRORNUMBER(), row.number);
    }
}

TEST_F(Critical, ADeviceErrorOutsideTheLibraryIsNotItsBusiness) {
    // With the platform's handler in force DOS calls that one: the library
    // sees no flag, and the number of a routine run later is its own.
    sim_inject(device_error(SimCall::Read));
    uint16_t done = 0;
    char byte = 0;
    FileHandle handle = open_data();
    (void)svc_read(static_cast<uint16_t>(handle), &byte, 1, done);
    __real_svc_close(handle);
    TestString name("DATA.BIN");
    EXPECT_EQ(FILEEXISTS(name), -1);
    EXPECT_EQ(ERRORNUMBER(), 0);
}

// The main flow's own delete and rename meet a device error outside the
// library: the simulation fails them as the host does, with the device code
// and the function's own code after Fail (delete 02h, rename 03h).
TEST_F(Critical, StepsOutsideTheLibraryFailAsAfterFail) {
    const struct {
        SimCall call;
        uint16_t code;
    } rows[] = {{SimCall::PlatDelete, 0x02}, {SimCall::PlatRename, 0x03}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        sim_reset();
        sim_inject(device_error(row.call, 1, kWriteProtected));
        TestString from("DATA.BIN"), to("DATA.BAK");
        const OpOutcome outcome = row.call == SimCall::PlatDelete ? plat_delete(from) : plat_rename(from, to);
        EXPECT_EQ(outcome.device_code, kWriteProtected);
        EXPECT_EQ(code_of(outcome.code), row.code);
    }
    EXPECT_TRUE(path_exists("DATA.BIN"));
}

TEST_F(Critical, RoutinesAskNothingOfDosForWhatTheyRefuse) {
    struct Row {
        const char* what;
        std::function<void()> run;
        int16_t number;
    } rows[] = {
        // The standard handles, 0 to 4, are refused without asking DOS.
        {"CLOSEFILE 0 to 4",
         [] {
             for (FileHandle h = 0; h <= 4; ++h) CLOSEFILE(h);
         },
         52},
        {"SEEKFILE 0",
         [] {
             FileHandle h = 0;
             SEEKFILE(h, 10);
         },
         52},
        {"READFILE empty",
         [] {
             FileHandle h = 7;
             TestString b("");
             READFILE(h, b);
         },
         83},
        {"WRITEFILE empty",
         [] {
             FileHandle h = 7;
             TestString b("");
             WRITEFILE(h, b);
         },
         83},
        {"OPENFILE empty name",
         [] {
             FileHandle h = 7;
             TestString n("");
             OPENFILE(n, h);
         },
         64},
        {"FILEEXISTS long name",
         [] {
             TestString n(std::string(65, 'x'));
             FILEEXISTS(n);
         },
         64},
        {"COPYFILE 64-byte buffer",
         [] {
             TestString s("DATA.BIN"), d("COPY.BIN"), b(blanks(64));
             int16_t stage = 9;
             COPYFILE(s, d, b, stage);
         },
         83},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        sim_reset();
        row.run();
        EXPECT_EQ(ERRORNUMBER(), row.number);
        EXPECT_EQ(sim_vector(), kSimPlatformVector);
        for (SimCall call : {SimCall::Open, SimCall::Close, SimCall::Read, SimCall::Write, SimCall::Seek,
                             SimCall::FindFirst, SimCall::Create}) {
            EXPECT_EQ(sim_calls(call), 0) << "service " << static_cast<int>(call) << " was asked";
        }
    }
}

TEST_F(Critical, FileExistsSearchesTheFindRecordArea) {
    TestString name("DATA.BIN");
    EXPECT_EQ(FILEEXISTS(name), -1);
    EXPECT_EQ(sim_dta(), find_record_area());
    EXPECT_EQ(sim_calls(SimCall::SetDta), 1);
    expect_handler_in_place();
}

// On their ordinary paths too every routine starts from number 0, runs its
// services under the library's handler and puts the previous one back.
TEST_F(Critical, RoutinesSucceedUnderTheLibraryHandler) {
    FileHandle handle = -1;
    TestString data("DATA.BIN"), copy("COPY.BIN"), four(blanks(4)), buffer(blanks(100));
    int16_t stage = -7;
    struct Row {
        const char* routine;
        std::function<void()> run;
    } rows[] = {
        {"FILEEXISTS", [&] { EXPECT_EQ(FILEEXISTS(data), -1); }},
        {"OPENFILE", [&] { OPENFILE(data, handle); }},
        {"READFILE", [&] { READFILE(handle, four); }},
        {"WRITEFILE", [&] { WRITEFILE(handle, four); }},
        {"SEEKFILE", [&] { SEEKFILE(handle, 2); }},
        {"FILESIZE", [&] { EXPECT_EQ(FILESIZE(handle), 100); }},
        {"CLOSEFILE", [&] { CLOSEFILE(handle); }},
        {"COPYFILE", [&] { COPYFILE(data, copy, buffer, stage); }},
        {"SETATTRIBUTES", [&] { SETATTRIBUTES(copy, kAttrReadOnly); }},
        {"FILEATTRIBUTES", [&] { EXPECT_EQ(FILEATTRIBUTES(copy), kAttrReadOnly | kAttrArchive); }},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.routine);
        SETERROR(99);
        row.run();
        EXPECT_EQ(ERRORNUMBER(), 0);
        expect_handler_in_place();
    }
    EXPECT_EQ(stage, kCopyStageDestination);
    EXPECT_EQ(dir.read("COPY.BIN"), dir.read("DATA.BIN"));
}

// The DOS codes a service can return, through the error table, as CLOSEFILE
// records them: each distinct number, and codes past the table's end.
TEST_F(Critical, DosCodesBecomeNumbers) {
    struct Row {
        uint16_t code;
        int16_t number;
    } rows[] = {
        {1, 127}, {2, 53},  {3, 76},  {4, 78},  {5, 75},   {6, 52},   {7, 127},    {14, 127},
        {15, 77}, {16, 75}, {17, 74}, {18, 53}, {33, 127}, {34, 127}, {0x40, 127}, {0xFFFF, 127},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(
            number_on_data(dos_error(SimCall::Close, row.code), [](const FileHandle& handle) { CLOSEFILE(handle); }),
            row.number);
    }
}

TEST_F(Critical, FileExistsReportsFailuresOtherThanNotFound) {
    struct Row {
        uint16_t code;
        int16_t number;
    } rows[] = {{2, 0}, {18, 53}, {3, 76}, {15, 77}, {5, 75}, {40, 127}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        expect_not_there(dos_error(SimCall::FindFirst, row.code), row.number);
    }
}

TEST_F(Critical, OpenRefinement) {
    struct Row {
        uint8_t major;
        uint16_t code;
        uint16_t extended;
        int16_t number;
        int extended_asked;
    } rows[] = {
        {5, 5, 0x20, 86, 1},                       // sharing violation
        {5, 5, 0x21, 85, 1},                       // lock violation
        {5, 5, 0x05, 75, 1},                       // plain access denied
        {3, 5, 0x20, 86, 1}, {2, 5, 0x20, 75, 0},  // below DOS 3 the code stays
        {5, 2, 0x20, 53, 0},                       // only access denied is refined
        {5, 4, 0x04, 78, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("DOS " + std::to_string(row.major) + ", code " + std::to_string(row.code));
        sim_reset();
        sim_set_dos_major(row.major);
        sim_inject(dos_error(SimCall::Open, row.code, row.extended));
        TestString name("DATA.BIN");
        FileHandle handle = 1;
        OPENFILE(name, handle);
        EXPECT_EQ(handle, -1);
        EXPECT_EQ(ERRORNUMBER(), row.number);
        EXPECT_EQ(sim_calls(SimCall::ExtendedError), row.extended_asked);
    }
}

// ---- COPYFILE ----

// COPYFILE's services by what they do to which file. Through its 2048-byte
// buffer the 5000-byte source takes three reads and three writes; the copy
// is closed before the source.
const int kSecondChunk = 2;
const int kClosingTheCopy = 1;
const int kClosingTheSource = 2;

// What a copy leaves at the destination.
enum Left { kNothingLeft, kPartLeft, kWholeLeft };

struct CopyRow {
    const char* what;
    std::vector<SimFault> faults;
    int16_t stage;
    int16_t number;
    Left destination;
    int closes;  // every file closed once
};

class CriticalCopy : public Critical {
protected:
    const std::string source_bytes = std::string(5000, 's');

    void SetUp() override {
        Critical::SetUp();
        dir.write("SOURCE.BIN", source_bytes);
    }

    void check(const CopyRow& row) {
        SCOPED_TRACE(row.what);
        sim_reset();
        sim_set_vector(kPreviousHandler);
        __real_svc_set_break(1);
        for (const SimFault& fault : row.faults) sim_inject(fault);
        TestString source("SOURCE.BIN"), destination("COPY.BIN"), buffer(blanks(2048));
        int16_t stage = -7;
        const int descriptors = open_handles();
        COPYFILE(source, destination, buffer, stage);
        EXPECT_EQ(stage, row.stage);
        EXPECT_EQ(ERRORNUMBER(), row.number);
        EXPECT_EQ(sim_calls(SimCall::Close), row.closes);
        EXPECT_EQ(open_handles(), descriptors) << "a file was left open";
        EXPECT_EQ(__real_svc_get_break(), 1) << "break checking not put back";
        expect_handler_in_place();
        switch (row.destination) {
            case kNothingLeft: EXPECT_FALSE(dir.exists("COPY.BIN")); break;
            case kPartLeft:
                ASSERT_TRUE(dir.exists("COPY.BIN"));
                EXPECT_LT(dir.read("COPY.BIN").size(), source_bytes.size());
                break;
            case kWholeLeft:
                ASSERT_TRUE(dir.exists("COPY.BIN"));
                EXPECT_EQ(dir.read("COPY.BIN"), source_bytes);
                break;
        }
        if (dir.exists("COPY.BIN")) std::remove(dir.file("COPY.BIN").c_str());
    }
};

TEST_F(CriticalCopy, Stages) {
    const SimFault short_write = short_transfer(SimCall::Write, 100, kSecondChunk);
    const CopyRow rows[] = {
        {"success", {}, kCopyStageDestination, 0, kWholeLeft, 2},
        {"device error opening the source",
         {with_code(device_error(SimCall::Open), 5)},
         kCopyStageSource,
         71,
         kNothingLeft,
         0},
        {"device error reading the source's time",
         {device_error(SimCall::GetStamp)},
         kCopyStageSource,
         71,
         kNothingLeft,
         1},
        {"device error creating the destination",
         {with_code(device_error(SimCall::Create), 5)},
         kCopyStageDestination,
         71,
         kNothingLeft,
         1},
        {"device error reading", {device_error(SimCall::Read, kSecondChunk)}, kCopyStageDestination, 71, kPartLeft, 2},
        {"device error writing", {device_error(SimCall::Write, kSecondChunk)}, kCopyStageDestination, 71, kPartLeft, 2},
        {"device error setting the time", {device_error(SimCall::SetStamp)}, kCopyStageDestination, 71, kWholeLeft, 2},
        {"device error closing the copy",
         {device_error(SimCall::Close, kClosingTheCopy)},
         kCopyStageDestination,
         71,
         kWholeLeft,
         2},
        {"device error closing the source",
         {device_error(SimCall::Close, kClosingTheSource)},
         kCopyStageDestination,
         71,
         kWholeLeft,
         2},
        {"short write", {short_write}, kCopyStageDestination, 61, kNothingLeft, 2},
        // A later record replaces the earlier one.
        {"short write, then a device error closing the copy",
         {short_write, device_error(SimCall::Close, kClosingTheCopy)},
         kCopyStagePartial,
         71,
         kPartLeft,
         2},
        {"short write, then a device error deleting the copy",
         {short_write, device_error(SimCall::Delete)},
         kCopyStageDestination,
         71,
         kNothingLeft,
         2},
        {"short write, then a device error closing the source",
         {short_write, device_error(SimCall::Close, kClosingTheSource)},
         kCopyStageDestination,
         71,
         kNothingLeft,
         2},
        {"sharing violation opening the source",
         {with_code(with_extended(device_error(SimCall::Open), 0x20), 5)},
         kCopyStageSource,
         86,
         kNothingLeft,
         0},
        // The source's open is not refined: a plain access denied.
        {"source refused", {dos_error(SimCall::Open, 5, 0x20)}, kCopyStageSource, 75, kNothingLeft, 0},
        {"read refused outright",
         {dos_error(SimCall::Read, 5, 0, kSecondChunk)},
         kCopyStageDestination,
         75,
         kNothingLeft,
         2},
        {"write refused outright",
         {dos_error(SimCall::Write, 5, 0, kSecondChunk)},
         kCopyStageDestination,
         75,
         kNothingLeft,
         2},
        {"time not readable", {dos_error(SimCall::GetStamp, 1)}, kCopyStageDestination, 0, kWholeLeft, 2},
        {"time not settable", {dos_error(SimCall::SetStamp, 1)}, kCopyStageDestination, 0, kWholeLeft, 2},
        {"device error reading break checking", {device_error(SimCall::GetBreak)}, kCopyStageNone, 71, kNothingLeft, 0},
        {"device error switching break checking off",
         {device_error(SimCall::SetBreak)},
         kCopyStageNone,
         71,
         kNothingLeft,
         0},
    };
    for (const CopyRow& row : rows) check(row);
}

// A setting read under a device error means nothing; writing it back could
// only change what the user had.
TEST_F(CriticalCopy, BreakCheckingNotWrittenBackWhenItCouldNotBeRead) {
    for (bool struck : {false, true}) {
        SCOPED_TRACE(struck ? "device error reading it" : "read");
        sim_reset();
        if (struck) sim_inject(device_error(SimCall::GetBreak));
        TestString source("SOURCE.BIN"), destination("COPY.BIN"), buffer(blanks(2048));
        int16_t stage = -7;
        COPYFILE(source, destination, buffer, stage);
        // Switched off and put back; or not touched at all.
        EXPECT_EQ(sim_calls(SimCall::SetBreak), struck ? 0 : 2);
    }
}

TEST_F(CriticalCopy, CreateRefinement) {
    dir.write("LOCKED.BIN", "keep");
    ASSERT_EQ(chmod(dir.file("LOCKED.BIN").c_str(), 0444), 0);
    dir.write("PLAIN.BIN", "keep");
    struct Row {
        const char* destination;
        uint16_t code;
        int16_t number;
    } rows[] = {
        {"NEW.BIN", 5, 67},     // denied, and no such name: too many files
        {"LOCKED.BIN", 5, 87},  // a read-only file
        {"PLAIN.BIN", 5, 75},   // denied for another reason
        {"NEW.BIN", 3, 76},     // other codes pass unchanged
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.destination) + ", code " + std::to_string(row.code));
        sim_reset();
        sim_inject(dos_error(SimCall::Create, row.code));
        TestString source("SOURCE.BIN"), destination(row.destination), buffer(blanks(100));
        int16_t stage = -7;
        COPYFILE(source, destination, buffer, stage);
        EXPECT_EQ(stage, kCopyStageDestination);
        EXPECT_EQ(ERRORNUMBER(), row.number);
        EXPECT_EQ(sim_calls(SimCall::Close), 1);  // the source only
        EXPECT_EQ(sim_calls(SimCall::Delete), 0);
        EXPECT_FALSE(dir.exists("NEW.BIN"));
    }
    EXPECT_EQ(dir.read("LOCKED.BIN"), "keep");
    EXPECT_EQ(dir.read("PLAIN.BIN"), "keep");
}

// A device error during the refinement's own query is recorded when it
// happens; the refined code, recorded after it, replaces it, and the raised
// flag sends the next guarded call (the source's close) to the error exit.
TEST_F(CriticalCopy, DeviceErrorDuringTheCreateRefinement) {
    __real_svc_set_break(1);
    sim_inject(dos_error(SimCall::Create, 5));
    sim_inject(device_error(SimCall::GetAttributes));
    TestString source("SOURCE.BIN"), destination("NEW.BIN"), buffer(blanks(100));
    int16_t stage = -7;
    COPYFILE(source, destination, buffer, stage);
    EXPECT_EQ(stage, kCopyStageDestination);
    EXPECT_EQ(ERRORNUMBER(), 67);
    EXPECT_EQ(sim_calls(SimCall::Close), 1);
    EXPECT_EQ(__real_svc_get_break(), 1);
    expect_handler_in_place();
    // The flag does not outlive the routine.
    TestString name("SOURCE.BIN");
    EXPECT_EQ(FILEEXISTS(name), -1);
    EXPECT_EQ(ERRORNUMBER(), 0);
}

}  // namespace
