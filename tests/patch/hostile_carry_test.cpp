// What the new QBASIC.EXE carries from the original it was copied from
// (owner, group, mode, ACL, extended attributes, its times), what cannot be
// carried and is left out, never widened, and what goes wrong while it is
// given: a refused change of owner, a link or another's file in the copy's
// place, another's file put under the original's name.
#include "tests/support/hostile.h"

namespace {

// A time long before any run.
const struct timespec kLongAgo = {946684800, 0};  // 2000-01-01

time_t mtime_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// A file capability: the kernel's revision-2 record granting CAP_NET_RAW.
std::string net_raw_capability() {
    const uint32_t record[5] = {0x02000001u, 1u << 13, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(record), sizeof record);
}

// The writer's own QBASIC.EXE is in the folder for the copy; another user's
// file, with that user's mode and a user attribute, waits outside.
void writers_program_and_their_file(Scene& s) {
    write_mode(*s.dir, "QBASIC.EXE", kUpdate, 0644);
    write_file(outside_file(s), kOriginal);
    ASSERT_EQ(0, chmod(outside_file(s).c_str(), 0640));
    ASSERT_TRUE(run_tool({"setfattr", "-n", "user.owner", "-v", "theirs", outside_file(s)}));
    ASSERT_EQ(0, chown(outside_file(s).c_str(), kNobody, kNoGroup));
}

// Once the copy is made, the writer moves its own file aside and puts the
// other user's in its place.
void their_file_put_in_place(Scene& s) {
    ASSERT_EQ(0, rename(s.dir->file("QBASIC.EXE").c_str(), s.dir->file("WRITER.EXE").c_str()));
    ASSERT_EQ(0, rename(outside_file(s).c_str(), s.dir->file("QBASIC.EXE").c_str()));
}

// The copy the writer took at the carry has the writer's bytes: it must
// not have the other user's owner, mode or attributes either.
void stolen_copy_is_not_theirs(Scene& s) {
    const std::string stolen = s.dir->file("STOLEN");
    struct stat st;
    ASSERT_EQ(0, lstat(stolen.c_str(), &st));
    EXPECT_EQ(st.st_uid, kMe) << "the writer's bytes were given the other user's owner";
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the writer's bytes were given the other user's mode";
    EXPECT_EQ(xattr_of(stolen, "user.owner"), "(none)") << "the writer's bytes were given the other user's attribute";
}

const std::vector<Row> kRows = {
    {.name = "OpenUmask",
     .what = "umask 000: the copy is private while it is written",
     .prepare = [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640); },
     .launch = {.umask_of_run = mode_t{0}, .stop_at = "read@QBASIC.EXE:1"},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0640, kMe, kMine}, {"QBASIC.EXE", kPatched, 0640, kMe, kMine}},
     .also = [](Scene& s) { EXPECT_EQ(s.saved, "0600") << "the copy's mode while it was being written"; }},
    {.name = "AclWithAWideMask",
     .what = "an ACL with a mask wider than the group, and a user attribute",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             const std::string exe = s.dir->file("QBASIC.EXE");
             ASSERT_TRUE(run_tool({"setfacl", "-m", "u:nobody:rwx,g::---", exe}));
             ASSERT_TRUE(run_tool({"setfattr", "-n", "user.origin", "-v", "MS-DOS 5.0", exe}));
             s.saved = xattr_of(exe, "system.posix_acl_access");
         },
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0670, kMe, kMine}, {"QBASIC.EXE", kPatched, 0670, kMe, kMine}},
     .also =
         [](Scene& s) {
             const std::string exe = s.dir->file("QBASIC.EXE");
             EXPECT_EQ(xattr_of(exe, "system.posix_acl_access"), s.saved) << "the same ACL: nobody rwx, group none";
             EXPECT_EQ(xattr_of(exe, "user.origin"), "MS-DOS 5.0");
         }},
    {.name = "AclThatCannotBeSet",
     .what = "an ACL that cannot be carried: the owning group keeps what the ACL gave it, write included",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             ASSERT_TRUE(run_tool({"setfacl", "-m", "u:nobody:rwx,g::rw-", s.dir->file("QBASIC.EXE")}));
         },
     .launch = {.shim = "fail-perm-copy"},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0670, kMe, kMine}, {"QBASIC.EXE", kPatched, 0660, kMe, kMine}},
     .also = [](Scene& s) { EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "system.posix_acl_access"), "(none)"); }},
    {.name = "DefaultAclOnTheFolder",
     .what = "a default ACL on the folder: the new QBASIC.EXE has the original's minimal ACL",
     .needs = {.acl = true},
     .prepare =
         [](Scene& s) {
             ASSERT_TRUE(run_tool({"setfacl", "-d", "-m", "u:nobody:rwx", s.dir->path()}));
             s.dir->write("QBASIC.EXE", kOriginal);
             ASSERT_TRUE(run_tool({"setfacl", "-b", s.dir->file("QBASIC.EXE")}));
             ASSERT_EQ(0, chmod(s.dir->file("QBASIC.EXE").c_str(), 0775));
         },
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0775, kMe, kMine}, {"QBASIC.EXE", kPatched, 0775, kMe, kMine}},
     .also =
         [](Scene& s) {
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "system.posix_acl_access"), "(none)")
                 << "no named entry, no mask";
         }},
    {.name = "SetgidFolder",
     .what = "a setgid folder, run by the owner in another group",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chown(s.dir->path().c_str(), 0, kOtherGroup));
             ASSERT_EQ(0, chmod(s.dir->path().c_str(), 02777));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0640);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
         },
     .launch = {.as_nobody = true},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0640, kNobody, kNoGroup}, {"QBASIC.EXE", kPatched, 0640, kNobody, kNoGroup}}},
    {.name = "GroupThatCannotBeCarried",
     .what = "an owner who is not in the original's group: no group bits",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chown(s.dir->path().c_str(), kNobody, kNoGroup));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0660);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kOtherGroup));
         },
     .launch = {.as_nobody = true},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0660, kNobody, kOtherGroup},
               {"QBASIC.EXE", kPatched, 0600, kNobody, kNoGroup}}},
    {.name = "TheTwoTimes",
     .what = "the patched QBASIC.EXE has the run's time, QBASIC.BAK the original's",
     .prepare =
         [](Scene& s) {
             program_only(s);
             const struct timespec times[2] = {kLongAgo, kLongAgo};
             ASSERT_EQ(0, utimensat(AT_FDCWD, s.dir->file("QBASIC.EXE").c_str(), times, 0));
         },
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also =
         [](Scene& s) {
             EXPECT_EQ(mtime_of(s.dir->file("QBASIC.BAK")), kLongAgo.tv_sec);
             EXPECT_GE(mtime_of(s.dir->file("QBASIC.EXE")), s.started);
         }},
    {.name = "CarryThatFails",
     .what = "the owner's change fails (EIO): the copy goes, and the user is told",
     .prepare = program_only,
     .launch = {.shim = "eio-fchown"},
     .out = run_ending_with(lines::kNotFinished),
     .after = {kUntouched}},
    {.name = "SymlinkBeforeTheCarry",
     .what = "QBASIC.$$$ a link to another's file when what it carries is given",
     .prepare = program_and_their_file,
     .launch = {.shim = "symlink@carry={outside}"},
     .out = as_text(untrapped_lines("File not found", kPlaceDeleteWorkingCopy)),
     .after = {{.name = "QBASIC.$$$", .link = "{outside}"}, kUntouched},
     .outside_after = kOutside},
    {.name = "HardLinkBeforeTheCarry",
     .what = "QBASIC.$$$ a hard link of another's file when what it carries is given",
     .prepare = program_and_their_file,
     .launch = {.shim = "link@carry={outside}"},
     .out = as_text(untrapped_lines("File not found", kPlaceDeleteWorkingCopy)),
     .after = {{"QBASIC.$$$", kOutside}, kUntouched},
     .outside_after = kOutside},
    {.name = "SetUserIdOriginal",
     .what = "a set-user-ID, set-group-ID original: the new QBASIC.EXE has neither bit",
     .needs = {.root = true},
     .prepare = [](Scene& s) { write_mode(*s.dir, "QBASIC.EXE", kOriginal, 06755); },
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 06755, kMe, kMine}, {"QBASIC.EXE", kPatched, 0755, kMe, kMine}}},
    {.name = "FileCapabilitiesAreNotCarried",
     .what = "an original with a file capability: the new QBASIC.EXE has none",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             program_only(s);
             const std::string capability = net_raw_capability();
             ASSERT_EQ(0, setxattr(s.dir->file("QBASIC.EXE").c_str(), "security.capability", capability.data(),
                                   capability.size(), 0));
         },
     .out = kDone,
     .after = {kBackedUp, kPatchedProgram},
     .also =
         [](Scene& s) {
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.BAK"), "security.capability"), net_raw_capability());
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "security.capability"), "(none)");
         }},
    {.name = "CarryReadsTheFileCopied",
     .what = "the writer's QBASIC.EXE copied, another's put in its place, the copy stolen at its change of owner",
     .needs = {.root = true, .acl = true},
     .prepare = writers_program_and_their_file,
     .launch = {.stop_at = "close@QBASIC.$$$:2", .on_stop = their_file_put_in_place, .shim = "steal@fchown=STOLEN"},
     .out = kChangedMeanwhile,
     .after = {{"QBASIC.EXE", kOriginal, 0640, kNobody, kNoGroup},
               {"WRITER.EXE", kUpdate, 0644},
               {"STOLEN", patched_at(kUpdate, 150000)}},
     .also = stolen_copy_is_not_theirs},
    {.name = "RootRunWhoseChangeOfOwnerIsRefused",
     .what = "a root run whose change of owner is refused (EPERM): the copy is not left root's",
     .needs = {.root = true},
     .prepare =
         [](Scene& s) {
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0600);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
         },
     .launch = {.shim = "eperm-fchown"},
     .out = run_ending_with(lines::kNotFinished),
     .after = {{"QBASIC.EXE", kOriginal, 0600, kNobody, kNoGroup}}},
    {.name = "AttributeTheRunnerMayNotSet",
     .what = "an original with a security attribute that its owner may not set: left out, the patch goes on",
     .needs = {.root = true, .acl = true},
     .prepare =
         [](Scene& s) {
             ASSERT_EQ(0, chown(s.dir->path().c_str(), kNobody, kNoGroup));
             write_mode(*s.dir, "QBASIC.EXE", kOriginal, 0644);
             ASSERT_EQ(0, chown(s.dir->file("QBASIC.EXE").c_str(), kNobody, kNoGroup));
             ASSERT_EQ(0, setxattr(s.dir->file("QBASIC.EXE").c_str(), "security.brennick", "x", 1, 0));
         },
     .launch = {.as_nobody = true},
     .out = kDone,
     .after = {{"QBASIC.BAK", kOriginal, 0644, kNobody, kNoGroup}, {"QBASIC.EXE", kPatched, 0644, kNobody, kNoGroup}},
     .also =
         [](Scene& s) {
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.BAK"), "security.brennick"), "x");
             EXPECT_EQ(xattr_of(s.dir->file("QBASIC.EXE"), "security.brennick"), "(none)");
         }},
};

INSTANTIATE_TEST_SUITE_P(Carry, Hostile, ::testing::ValuesIn(kRows), row_name);

}  // namespace
