// The DOS file services on the host (contract: services.h).
#include "platform/posix/services.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/dos_names.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/host_files.h"

namespace {

// The "INT 24h vectors" here are only values: the platform's own handler in
// force at start, and the library's, whose presence turns device errors into
// records instead of failures.
const uint32_t kPlatformInt24 = 0xF000FF53;
const uint32_t kLibraryInt24 = 0x0B7E0024;

const uint8_t kDosMajor = 5;        // the DOS whose editor the program patches
const DosCode kFailOnInt24 = 0x53;  // a device error with no handler to ignore it
const DosCode kInvalidAccessCode = 12;
const DosCode kInvalidFunction = 1;
const uint16_t kFirstOwnHandle = 5;  // DOS opens 0..4 for every program
const int kHandleLimit = 4096;

struct State {
    uint32_t int24;
    uint8_t break_on;
    unsigned char* dta;
    uint16_t extended;
    bool critical;
    CriticalRecord record;
    bool own[kHandleLimit];      // opened by these services
    bool written[kHandleLimit];  // to be committed before it is closed
};

State state = {kPlatformInt24, 0, nullptr, 0, false, {0, 0, 0}, {}, {}};

// A failed host call in DOS terms. A device error under the library's handler
// is recorded and the service then "succeeds", as DOS does after Ignore.
DosCode fail(int err) {
    HostError error = host_error(err);
    if (!error.device) {
        state.extended = error.extended;
        return error.code;
    }
    if (state.int24 == kLibraryInt24) {
        state.extended = error.extended;
        state.record.device_code = error.code;
        state.record.has_extended = 1;
        state.record.extended = error.extended;
        state.critical = true;
        return 0;
    }
    state.extended = kFailOnInt24;
    return kFailOnInt24;
}

DosCode fail_with(DosCode code) {
    state.extended = code;
    return code;
}

bool own_handle(uint16_t handle) {
    return handle < kHandleLimit && state.own[handle];
}

// The handles a read, write, seek or stamp may use: ours, and the host's
// three standard streams.
bool usable_handle(uint16_t handle) {
    return handle <= 2 || own_handle(handle);
}

bool read_only(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
}

// Opens a regular file and gives it a handle of 5 or up. O_NONBLOCK keeps
// an open of a FIFO that appeared meanwhile from waiting for a writer.
int open_regular(const char* path, int flags, mode_t mode, uint16_t& handle) {
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int err = errno;
        close(fd);
        return err;
    }
    if (!S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : ENOENT;
        close(fd);
        return err;
    }
    int own = fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(kFirstOwnHandle));
    if (own < 0) {
        int err = errno;
        close(fd);
        return err;
    }
    close(fd);
    if (own >= kHandleLimit) {
        close(own);
        return EMFILE;
    }
    fcntl(own, F_SETFL, fcntl(own, F_GETFL) & ~O_NONBLOCK);
    state.own[own] = true;
    state.written[own] = false;
    handle = static_cast<uint16_t>(own);
    return 0;
}

// What stat says of a resolved name, links followed; a dangling link is
// missing as a file.
int stat_file(const char* path, struct stat& st) {
    if (stat(path, &st) == 0) return 0;
    return errno;
}

