// make_pictures draws the pictures that djvu320 needs beside it, and the pages
// of its sample document, from nothing but the code in this folder. The build
// runs it once per file:
//
//   make_pictures splash [--device] OUTPUT.bmp
//   make_pictures digits OUTPUT.bmp
//   make_pictures icon ICON.svg OUTPUT.bmp
//   make_pictures page NUMBER COUNT WIDTHxHEIGHT [--colour] OUTPUT
//
// A page is written as PBM for cjb2, or with --colour as PPM for c44. Every
// failure prints one line on stderr and ends with status 1.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "digit_sheet.h"
#if DJVU320_ICON
#include "icon_picture.h"
#endif
#include "image_files.h"
#include "sample_page.h"
#include "splash_picture.h"

namespace {

const char usage[] = "usage: make_pictures splash [--device] OUTPUT.bmp\n"
                     "       make_pictures digits OUTPUT.bmp\n"
                     "       make_pictures icon ICON.svg OUTPUT.bmp\n"
                     "       make_pictures page NUMBER COUNT WIDTHxHEIGHT [--colour] OUTPUT\n";

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "make_pictures: %s\n", message.c_str());
    std::exit(1);
}

[[noreturn]] void dieWithUsage(const std::string& message)
{
    std::fprintf(stderr, "make_pictures: %s\n%s", message.c_str(), usage);
    std::exit(1);
}

// Arguments after the command: the flags it allows, and the rest in order.
struct Arguments {
    std::vector<std::string> flags;
    std::vector<std::string> positional;
};

Arguments splitArguments(int argc, char** argv, const std::vector<std::string>& allowedFlags)
{
    Arguments arguments;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.size() > 1 && argument[0] == '-') {
            bool allowed = false;
            for (const std::string& flag : allowedFlags)
                allowed = allowed || flag == argument;
            if (!allowed)
                dieWithUsage("unknown option " + argument);
            arguments.flags.push_back(argument);
        } else {
            arguments.positional.push_back(argument);
        }
    }
    return arguments;
}

bool hasFlag(const Arguments& arguments, const std::string& flag)
{
    for (const std::string& given : arguments.flags)
        if (given == flag)
            return true;
    return false;
}

// Whole decimal number in [low, high], or death naming what it was meant to be.
int parseNumber(const std::string& text, int low, int high, const char* what)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        die(std::string("bad ") + what + " " + text + ": want " + std::to_string(low) + " to " +
            std::to_string(high));
    return static_cast<int>(value);
}

void save(bool (*writer)(const Raster&, const std::string&), const Raster& raster, const std::string& path)
{
    if (!writer(raster, path))
        die("cannot write " + path + ": " + std::strerror(errno));
}

void makeSplash(const Arguments& arguments)
{
    if (arguments.positional.size() != 1)
        dieWithUsage("splash wants one output file");
    const SplashControls controls =
        hasFlag(arguments, "--device") ? SplashControls::DeviceButtons : SplashControls::HostKeys;
    save(writeBmp, drawSplash(controls), arguments.positional[0]);
}

void makeDigits(const Arguments& arguments)
{
    if (arguments.positional.size() != 1)
        dieWithUsage("digits wants one output file");
    save(writeBmp, drawDigitSheet(), arguments.positional[0]);
}

#if DJVU320_ICON
void makeIcon(const Arguments& arguments)
{
    if (arguments.positional.size() != 2)
        dieWithUsage("icon wants ICON.svg OUTPUT.bmp");
    std::ifstream file(arguments.positional[0]);
    if (!file)
        die("cannot read " + arguments.positional[0]);
    std::stringstream svg;
    svg << file.rdbuf();
    Raster icon(1, 1, {0, 0, 0});
    std::string error;
    if (!drawIcon(svg.str(), icon, error))
        die(arguments.positional[0] + ": " + error);
    save(writeBmp, icon, arguments.positional[1]);
}
#endif

void makePage(const Arguments& arguments)
{
    if (arguments.positional.size() != 4)
        dieWithUsage("page wants NUMBER COUNT WIDTHxHEIGHT OUTPUT");
    const std::vector<std::string>& given = arguments.positional;
    const int count = parseNumber(given[1], 1, 9999, "page count");
    const int number = parseNumber(given[0], 1, count, "page number");
    const std::size_t cross = given[2].find('x');
    if (cross == std::string::npos)
        die("bad page size " + given[2] + ": want WIDTHxHEIGHT");
    const int width = parseNumber(given[2].substr(0, cross), kGridStep, 10000, "page width");
    const int height = parseNumber(given[2].substr(cross + 1), kGridStep, 10000, "page height");
    const bool colour = hasFlag(arguments, "--colour");
    const SamplePage page{number, count, width, height, colour};
    save(colour ? writePpm : writePbm, page.draw(), given[3]);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "splash")
        makeSplash(splitArguments(argc, argv, {"--device"}));
    else if (command == "digits")
        makeDigits(splitArguments(argc, argv, {}));
#if DJVU320_ICON
    else if (command == "icon")
        makeIcon(splitArguments(argc, argv, {}));
#endif
    else if (command == "page")
        makePage(splitArguments(argc, argv, {"--colour"}));
    else
        dieWithUsage(command.empty() ? "no command" : "unknown command " + command);
    return 0;
}
