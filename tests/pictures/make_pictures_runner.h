#pragma once

#include <string>

#include "command_result.h"

// Runs the built make_pictures (through the cross build's emulator, if any)
// with the given shell-ready arguments, in directory.
CommandResult runMakePictures(const std::string& directory, const std::string& arguments);
