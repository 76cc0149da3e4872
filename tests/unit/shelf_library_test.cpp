// The library screen's list over folders the tests lay out: what it finds,
// the order, how far each book was read, from the files the reader keeps
// beside a book.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <vector>

#include "shelf/book_search.h"
#include "shelf/shelf_book.h"
#include "shelf/shelf_picture.h"
#include "shelf/shelf_text.h"
#include "tests/support/test_support.h"

namespace {

// A file of the layout: its path under the scratch folder and what it holds;
// "<dir>" makes a folder, "<dump N>" a structure dump of N pages.
struct Entry {
    std::string path;
    std::string content;
    long ageSeconds = 0; // its modification time that long ago (0: now)
};

// One row of the table: what to lay out, which folders to search, and the exact list expected. A
// folder may be named here without being laid out, which is how a missing one is tried.
struct LayoutCase {
    const char* name;
    std::vector<Entry> entries;
    std::vector<std::string> folders; // under the scratch folder
    // Each book in the library's order: name, then its row's second line.
    std::vector<std::pair<std::string, std::string>> rows;
};

// Every page gets the same size, since only the number of pages shows in the library's rows.
std::string dumpOfPages(int pages)
{
    return dumpText(std::vector<std::pair<int, int>>(static_cast<size_t>(pages), {2550, 3300}));
}

// Builds the entries in the order given, making parent folders on the way, so a case need not list
// them.
void layOut(const ScratchDir& dir, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        const std::string path = dir / entry.path;
        // The search starts past the scratch folder's own path, which already exists. For
        // "books/one/first.djvu" it makes "books" and then "books/one"; a mkdir of a folder made
        // by an earlier entry fails and changes nothing.
        for (size_t slash = path.find('/', dir.path.size() + 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            mkdir(path.substr(0, slash).c_str(), 0755);
        // The content decides the kind of entry. For "<dump 300>" the number starts at the sixth
        // character, and stoi stops at the closing bracket.
        if (entry.content == "<dir>")
            mkdir(path.c_str(), 0755);
        else if (entry.content.rfind("<dump ", 0) == 0)
            writeFile(path, dumpOfPages(std::stoi(entry.content.substr(6))));
        else
            writeFile(path, entry.content);
        // The time is set after the content, because writing the file would bring it back to now.
        if (entry.ageSeconds != 0) {
            struct timeval now;
            gettimeofday(&now, nullptr);
            // utimes takes the access time first and the modification time second; both get the
            // same value.
            const struct timeval times[2] = {{now.tv_sec - entry.ageSeconds, 0}, {now.tv_sec - entry.ageSeconds, 0}};
            utimes(path.c_str(), times);
        }
    }
}

// Runs the steps behind the library's list in order: collect the paths, read each book, then sort.
// Sorting comes last because it needs the progress that readShelfBook finds. The folders are given
// relative to the scratch folder and made absolute here.
std::vector<ShelfBook> libraryOf(const ScratchDir& dir, const std::vector<std::string>& folders,
                                 const std::string& recent = "")
{
    std::vector<std::string> absolute;
    for (const std::string& folder : folders)
        absolute.push_back(dir / folder);
    std::vector<ShelfBook> books;
    for (const std::string& path : collectDocuments(absolute, recent, dir.path))
        books.push_back(readShelfBook(path));
    orderShelf(&books);
    return books;
}

// Pads to two digits, so the names have the same order by letters as by number, up to 99.
std::string moreThanAScreenName(int i)
{
    return std::string("volume ") + (i < 10 ? "0" : "") + std::to_string(i);
}

// The second line depends on which companion files can be used: ".save" and ".dump" give "page 12
// of 300", ".save" alone "page 5", ".dump" alone "9 pages", and neither "not opened yet". A saved
// page is held within the book, so 99 of 3 shows as page 3 and garbled text as page 1, while a
// ".save" that is a folder counts as unread. An empty or cut dump counts as none. Read books go by
// the age of their ".save"; names compare without regard to case, with accented letters beside
// their plain ones.
const LayoutCase kLayouts[] = {
    {"empty folder", {{"books/<none>", "<dir>"}}, {"books"}, {}},
    {"nested to the depth bound and no further",
     {{"books/top.djvu", ""},
      {"books/one/first.djvu", ""},
      {"books/one/two/second.djvu", ""},
      {"books/one/two/three/too deep.djvu", ""}},
     {"books"},
     {{"first", "not opened yet"}, {"second", "not opened yet"}, {"top", "not opened yet"}}},
    {"read newest first, the unread after them by name",
     {{"books/old.djvu", ""},           {"books/old.djvu.dump", "<dump 300>"},
      {"books/old.djvu.save", "12\n2\n0\n0\n", 7200},
      {"books/new.djvu", ""},           {"books/new.djvu.dump", "<dump 40>"},
      {"books/new.djvu.save", "40\n1\n0\n230\n", 60},
      {"books/Beta.djvu", ""},          {"books/Beta.djvu.dump", "<dump 1>"},
      {"books/alpha.djvu", ""},         {"books/alpha.djvu.dump", "<dump 9>"}},
     {"books"},
     {{"new", "page 40 of 40"}, {"old", "page 12 of 300"}, {"alpha", "9 pages"}, {"Beta", "1 page"}}},
    {"a book without a page description",
     {{"books/fresh.djvu", ""}, {"books/read.djvu", ""}, {"books/read.djvu.save", "5\n1\n0\n0\n"}},
     {"books"},
     {{"read", "page 5"}, {"fresh", "not opened yet"}}},
    {"positions that cannot be read, and one the reader reads as page 1",
     {{"books/folder.djvu", ""},        {"books/folder.djvu.dump", "<dump 3>"},
      {"books/folder.djvu.save", "<dir>"},
      {"books/garbled.djvu", ""},       {"books/garbled.djvu.dump", "<dump 3>"},
      {"books/garbled.djvu.save", "\x01\x02 not a number\n"},
      {"books/past.djvu", ""},          {"books/past.djvu.dump", "<dump 3>"},
      {"books/past.djvu.save", "99\n1\n0\n0\n", 30}},
     {"books"},
     {{"garbled", "page 1 of 3"}, {"past", "page 3 of 3"}, {"folder", "3 pages"}}},
    {"a page description cut short or empty",
     {{"books/empty.djvu", ""}, {"books/empty.djvu.dump", ""}, {"books/cut.djvu", ""},
      {"books/cut.djvu.dump", "  FORM:DJVM [10]\n    DIRM [50]         Document dir"}},
     {"books"},
     {{"cut", "not opened yet"}, {"empty", "not opened yet"}}},
    {"names with spaces and letters beyond ASCII, in their letters' order",
     {{"books/\xC4\x8C" "echov \xE2\x80\x93 Stories.djvu", ""},
      {"books/\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 i mir.djvu", ""},
      {"books/a tale of two cities.DJVU", ""},
      {"books/dream.djv", ""}},
     {"books"},
     {{"a tale of two cities", "not opened yet"},
      {"\xC4\x8C" "echov \xE2\x80\x93 Stories", "not opened yet"},
      {"dream", "not opened yet"},
      {"\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 i mir", "not opened yet"}}},
    {"only documents: not the files beside them, hidden ones or others",
     {{"books/book.djvu", ""},           {"books/book.djvu.dump", "<dump 2>"},
      {"books/book.djvu.save", "2\n1\n0\n0\n"},
      {"books/book.djvu.save.new", "1\n"},
      {"books/.hidden.djvu", ""},         {"books/.tools/inside.djvu", ""},
      {"books/two\nlines.djvu", ""},
      {"books/notes.txt", ""},            {"books/djvu", ""},
      {"books/.djvu", ""}},
     {"books"},
     {{"book", "page 2 of 2"}}},
    {"numbers in names by their value",
     {{"books/volume 10.djvu", ""}, {"books/volume 2.djvu", ""}, {"books/volume 02b.djvu", ""},
      {"books/volume 1.djvu", ""}, {"books/volume.djvu", ""}, {"books/Volume 10 and 11.djvu", ""}},
     {"books"},
     {{"volume", "not opened yet"}, {"volume 1", "not opened yet"}, {"volume 2", "not opened yet"},
      {"volume 02b", "not opened yet"}, {"volume 10", "not opened yet"},
      {"Volume 10 and 11", "not opened yet"}}},
    {"two folders, one missing",
     {{"a/one.djvu", ""}, {"b/two.djvu", ""}},
     {"a", "missing", "b"},
     {{"one", "not opened yet"}, {"two", "not opened yet"}}},
};

} // namespace

TEST(ShelfLibrary, ListsOrdersAndReadsProgressOverATableOfFolders)
{
    for (const LayoutCase& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        ScratchDir dir;
        layOut(dir, layout.entries);
        const std::vector<ShelfBook> books = libraryOf(dir, layout.folders);
        std::vector<std::pair<std::string, std::string>> rows;
        for (const ShelfBook& book : books)
            rows.push_back({book.name, progressText(book)});
        // Comparing the whole list checks the order and the absence of extra books together with
        // the texts.
        EXPECT_EQ(rows, layout.rows);
        for (const ShelfBook& book : books) {
            // The path must remain the real one on disk, absolute and with its ending, because the
            // name shown has lost both folder and ending.
            EXPECT_EQ(book.path.rfind(dir.path + "/", 0), 0u) << book.path;
            EXPECT_TRUE(fileExists(book.path)) << book.path;
        }
    }
}

TEST(ShelfLibrary, MoreBooksThanOneScreenAreAllListed)
{
    ScratchDir dir;
    std::vector<Entry> entries;
    // Two full screens and a part of a third: with nine rows to a screen, 21 books.
    const int count = kShelfRowsPerScreen * 2 + 3;
    // The files are made last name first, so a list in order of creation would not pass.
    for (int i = count - 1; i >= 0; --i)
        entries.push_back({"books/" + moreThanAScreenName(i) + ".djvu", ""});
    layOut(dir, entries);
    const std::vector<ShelfBook> books = libraryOf(dir, {"books"});
    // An ASSERT, since the loop below indexes up to count and must not run on a shorter list.
    ASSERT_EQ(books.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(books[static_cast<size_t>(i)].name, moreThanAScreenName(i));
}

// Listing may only read. One book has both companion files, to show that they are left as they
// are, and the other has none, to show that none are made.
TEST(ShelfLibrary, WritesNothingBesideTheBooks)
{
    ScratchDir dir;
    layOut(dir, {{"books/book.djvu", ""}, {"books/book.djvu.save", "3\n2\n10\n20\n"},
                 {"books/book.djvu.dump", "<dump 4>"}, {"books/other.djvu", ""}});
    const std::string before = readFile(dir / "books/book.djvu.save");
    struct stat saveBefore;
    stat((dir / "books/book.djvu.save").c_str(), &saveBefore);
    // The list itself is not needed here, only what making it does to the folder.
    libraryOf(dir, {"books"});
    struct stat saveAfter;
    stat((dir / "books/book.djvu.save").c_str(), &saveAfter);
    EXPECT_EQ(readFile(dir / "books/book.djvu.save"), before);
    // The contents alone would not show a file rewritten with the same bytes. The time matters for
    // the order too, as read books are sorted by it.
    EXPECT_EQ(saveAfter.st_mtime, saveBefore.st_mtime);
    EXPECT_FALSE(fileExists(dir / "books/other.djvu.save"));
    EXPECT_FALSE(fileExists(dir / "books/other.djvu.dump"));
}

TEST(ShelfLibrary, TheRecentListAddsBooksOnceAndSkipsWhatIsGone)
{
    ScratchDir dir;
    layOut(dir, {{"books/here.djvu", ""},
                 {"elsewhere/read before.djvu", ""},
                 {"elsewhere/read before.djvu.save", "7\n1\n0\n0\n"},
                 {"elsewhere/not a folder given.djvu", ""}});
    // Seven lines, of which only the first adds a book. The second is found in the folder already,
    // and the third is the same file spelled another way. The others are a file that does not
    // exist, a relative path, an empty line and a folder, and each is passed over without ending
    // the reading of the list.
    writeFile(dir / "recent",
              dir / "elsewhere/read before.djvu" + "\n" + dir / "books/here.djvu" + "\n" +
                  dir / "books/../books/here.djvu" + "\n" + dir / "gone.djvu" + "\n" +
                  "elsewhere/not a folder given.djvu\n" + "\n" + dir / "elsewhere" + "\n");
    const std::vector<ShelfBook> books = libraryOf(dir, {"books"}, dir / "recent");
    // The book from the list comes first because it has a ".save"; the one from the folder is
    // unread.
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].path, dir / "elsewhere/read before.djvu");
    EXPECT_EQ(progressText(books[0]), "page 7");
    EXPECT_EQ(books[1].path, dir / "books/here.djvu");