uint16_t dos_date(const struct tm& t) {
    if (t.tm_year < 80) return (1 << 5) | 1;  // before 1980: DOS has no earlier date
    return static_cast<uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t dos_time(const struct tm& t) {
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

void put16(unsigned char* at, uint32_t value) {
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

// The find record, laid out as DOS writes it into the disk transfer area.
void fill_find_record(const char* entry_name, const struct stat& st, uint8_t attributes) {
    unsigned char* dta = state.dta;
    if (dta == nullptr) return;
    memset(dta, 0, 43);
    dta[0x15] = attributes;
    struct tm t;
    localtime_r(&st.st_mtime, &t);
    put16(dta + 0x16, dos_time(t));
    put16(dta + 0x18, dos_date(t));
    uint32_t size = st.st_size > INT32_MAX ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    put16(dta + 0x1A, size);
    put16(dta + 0x1C, size >> 16);
    for (int i = 0; i < 12 && entry_name[i] != '\0'; ++i) {
        char c = entry_name[i];
        dta[0x1E + i] = static_cast<unsigned char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);
    }
}

// The DOS attributes of an entry that stat describes.
uint8_t attributes_of(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return kAttrDirectory;
    return kAttrArchive | (read_only(st) ? kAttrReadOnly : 0);
}

// Whether a search with these attributes returns the entry: a file always (it
// is never hidden or system here), a directory only when asked for.
bool search_matches(const struct stat& st, uint16_t attributes) {
    if (attributes == kAttrVolume) return false;  // the label alone: a host folder has none
    if (S_ISREG(st.st_mode)) return true;
    return S_ISDIR(st.st_mode) && (attributes & kAttrDirectory);
}

DosCode find_in_folder(const char* folder_path, const char* pattern, uint16_t attributes);

}  // namespace

uint8_t posix_svc_dos_major() {
    return kDosMajor;
}
void posix_svc_set_dta(void* area) {
    state.dta = static_cast<unsigned char*>(area);
}
uint8_t posix_svc_get_break() {
    return state.break_on;
}
void posix_svc_set_break(uint8_t on) {
    state.break_on = on ? 1 : 0;
}
void posix_svc_get_int24(Int24Vector& vector) {
    vector.value = state.int24;
}
void posix_svc_set_int24(const Int24Vector& vector) {
    state.int24 = vector.value;
}
void posix_svc_library_int24(Int24Vector& vector) {
    vector.value = kLibraryInt24;
}

DosCode posix_svc_create(const char* name, uint16_t attributes, uint16_t& handle) {
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    const bool read_only_wanted = (attributes & kAttrReadOnly) != 0;

    struct stat st;
    if (lstat(path, &st) != 0) {
        if (int err = open_regular(path, O_RDWR | O_CREAT | O_EXCL, read_only_wanted ? 0444 : 0666, handle)) {
            return fail(err);
        }
        // An ordinary file is one its owner may write, whatever the umask.
        if (!read_only_wanted && fstat(handle, &st) == 0 && read_only(st))
            fchmod(handle, (st.st_mode & 0777) | S_IWUSR);
        host_sync_folder_of(path);
    } else {
        // Only a writable regular file may be emptied, and never through a
        // link: a link, directory, FIFO or device of that name is refused
        // like a read-only file, so a create cannot write outside the folder.
        if (!S_ISREG(st.st_mode) || read_only(st)) return fail(EACCES);
        if (int err = open_regular(path, O_RDWR | O_TRUNC | O_NOFOLLOW, 0, handle)) return fail(err);
        if (read_only_wanted) fchmod(handle, st.st_mode & 07555);
    }
    state.written[handle] = true;
    return 0;
}

DosCode posix_svc_open(const char* name, uint8_t mode, uint16_t& handle) {
    int flags;
    switch (mode & 7) {
        case 0: flags = O_RDONLY; break;
        case 1: flags = O_WRONLY; break;
        case 2: flags = O_RDWR; break;
        default: return fail_with(kInvalidAccessCode);
    }
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    struct stat st;
    if (int err = stat_file(path, st)) return fail(err);
    if (S_ISDIR(st.st_mode)) return fail(EACCES);
    if (!S_ISREG(st.st_mode)) return fail(ENOENT);
    if (flags != O_RDONLY && read_only(st)) return fail(EACCES);
    if (int err = open_regular(path, flags, 0, handle)) return fail(err);
    return 0;
}

DosCode posix_svc_close(uint16_t handle) {
    if (!own_handle(handle)) return fail(EBADF);
    int err = 0;
    if (state.written[handle]) {
        int flushed;
        do {
            flushed = fsync(handle);
        } while (flushed != 0 && errno == EINTR);
        // A file system that cannot commit (EINVAL, EROFS) has nothing to do;
        // any other failure to commit the file fails its close.
        if (flushed != 0 && errno != EINVAL && errno != EROFS) err = errno;
    }
    state.own[handle] = false;
    state.written[handle] = false;
    if (close(handle) != 0 && err == 0 && errno != EINTR) err = errno;
    return err ? fail(err) : 0;
}

DosCode posix_svc_read(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
    done = 0;
    if (!usable_handle(handle)) return fail(EBADF);
    unsigned char* at = static_cast<unsigned char*>(buffer);
    while (done < count) {
        ssize_t n = read(handle, at + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        if (n == 0) break;
        done = static_cast<uint16_t>(done + n);
    }
    return 0;
}

DosCode posix_svc_write(uint16_t handle, const void* data, uint16_t count, uint16_t& done) {
    done = 0;
    if (!usable_handle(handle)) return fail(EBADF);
    if (own_handle(handle)) state.written[handle] = true;
    if (count == 0) {
        // DOS cuts the file at its position on a write of nothing.
        if (!own_handle(handle)) return 0;
        off_t at = lseek(handle, 0, SEEK_CUR);
        if (at < 0 || ftruncate(handle, at) != 0) return fail(errno);
        return 0;
    }
    const unsigned char* from = static_cast<const unsigned char*>(data);
    while (done < count) {
        ssize_t n = write(handle, from + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        // A full disk, a quota or the largest file the system holds: DOS
        // reports the bytes that went, a short write, and no error.
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
        if (n < 0) return fail(errno);
        done = static_cast<uint16_t>(done + n);
    }
    return 0;
}

DosCode posix_svc_delete(const char* name) {
    int err = host_delete(name);
    return err ? fail(err) : 0;
}

DosCode posix_svc_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t& position) {
    if (!usable_handle(handle)) return fail(EBADF);
    // The target is worked out first, so that a refused seek leaves the
    // position where it was; only a move from the current position needs to
    // ask for it (one system call a block is what a scan should cost).
    int64_t target;
    switch (origin) {
        case kSeekStart: target = static_cast<uint32_t>(offset); break;  // DOS: CX:DX unsigned
        case kSeekCurrent: {
            off_t current = lseek(handle, 0, SEEK_CUR);
            if (current < 0) return fail(errno);
            target = static_cast<int64_t>(current) + offset;
            break;
        }
        case kSeekEnd: {
            struct stat st;
            if (fstat(handle, &st) != 0) return fail(errno);
            target = static_cast<int64_t>(st.st_size) + offset;
            break;
        }
        default: return fail_with(kInvalidFunction);
    }
    if (target < 0) return fail(EINVAL);
    if (target > INT32_MAX) return fail(EOVERFLOW);  // the position stays where it was
    if (lseek(handle, static_cast<off_t>(target), SEEK_SET) < 0) return fail(errno);
    position = static_cast<uint32_t>(target);
    return 0;
}

DosCode posix_svc_get_attributes(const char* name, uint16_t& attributes) {
    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) return fail(err);
    struct stat st;
    if (lstat(path, &st) != 0) return fail(errno);
    if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) {
        attributes = kAttrArchive;  // a dangling link: a name in the folder, but no file
        return 0;
    }
    attributes = attributes_of(st);
    return 0;
}

