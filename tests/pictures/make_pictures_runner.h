#pragma once

#include <string>

#include "tests/support/test_support.h"

// Runs the built make_pictures (through the cross build's emulator, if any)
// with the given shell-ready arguments, in directory.
ProcessResult runMakePictures(const std::string& directory, const std::string& arguments);
