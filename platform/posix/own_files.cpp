// Standard input or output redirected onto one of the program's own files
// (QBASIC.EXE, QBASIC.BAK, QBASIC.$$$). The run renames, copies, replaces and
// deletes those files while it reads its answer from one or writes its lines
// into one: measured, `>> QBASIC.EXE` appended the banner to the original
// before it was copied, so that no file held the original alone; `>
// QBASIC.EXE` left an empty original whose copy of the banner (it holds
// '*.TXT') was "patched". So such a run changes nothing: it says so before
// the main flow runs, as the DOS program does.
//
// A descriptor is one of the files when it is the very file (device and
// inode) that the name finds in the current folder, looked up as the
// services look names up (host_entry.h): without regard to case, a link
// never followed, so a link's target is not the program's file.
#include "platform/posix/own_files.h"

#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_names.h"
#include "core/messages.h"
#include "core/string.h"
#include "platform/host/dos_names.h"
#include "platform/posix/descriptors.h"
#include "platform/posix/file_identity.h"
#include "platform/posix/host_entry.h"
#include "platform/program.h"

namespace {

bool ends_with(const char* text, const char* end) {
    const size_t length = strlen(text), end_length = strlen(end);
    return length >= end_length && strcmp(text + length - end_length, end) == 0;
}

// The last component of the kernel's name for what a descriptor stands for
// (/proc/self/fd): the spelling the file was opened by, or "" when that
// cannot be read. deleted: the kernel marks the name gone (another link
// may be left).
void kernel_name(int fd, char (&name)[256], bool& deleted) {
    name[0] = '\0';
    deleted = false;
    char link[32], target[PATH_MAX];
    proc_path(fd, link);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length < 0 || static_cast<size_t>(length) >= sizeof target - 1) return;
    target[length] = '\0';
    deleted = ends_with(target, " (deleted)");
    const char* slash = strrchr(target, '/');
    const char* last = slash != nullptr ? slash + 1 : target;
    if (strlen(last) < sizeof name) strcpy(name, last);
}

bool is_own_name(const char* name) {
    for (const char* own : names::kAll) {
        if (equal_ignoring_case(name, own)) return true;
    }
    return false;
}

// Whether the file may be one that the three names find. A name not spelled
// as given is looked up through the folder (name_lookup.h), which costs
// more than the kernel's name for a file of one link: that rules most out
// for nothing (a log file's, a pipe's, a terminal's). A file of several links
// may be found by another name, and so may one whose name the kernel marks
// deleted or whose name cannot be read.
bool may_have_own_name(int fd, const struct stat& st) {
    if (st.st_nlink == 0) return false;
    if (st.st_nlink > 1) return true;
    char name[256];
    bool deleted = false;
    kernel_name(fd, name, deleted);
    return name[0] == '\0' || deleted || is_own_name(name);
}

bool is_own_file(int fd) {
    struct stat st;
    FileIdentity file;
    if (fstat(fd, &st) != 0 || !may_have_own_name(fd, st) || identity_of_descriptor(fd, file, true) != 0) return false;
    for (const char* own : names::kAll) {
        // An entry spelled as given is taken without a listing; a name that
        // could be two files is none the run acts on.
        HostEntry entry;
        if (entry.look_up(own, true) == 0 && entry.is(file)) return true;
    }
    // Where the folder ignores case, the spelling the shell opened the file
    // by may be one the folder does not keep, and a FUSE file system gives
    // each spelling an inode number of its own: that very spelling, in this
    // folder, is asked for as well.
    char name[256];
    bool deleted = false;
    kernel_name(fd, name, deleted);
    HostEntry spelled;
    return !deleted && is_own_name(name) && spelled.look_at(AT_FDCWD, name, name) == 0 && spelled.is(file);
}

// Whether the stream may be one of the three files, by what the kernel
// tells of it alone.
bool may_be_own_file(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && may_have_own_name(fd, st);
}

// The line goes out whole, in one write where the output takes it.
void write_line(int fd, const char* text) {
    char line[kLineMax + 1];
    const size_t length = strnlen(text, kLineMax);
    memcpy(line, text, length);
    line[length] = '\n';
    write_whole(fd, line, length + 1);
}

}  // namespace

bool plat_stream_is_own_file(uint8_t stream) {
    return is_own_file(stream);
}

void say_before_looking(const char* line) {
    if (!may_be_own_file(STDOUT_FILENO)) {
        write_line(STDOUT_FILENO, line);
    } else if (!may_be_own_file(STDERR_FILENO)) {
        write_line(STDERR_FILENO, line);
    }
}