DosCode posix_svc_find_first(const char* name, uint16_t attributes) {
    const char* last = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') last = p + 1;
    }
    if (has_wildcards(last)) {
        char folder_name[PATH_MAX];
        size_t length = static_cast<size_t>(last - name);
        if (length >= sizeof folder_name) return fail(ENAMETOOLONG);
        memcpy(folder_name, name, length);
        folder_name[length] = '\0';
        if (length == 0) strcpy(folder_name, ".");
        char folder_path[PATH_MAX];
        if (int err = resolve_dos_name(folder_name, folder_path, sizeof folder_path)) return fail(err);
        struct stat st;
        if (stat(folder_path, &st) != 0 || !S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        return find_in_folder(folder_path, last, attributes);
    }

    char path[PATH_MAX];
    if (int err = resolve_dos_name(name, path, sizeof path)) {
        // An ambiguous name is there, only not one file: "not found" would
        // tell the user something that is not so.
        if (err != kAmbiguousName) return fail(err);
        struct stat none = {};
        none.st_mode = S_IFREG | S_IWUSR;
        fill_find_record(last, none, kAttrArchive);
        return 0;
    }
    struct stat st;
    if (stat(path, &st) != 0) return fail(errno);
    if (!search_matches(st, attributes)) return fail(ENOENT);
    const char* entry = strrchr(path, '/');
    fill_find_record(entry ? entry + 1 : path, st, attributes_of(st));
    return 0;
}

