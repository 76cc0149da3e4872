#include "document/position_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/own_file.h"
#include "platform/storage.h"

int32_t leadingInteger(const char* text)
{
    long long value = strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

void readPositionLines(FILE* file, ReadingPosition* position)
{
    int32_t* fields[] = {&position->page, &position->subsample, &position->x, &position->y};
    char line[1024];
    int readCount = 0;
    while (fgets(line, sizeof line, file) != nullptr) {
        if (readCount < 4)
            *fields[readCount++] = leadingInteger(line);
    }
}

std::string positionText(const ReadingPosition& position)
{
    char text[64];
    // %d takes an int; int32_t is a long on some targets.
    int length = snprintf(text, sizeof text, "%d\n%d\n%d\n%d\n", static_cast<int>(position.page),
                          static_cast<int>(position.subsample), static_cast<int>(position.x),
                          static_cast<int>(position.y));
    return std::string(text, static_cast<size_t>(length));
}

namespace {

// The longest file name Linux's file systems take, in bytes.
constexpr size_t kLongestName = 255;
// A dash and eight hexadecimal digits.
constexpr size_t kHashLength = 9;

uint32_t nameHash(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (unsigned char byte : name)
        hash = (hash ^ byte) * 16777619u;
    return hash;
}

} // namespace

std::string companionPath(const char* savePath, const char* suffix)
{
    std::string path(savePath);
    size_t nameStart = path.rfind('/') + 1;
    std::string name = path.substr(nameStart);
    size_t suffixLength = strlen(suffix);
    if (name.size() + suffixLength <= kLongestName)
        return path + suffix;
    size_t kept = kLongestName - suffixLength - kHashLength;
    while (kept > 0 && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80)
        --kept;
    char hash[kHashLength + 1];
    snprintf(hash, sizeof hash, "-%08x", static_cast<unsigned>(nameHash(name)));
    return path.substr(0, nameStart) + name.substr(0, kept) + hash + suffix;
}

std::string pendingPositionPath(const char* savePath)
{
    return companionPath(savePath, ".new");
}

bool readWholePosition(const std::string& text, ReadingPosition* position)
{
    ReadingPosition read = {0, 0, 0, 0};
    int32_t* fields[] = {&read.page, &read.subsample, &read.x, &read.y};
    size_t at = 0;
    for (int32_t* field : fields) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos || end == at || end - at > 11)
            return false;
        *field = leadingInteger(text.c_str() + at);
        at = end + 1;
    }
    bool inRange = read.page >= 1 && read.subsample >= 1 && read.subsample <= 12 && read.x >= 0 && read.y >= 0;
    // Written by positionText, the text comes back from it byte for byte.
    if (!inRange || positionText(read) != text)
        return false;
    *position = read;
    return true;
}

namespace {

// Opens `path` for reading when it is a regular file, without following a
// link or waiting on a FIFO.
int openPlainFile(const char* path)
{
    int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat status;
    if (descriptor >= 0 && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

bool readPendingPosition(const std::string& pending, ReadingPosition* position)
{
    int descriptor = openPlainFile(pending.c_str());
    if (descriptor < 0)
        return false;
    // A whole position is at most 4 lines of 11 characters and a newline.
    char text[64];
    ssize_t length = isOwnPlainFile(descriptor) ? read(descriptor, text, sizeof text) : -1;
    close(descriptor);
    return length > 0 && readWholePosition(std::string(text, static_cast<size_t>(length)), position);
}

} // namespace

void readPositionFile(const char* savePath, ReadingPosition* position)
{
    ReadingPosition pending = *position;
    if (readPendingPosition(pendingPositionPath(savePath), &pending) &&
        (access(savePath, W_OK) == 0 || errno == ENOENT)) {
        *position = pending;
        return;
    }
    int descriptor = openPlainFile(savePath);
    if (descriptor < 0)
        return;
    FILE* file = fdopen(descriptor, "r");
    if (file == nullptr) {
        close(descriptor);
        return;
    }
    readPositionLines(file, position);
    fclose(file);
}

namespace {

bool writeWhole(int descriptor, const std::string& text)
{
    return write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// A new file only: O_EXCL never follows a link planted in the pending name.
// A name that cannot be freed (another user's file in a sticky folder, a
// folder) gives way to a new name that nobody can plant beforehand.
int createPending(std::string* pending, const char* savePath)
{
    int descriptor = open(pending->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0 && errno == EEXIST && unlink(pending->c_str()) == 0)
        descriptor = open(pending->c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor >= 0 || (errno != EEXIST && errno != EPERM && errno != EACCES && errno != EISDIR))
        return descriptor;
    std::string unguessable = companionPath(savePath, ".XXXXXX");
    descriptor = mkstemp(&unguessable[0]);
    if (descriptor >= 0)
        *pending = unguessable;
    return descriptor;
}

// Where no new file can be made, the four lines go over the start of the
// file in one write and the rest is cut after them: a run killed between
// the two leaves the new lines followed by old ones, which are ignored.
void writeInPlace(const char* savePath, const std::string& text)
{
    int descriptor = openOwnFile(savePath);
    if (descriptor < 0)
        return;
    if (writeWhole(descriptor, text) && flushToStorage(descriptor) &&
        ftruncate(descriptor, static_cast<off_t>(text.size())) != 0) {
    }
    close(descriptor);
}

} // namespace

void writePositionFile(const char* savePath, const ReadingPosition& position)
{
    // Renaming would replace a file this user may not write, where opening
    // it for writing would have failed.
    if (access(savePath, W_OK) != 0 && errno != ENOENT)
        return;
    std::string text = positionText(position);
    std::string pending = pendingPositionPath(savePath);
    int descriptor = createPending(&pending, savePath);
    if (descriptor >= 0) {
        bool written = writeWhole(descriptor, text) && flushToStorage(descriptor);
        written = close(descriptor) == 0 && written;
        if (written && rename(pending.c_str(), savePath) == 0) {
            flushRenameToStorage(savePath);
            return;
        }
        unlink(pending.c_str());
    }
    // No new file in a folder this user may not write to, or no room for
    // one on a full disk: the file itself may still be written.
    if (access(savePath, W_OK) == 0)
        writeInPlace(savePath, text);
}
