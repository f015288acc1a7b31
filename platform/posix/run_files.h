// The files of this run, by the host path it knows them under: each file it
// created (the working copy) and the file it last opened for reading without
// having made it (the original the copy comes from). A name means that file
// from then on: whoever may write the folder can put another file, or a link,
// in its place between two calls, and none of the run's calls may then reach
// the other file.
#pragma once

#include <sys/stat.h>

// A file this run created, open as fd at path.
void run_file_created(const char* path, int fd);

// The file the run is copying, open for reading as fd at path (the last such
// open counts).
void run_file_found(const char* path, int fd);

// Whether path is the name of a file this run created.
bool run_file_is_created(const char* path);

// A create of path was asked for, whether or not it went through: a file of
// that name is the run's to delete at once, never an earlier run's backup.
void run_file_create_asked(const char* path);
bool run_file_create_was_asked(const char* path);

// 0 when the file open as fd (-1: the name itself, never following a link)
// is the file that the run created under that name, or when the run created
// none of that name; ENOENT otherwise (the run's file is no longer there), or
// the errno of a look that failed.
int run_file_check(const char* path, int fd);

// A rename went through: the file now has the new name.
void run_file_renamed(const char* from, const char* to);

// Forgets a name that was deleted.
void run_file_forget(const char* path);

// Whether what st describes (the file under path now) is the copied
// original, unchanged since it was opened: device, inode, size,
// modification and change times.
bool run_file_source_unchanged(const char* path, const struct stat& st);

// The copied original opened again for reading, when its name still holds it
// unchanged; else -1. The caller closes it.
int run_file_open_source();

// The run removed a name that removed described: when it was a hard link of
// the copied original, the original's change time moved by the run's own hand.
void run_file_link_removed(const struct stat& removed);
