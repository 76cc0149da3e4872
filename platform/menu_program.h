#pragma once

// Where the system menu lives. Every way out of the viewer replaces the
// process with this program, started from this directory. The build fixes
// both (MENU_DIR and MENU_PROGRAM), so a test build can point them at a
// stand-in that records how it was started.
const char* menuDirectory();
const char* menuProgram();
