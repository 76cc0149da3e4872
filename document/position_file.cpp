#include "document/position_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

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

std::string pendingPositionPath(const char* savePath)
{
    return std::string(savePath) + ".new";
}

namespace {

bool writeWhole(int descriptor, const std::string& text)
{
    return write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// A new file only: O_EXCL never follows a link planted in the pending name.
int createPending(const std::string& pending)
{
    int descriptor = open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (descriptor < 0 && errno == EEXIST && unlink(pending.c_str()) == 0)
        descriptor = open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    return descriptor;
}

// Where no new file can be made, the four lines go over the start of the
// file in one write and the rest is cut after them: a run killed between
// the two leaves the new lines followed by old ones, which are ignored.
void writeInPlace(const char* savePath, const std::string& text)
{
    int descriptor = open(savePath, O_WRONLY);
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
    int descriptor = createPending(pending);
    if (descriptor >= 0) {
        bool written = writeWhole(descriptor, text) && flushToStorage(descriptor);
        written = close(descriptor) == 0 && written;
        if (written && rename(pending.c_str(), savePath) == 0)
            return;
        unlink(pending.c_str());
    }
    // No new file in a folder this user may not write to, or no room for
    // one on a full disk: the file itself may still be written.
    if (access(savePath, W_OK) == 0)
        writeInPlace(savePath, text);
}
