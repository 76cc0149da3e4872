/*
 * Reads the decoder's settings from the environment and finds a socket folder that belongs to this
 * user alone. fromEnvironment settles only the folder's name and creates nothing;
 * preparePrivateFolder makes that folder and checks it, and privateFolderBeside finds or makes a
 * substitute next to it. All three judge directories by folderIsPrivate. No state is kept between
 * calls, and the two that make folders report failure as false with the text in `why`.
 */
#include "tools/decoder_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

// The whole text must be a decimal number within low..high. Anything else gives the fallback and
// is not clamped: "90s" or "86401" for the idle time leaves the default.
int numberFrom(const char* name, int fallback, int low, int high)
{
    const char* text = getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    // Overflow needs no errno check: strtol then returns LONG_MAX or LONG_MIN, both outside the
    // ranges passed here.
    if (*end != '\0' || value < low || value > high)
        return fallback;
    return static_cast<int>(value);
}

} // namespace

DecoderSettings DecoderSettings::fromEnvironment()
{
    DecoderSettings settings;
    const char* mode = getenv("DJVU320_DECODER");
    settings.enabled = mode == nullptr || strcmp(mode, "off") != 0;
    const char* folder = getenv("DJVU320_DECODER_DIR");
    if (folder != nullptr && *folder != '\0') {
        settings.folder = folder;
    } else {
        const char* runtime = getenv("XDG_RUNTIME_DIR");
        struct stat status;
        // Only an absolute path to a private directory counts; with lstat, a link fails the test.
        if (runtime != nullptr && runtime[0] == '/' && lstat(runtime, &status) == 0 &&
            folderIsPrivate(status, geteuid()))
            settings.folder = std::string(runtime) + "/djvu320";
        else {
            settings.folder = "/tmp/djvu320-" + std::to_string(geteuid());
            settings.folderInSharedPlace = true;
        }
    }
    settings.idleSeconds = numberFrom("DJVU320_DECODER_IDLE", settings.idleSeconds, 1, 86400);
    settings.aheadMilliseconds = numberFrom("DJVU320_DECODER_AHEAD_MS", settings.aheadMilliseconds, 0, 3600000);
    settings.answerMilliseconds =
        numberFrom("DJVU320_DECODER_WAIT_MS", settings.answerMilliseconds, 1, 3600000);
    settings.stallMilliseconds = numberFrom("DJVU320_DECODER_STALL_MS", 0, 0, 3600000);
    const char* trace = getenv("DJVU320_DECODER_TRACE");
    if (trace != nullptr)
        settings.tracePath = trace;
    const char* marks = getenv("DJVU320_DECODER_MARKS");
    settings.marks = marks != nullptr && strcmp(marks, "1") == 0;
    return settings;
}

bool folderIsPrivate(const struct stat& status, uid_t owner)
{
    // The mask 07777 takes in the setuid, setgid and sticky bits, so 01700 fails just as 0750
    // does.
    return S_ISDIR(status.st_mode) && status.st_uid == owner && (status.st_mode & 07777) == 0700;
}

bool preparePrivateFolder(const std::string& folder, std::string& why)
{
    // A folder that exists already is no error here; the lstat check below decides whether it is
    // fit. Only the last part of the path is made, so a missing parent fails.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot make the folder " + folder + ": " + strerror(errno);
        return false;
    }
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0) {
        why = "cannot look at the folder " + folder + ": " + strerror(errno);
        return false;
    }
    if (!folderIsPrivate(status, geteuid())) {
        why = "the folder " + folder + " is not a private folder of this user";
        return false;
    }
    return true;
}

bool namedBeside(const std::string& folder, const std::string& name)
{
    // For "/tmp/djvu320-1000" the base is "djvu320-1000-", 13 characters, so a match has 19.
    std::string base = folder.substr(folder.rfind('/') + 1) + "-";
    return name.size() == base.size() + 6 && name.compare(0, base.size(), base) == 0 &&
           name.find('/') == std::string::npos;
}

namespace {

// The first by name of the private folders of this user beside `folder`;
// empty when there is none.
std::string firstPrivateBeside(const std::string& folder)
{
    std::string parent = folder.substr(0, folder.rfind('/'));
    DIR* entries = opendir(parent.empty() ? "/" : parent.c_str());
    if (entries == nullptr)
        return "";
    std::string first;
    while (dirent* entry = readdir(entries)) {
        std::string name = entry->d_name;
        struct stat status;
        // readdir gives no fixed order, so the smallest name is kept; lstat runs only for names
        // that could replace it.
        if (!namedBeside(folder, name) || (!first.empty() && name >= first) ||
            lstat((parent + "/" + name).c_str(), &status) != 0 || !folderIsPrivate(status, geteuid()))
            continue;
        first = name;
    }
    closedir(entries);
    return first.empty() ? "" : parent + "/" + first;
}

} // namespace

bool privateFolderBeside(std::string& folder, std::string& why)
{
    std::string found = firstPrivateBeside(folder);
    if (found.empty()) {
        std::string pattern = folder + "-XXXXXX";
        // mkdtemp writes the chosen name over the six X's and makes the folder with mode 0700,
        // which folderIsPrivate asks for.
        if (mkdtemp(&pattern[0]) == nullptr) {
            why = "cannot make a private folder beside " + folder + ": " + strerror(errno);
            return false;
        }
        // Another renderer may have made one at the same moment: the first
        // by name serves both.
        found = firstPrivateBeside(folder);
        if (found.empty()) {
            why = "no private folder beside " + folder;
            return false;
        }
    }
    folder = found;
    return true;
}
