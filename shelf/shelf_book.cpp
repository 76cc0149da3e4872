#include "shelf/shelf_book.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sys/stat.h>

#include "document/page_info.h"
#include "document/position_file.h"
#include "document/structure_dump.h"
#include "shelf/shelf_text.h"

namespace {

bool plainFile(const std::string& path, struct stat* status)
{
    return stat(path.c_str(), status) == 0 && S_ISREG(status->st_mode);
}

std::string bookName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

int32_t dumpPageCount(const std::string& dumpPath)
{
    struct stat status;
    if (!plainFile(dumpPath, &status))
        return 0;
    FILE* dump = fopen(dumpPath.c_str(), "r");
    if (dump == nullptr)
        return 0;
    int32_t pageCount = 0;
    std::vector<PageInfo*> pages;
    readStructureDump(dump, &pageCount, &pages);
    fclose(dump);
    for (PageInfo* page : pages)
        delete page;
    return std::max<int32_t>(pageCount, 0);
}

// A character of a name as the screen shows it, for sorting: letters
// without case, and the letters it cannot show ('?', which FAT allows in no
// name) after every other.
int sortedCharacter(char c)
{
    return c == '?' ? 0x7F : std::tolower(static_cast<unsigned char>(c));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Negative, zero or positive as `one` sorts before, with or after `other`:
// character by character (sortedCharacter), but a run of digits against a
// run of digits by the number it writes, so "volume 2" comes before
// "volume 10".
int compareFolded(const std::string& one, const std::string& other)
{
    size_t i = 0, k = 0;
    while (i < one.size() && k < other.size()) {
        if (isDigit(one[i]) && isDigit(other[k])) {
            size_t endOne = i, endOther = k;
            while (endOne < one.size() && isDigit(one[endOne]))
                ++endOne;
            while (endOther < other.size() && isDigit(other[endOther]))
                ++endOther;
            size_t startOne = i, startOther = k;
            while (startOne + 1 < endOne && one[startOne] == '0')
                ++startOne;
            while (startOther + 1 < endOther && other[startOther] == '0')
                ++startOther;
            const size_t lengthOne = endOne - startOne, lengthOther = endOther - startOther;
            if (lengthOne != lengthOther)
                return lengthOne < lengthOther ? -1 : 1;
            const int byValue = one.compare(startOne, lengthOne, other, startOther, lengthOther);
            if (byValue != 0)
                return byValue;
            i = endOne;
            k = endOther;
            continue;
        }
        const int a = sortedCharacter(one[i]);
        const int b = sortedCharacter(other[k]);
        if (a != b)
            return a - b;
        ++i;
        ++k;
    }
    const bool oneLeft = i < one.size(), otherLeft = k < other.size();
    return oneLeft == otherLeft ? 0 : oneLeft ? 1 : -1;
}

} // namespace

ShelfBook readShelfBook(const std::string& path)
{
    ShelfBook book{path, bookName(path), dumpPageCount(path + ".dump"), 0, 0};
    const std::string savePath = path + ".save";
    struct stat status;
    if (!plainFile(savePath, &status))
        return book;
    FILE* file = fopen(savePath.c_str(), "r");
    if (file == nullptr)
        return book;
    // The reader's own defaults and clamp: it opens a position it cannot
    // make out at page 1, and a page past the end at the last.
    ReadingPosition position = {1, 1, 0, 0};
    readPositionLines(file, &position);
    fclose(file);
    book.page = std::max<int32_t>(position.page, 1);
    if (book.pageCount > 0)
        book.page = std::min(book.page, book.pageCount);
    book.readTime = static_cast<int64_t>(status.st_mtime);
    return book;
}

bool comesBefore(const ShelfBook& one, const ShelfBook& other)
{
    if (one.read() != other.read())
        return one.read();
    if (one.read() && one.readTime != other.readTime)
        return one.readTime > other.readTime;
    const int byName = compareFolded(fontText(one.name), fontText(other.name));
    if (byName != 0)
        return byName < 0;
    return one.path < other.path;
}

void orderShelf(std::vector<ShelfBook>* books)
{
    std::sort(books->begin(), books->end(), comesBefore);
}

std::string progressText(const ShelfBook& book)
{
    const std::string count = std::to_string(book.pageCount);
    if (book.read() && book.pageCount > 0)
        return "page " + std::to_string(book.page) + " of " + count;
    if (book.read())
        return "page " + std::to_string(book.page);
    if (book.pageCount > 0)
        return book.pageCount == 1 ? "1 page" : count + " pages";
    return "not opened yet";
}