// The stamp: the modification time (seconds in two words, nanoseconds), the
// permission bits and the owner, so that the copy looks like its source.
DosCode posix_svc_get_stamp(uint16_t handle, FileStamp& stamp) {
    if (!usable_handle(handle)) return fail(EBADF);
    struct stat st;
    if (fstat(handle, &st) != 0) return fail(errno);
    uint64_t seconds = static_cast<uint64_t>(st.st_mtim.tv_sec);
    stamp.part[0] = static_cast<uint32_t>(seconds);
    stamp.part[1] = static_cast<uint32_t>(seconds >> 32);
    stamp.part[2] = static_cast<uint32_t>(st.st_mtim.tv_nsec);
    stamp.part[3] = static_cast<uint32_t>(st.st_mode & 0777);
    stamp.part[4] = static_cast<uint32_t>(st.st_uid);
    stamp.part[5] = static_cast<uint32_t>(st.st_gid);
    return 0;
}

DosCode posix_svc_set_stamp(uint16_t handle, const FileStamp& stamp) {
    if (!usable_handle(handle)) return fail(EBADF);
    // The owner first (only root may give a file away; it clears set-id
    // bits), then the source's permission bits, with the owner's write bit:
    // the copy stays an ordinary file, and the patch must be able to write it.
    if (own_handle(handle)) {
        if (geteuid() == 0) {
            (void)fchown(handle, static_cast<uid_t>(stamp.part[4]), static_cast<gid_t>(stamp.part[5]));
        }
        (void)fchmod(handle, static_cast<mode_t>(stamp.part[3] & 0777) | S_IWUSR);
    }
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time is not DOS's business
    times[1].tv_sec = static_cast<time_t>((static_cast<uint64_t>(stamp.part[1]) << 32) | stamp.part[0]);
    times[1].tv_nsec = static_cast<long>(stamp.part[2]);
    if (futimens(handle, times) != 0) return fail(errno);
    return 0;
}

uint16_t posix_svc_extended_error() {
    return state.extended;
}

bool posix_svc_critical_take(CriticalRecord& record) {
    if (!state.critical) return false;
    state.critical = false;
    record = state.record;
    return true;
}

namespace {

DosCode find_in_folder(const char* folder_path, const char* pattern, uint16_t attributes) {
    int dir_fd = open(folder_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return fail(errno == ENOENT ? ENOTDIR : errno);
    DIR* dir = fdopendir(dir_fd);
    if (dir == nullptr) {
        close(dir_fd);
        return fail(errno);
    }
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
        if (!wildcard_match(pattern, entry->d_name)) continue;
        struct stat st;
        if (fstatat(dir_fd, entry->d_name, &st, 0) != 0 || !search_matches(st, attributes)) continue;
        fill_find_record(entry->d_name, st, attributes_of(st));
        found = true;
        break;
    }
    closedir(dir);
    return found ? 0 : fail(ENOENT);
}

}  // namespace