    // A recent list alone, and one that cannot be read.
    EXPECT_EQ(libraryOf(dir, {}, dir / "recent").size(), 2u);
    // A list that cannot be read costs only its own books; the folder's book is still found.
    EXPECT_EQ(libraryOf(dir, {"books"}, dir / "no such list").size(), 1u);
}

TEST(ShelfLibrary, FoldersAreNamedAbsoluteAndPlain)
{
    struct Case {
        const char* path;
        const char* working;
        const char* absolute;
    };
    // A relative path is joined to the working folder, an absolute one ignores it. Empty and "."
    // parts drop out, as does a slash at the end, and ".." takes away the part before it:
    // "../books" in /mnt/sd/djvu320 gives /mnt/sd/books. At the root ".." has nothing to take and
    // stays at "/".
    const Case cases[] = {
        {"documents", "/mnt/sd/djvu320", "/mnt/sd/djvu320/documents"},
        {"./documents/", "/mnt/sd/djvu320", "/mnt/sd/djvu320/documents"},
        {"../books", "/mnt/sd/djvu320", "/mnt/sd/books"},
        {"/mnt/sd//books/./", "/elsewhere", "/mnt/sd/books"},
        {"/..", "/", "/"},
        {".", "/", "/"},
        {"a b/\xC3\xA9t\xC3\xA9", "/x", "/x/a b/\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(absolutePath(c.path, c.working), c.absolute) << c.path << " in " << c.working;
}

TEST(ShelfLibrary, LinksToFoldersAreNotFollowedButLinksToBooksAre)
{
    ScratchDir dir;
    layOut(dir, {{"books/real.djvu", ""}, {"shelf/other.djvu", ""}});
    // The link leads back to the folder that holds it. If it were followed, real.djvu would turn
    // up again under books/loop.
    ASSERT_EQ(symlink((dir / "books").c_str(), (dir / "books/loop").c_str()), 0);
    // The target lies outside the searched folder, so it can be found only through this link, and
    // the book keeps the link's path rather than the target's.
    ASSERT_EQ(symlink((dir / "shelf/other.djvu").c_str(), (dir / "books/linked.djvu").c_str()), 0);
    const std::vector<ShelfBook> books = libraryOf(dir, {"books"});
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(books[0].path, dir / "books/linked.djvu");
    EXPECT_EQ(books[1].path, dir / "books/real.djvu");
}

// Looks for the parts that must be in the sentence rather than its full wording, so the rest can
// be reworded freely.
TEST(ShelfLibrary, TheSentencesSayWhereItLooksAndHowDeep)
{
    const std::string one = emptyShelfText({"/mnt/sd/djvu320/documents"}, false);
    EXPECT_NE(one.find("/mnt/sd/djvu320/documents"), std::string::npos) << one;
    // The depth is taken from the constant the search uses, so the sentence cannot name a
    // different one.
    EXPECT_NE(one.find(std::to_string(kSearchDepth) + " levels down"), std::string::npos) << one;
    // With true as the second argument the sentence also mentions books read before; with false it
    // must not, as checked below.
    const std::string three = emptyShelfText({"/a", "/b", "/c"}, true);
    EXPECT_NE(three.find("/a, /b and /c"), std::string::npos) << three;
    EXPECT_NE(three.find("read before"), std::string::npos) << three;
    EXPECT_EQ(emptyShelfText({"/a"}, false).find("read before"), std::string::npos);
    EXPECT_EQ(searchingText({"/a", "/b"}), "Looking for DjVu documents in /a and /b...");
    // Without folders the "in" has to go as well, or the sentence would break off.
    EXPECT_EQ(searchingText({}), "Looking for DjVu documents...");
}
