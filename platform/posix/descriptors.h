// The descriptors the host program holds. 0, 1 and 2 are its standard
// streams, and whatever it opens itself is 5 or above and close-on-exec:
// none of them is ever one of the five handles DOS opens for every program,
// and no file of the run becomes a standard stream (with standard output
// closed, the next open would otherwise take descriptor 1, and the lines
// printed would go into that file).
#pragma once

#include <stddef.h>

// How many descriptor numbers a run may need, the standard streams
// included. Its peak, measured (strace), is descriptor 9, at the carry: the
// lock file, the original and the working copy as found and each reopened,
// at 5 to 9, while what opens only for a moment (before its move to 5 and
// above, /etc/xattr.conf) takes 3. The rest is a margin; a test runs it at
// exactly this limit.
constexpr int kRunDescriptors = 16;

// Makes sure that the run finds kRunDescriptors numbers free to it under its
// limit of open descriptors (RLIMIT_NOFILE), counting as taken those that
// whoever started it left open: raises the soft limit that far where the
// hard one allows it. False when even the hard limit is too low.
bool have_run_descriptors();

// Fills any of 0, 1 and 2 that is closed with /dev/null, before anything else
// is opened (as sudo and OpenSSH do); false when that cannot be done.
bool open_closed_standard_streams();

// Moves a descriptor just opened (with O_CLOEXEC) to 5 or above; the
// descriptor to use from then on, or -1 (errno set, the one given closed).
// -1 in gives -1 out, errno untouched, so that it can wrap an open.
int moved_above_dos_handles(int fd);

// The folder of that name in the folder open as in (AT_FDCWD: the current
// one; "." that folder itself; a link to a folder is that folder), opened
// for reading, its entries or what it carries, and for a commit: at 5 or
// above, or -1 and errno.
int open_folder(int in, const char* name = ".");

// The path through which /proc reaches what a descriptor stands for
// (/proc/self/fd/N).
void proc_path(int fd, char (&path)[32]);

// Reopens what a descriptor opened with O_PATH stands for, for reading or
// writing (flags as for open), through /proc/self/fd: the very file found,
// never a name looked up again. The caller has checked it is a regular
// file, so nothing acts on the open. -1 and errno when it fails; without
// /proc mounted, ENOENT.
int reopen_found(int path_fd, int flags);

// Changes the mode of what a descriptor opened with O_PATH stands for (the
// same way): 0 or an errno value.
int chmod_found(int path_fd, unsigned mode);

// Commits what was written through a descriptor (fsync, again when a signal
// cut it short): 0, or the errno of a commit that failed. A file system that
// cannot commit (EINVAL, EROFS) has nothing to do, which is no failure.
int commit(int fd);

// Commits the folder open as folder (for a look-up, O_PATH will do: it is
// opened again for reading), as far as it can be: the step before it (a
// create, delete or rename) has happened either way, and a folder that cannot
// be opened (mode 0300) or committed does not undo it.
void commit_folder(int folder);

// Writes all of data, again after a signal or a part: what an output that
// is closed or gone does not take is lost, and the program goes on.
void write_whole(int fd, const void* data, size_t count);
