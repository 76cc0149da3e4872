#include "make_pictures_runner.h"

#include "protocol/shell_word.h"

ProcessResult runMakePictures(const std::string& directory, const std::string& arguments)
{
    const std::string emulator = PICTURES_EMULATOR;
    // The emulator is a command line of its own, so a shell reads it all.
    return runProcess({"/bin/sh", "-c",
                       (emulator.empty() ? "" : emulator + " ") + quoteForShell(MAKE_PICTURES) + " " + arguments},
                      directory, {}, nullptr, 300);
}
