#include "make_pictures_runner.h"

CommandResult runMakePictures(const std::string& directory, const std::string& arguments)
{
    const std::string emulator = PICTURES_EMULATOR;
    return runCommand("cd " + quoteForShell(directory) + " && " + (emulator.empty() ? "" : emulator + " ") +
                      quoteForShell(MAKE_PICTURES) + " " + arguments);
}
