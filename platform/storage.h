#pragma once

// How far a finished write must go before the file it went to replaces
// another. On the GP2X the power switch is the usual way to stop, so new
// bytes go out to the SD card before anything points at them; a desktop's
// file system keeps a rename after the bytes it renames.

// Brings what was written to `descriptor` to the storage itself where the
// platform needs that; false when it could not.
bool flushToStorage(int descriptor);

// Brings everything written so far to storage where the platform needs that
// (the GP2X, before the menu runs); a desktop's own write-back is left alone,
// since a sync there can take seconds behind other programs' writes.
void flushAllStorage();

// Brings a rename just made in the folder of `path` to the storage itself
// where the platform needs that: on the GP2X's vfat the renamed entry would
// otherwise wait for the kernel's flush daemon, and a cut meanwhile could
// leave the card with the folder half rewritten.
void flushRenameToStorage(const char* path);
