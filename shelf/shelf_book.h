#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of the library: a document and how far the reader got in it, from
// the two files the reader keeps beside it (`book.djvu.dump`, the page
// count; `book.djvu.save`, the reading position), read with the reader's own
// parsers and never written.
struct ShelfBook {
    std::string path;
    std::string name;  // the file's name without its ".djvu" or ".djv"
    int32_t pageCount; // 0: no usable page description yet (never opened)
    int32_t page;      // the page the reader resumes at; 0: no position to read
    int64_t readTime;  // the position's modification time, when there is one

    bool read() const { return page > 0; }
};

// The row of the document at `path`. A missing or unreadable ".save" (or
// one that is not a plain file) counts as never read; a ".save" the reader
// could read gives the page it would open at, kept within the page count.
ShelfBook readShelfBook(const std::string& path);

// The library's order: books read, newest position first; then the others,
// by name as the screen shows it (shelf/shelf_text.h: "Čechov" among the
// C's, names in letters it cannot show after the others), letters compared
// without case and numbers by their value ("volume 2" before "volume 10");
// ties by path.
bool comesBefore(const ShelfBook& one, const ShelfBook& other);
void orderShelf(std::vector<ShelfBook>* books);

// The row's second line: "page 12 of 340", "340 pages" for a book not read
// yet, "page 12" without a page count, "not opened yet" with neither.
std::string progressText(const ShelfBook& book);
