#pragma once

// The reader's companion files (the log, the structure dump, the position
// file and its pending file) often lie in folders that other users may
// write to as well. Before it writes one, the reader makes sure the name
// holds a file of its own, so that no planted link or file turns a write
// into damage to another file.

// Whether the open file is one this user may rewrite: a regular file of
// this user's own with no other name (a planted hard link to another of
// the user's files has two).
bool isOwnPlainFile(int descriptor);

// Opens `path` for writing only when it is such a file; never follows a
// link, never waits on a FIFO. -1 otherwise.
int openOwnFile(const char* path);

// Leaves `path` naming a file of this user's own: an existing one is kept
// (and opened only when it may be written), anything else that is not a
// folder (a link, a FIFO, a file of another user or with another name) is
// removed and a new empty file made in its place, never following a link.
// The open file for writing, or -1 when there is none: a folder, a name
// another user holds in a sticky folder, a folder this user may not write
// to, a file of the user's own that may not be written.
int takeOwnFile(const char* path);
