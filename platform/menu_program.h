#pragma once

// Where the system menu lives. Every way out of the viewer replaces the
// process with this program, started from this directory. The build fixes
// both (MENU_DIR and MENU_PROGRAM), so a test build can point them at a
// stand-in that records how it was started.
const char* menuDirectory();
const char* menuProgram();

// Marks every descriptor the process was started with, beyond the standard
// three, close-on-exec: none reaches a renderer or the menu the reader
// becomes. A launcher that hands the reader one end of a pipe sees that pipe
// end at the menu's start as well as at the reader's own end.
void keepStartDescriptorsFromPrograms();
