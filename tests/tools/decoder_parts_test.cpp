// The resident decoder's pure parts: the reader's process facts, the
// socket folder's check, the name a document's decoder goes by and
// which decoded page it gives up first, and the marks it makes for the
// instruction counter.
#include <gtest/gtest.h>

#include <cstdint>
#include <sys/stat.h>

#include "protocol/document_identity.h"
#include "tools/decoder_marks.h"
#include "tools/decoder_settings.h"
#include "tools/page_budget.h"
#include "tools/reader_process.h"

TEST(ProcessStat, ReadsStateParentAndStartTimeWhateverTheCommandHolds)
{
    struct Case {
        const char* line;
        const char* command;
        char state;
        int parent;
        unsigned long long start;
    };
    const Case cases[] = {
        {"812 (djvu320) S 1 812 812 0 -1 4194560 311 0 0 0 5 2 0 0 20 0 1 0 1234567 12345678 300 18446744073709551615\n",
         "djvu320", 'S', 1, 1234567},
        {"90 (sh) R 812 90 90 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 99 0 0", "sh", 'R', 812, 99},
        // A command may hold spaces and brackets: it ends at the last ')'.
        {"77 (a (b) c) Z 5 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 42 0", "a (b) c", 'Z', 5, 42},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReaderProcess::Stat stat;
        ASSERT_TRUE(ReaderProcess::parseStat(c.line, stat));
        EXPECT_EQ(stat.command, c.command);
        EXPECT_EQ(stat.state, c.state);
        EXPECT_EQ(stat.parent, c.parent);
        EXPECT_EQ(stat.startTime, c.start);
    }
    ReaderProcess::Stat stat;
    for (const char* bad : {"", "12 sh S 1", "12 (sh) S 1 2 3", "12 (sh) S 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 x 0"})
        EXPECT_FALSE(ReaderProcess::parseStat(bad, stat)) << bad;
}

TEST(ProcessStat, ShellsAreKnownByName)
{
    for (const char* shell : {"sh", "dash", "bash", "busybox"})
        EXPECT_TRUE(ReaderProcess::isShell(shell)) << shell;
    for (const char* other : {"djvu320", "shx", "qemu-arm", ""})
        EXPECT_FALSE(ReaderProcess::isShell(other)) << other;
}

TEST(DecoderFolder, OnlyADirectoryOfItsOwnerWithModeSevenHundred)
{
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        bool fit;
    };
    const Case cases[] = {
        {"private folder", S_IFDIR | 0700, 1000, true},
        {"readable by others", S_IFDIR | 0755, 1000, false},
        {"writable by the group", S_IFDIR | 0770, 1000, false},
        {"sticky", S_IFDIR | 01700, 1000, false},
        {"another owner", S_IFDIR | 0700, 0, false},
        {"a link", S_IFLNK | 0700, 1000, false},
        {"a file", S_IFREG | 0700, 1000, false},
    };
    for (const Case& c : cases) {
        struct stat status = {};
        status.st_mode = c.mode;
        status.st_uid = c.owner;
        EXPECT_EQ(folderIsPrivate(status, 1000), c.fit) << c.name;
    }
}

// Only names of the form mkdtemp gives beside the default folder are
// candidates for the folder that replaces a squatted one.
TEST(DecoderFolder, AFolderBesideTheDefaultIsToldByItsName)
{
    struct Case {
        const char* name;
        bool beside;
    };
    const Case cases[] = {
        {"djvu320-1000-a1B2c3", true},
        {"djvu320-1000", false},
        {"djvu320-1000-", false},
        {"djvu320-1000-a1B2c", false},
        {"djvu320-1000-a1B2c3d", false},
        {"djvu320-100-a1B2c3", false},
        {"djvu320-10000-a1B2c", false},
        {"xdjvu320-1000-a1B2c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(namedBeside("/tmp/djvu320-1000", c.name), c.beside) << c.name;
}

TEST(DecoderFolder, EveryPartOfADocumentsIdentityChangesItsName)
{
    struct stat base = {};
    base.st_dev = 2049;
    base.st_ino = 131;
    base.st_size = 48213;
    base.st_mtim.tv_sec = 1700000000;
    base.st_mtim.tv_nsec = 5;
    base.st_ctim.tv_sec = 1700000100;
    base.st_ctim.tv_nsec = 7;
    std::string name = documentKey(base, "books/a.djvu");
    EXPECT_EQ(name.find('/'), std::string::npos);
    // The names decoders have gone by so far: a renderer of this build still
    // finds a decoder an earlier one started.
    EXPECT_EQ(name, "v1-89f36b4934257657");
    EXPECT_EQ(documentKey(base, ""), "v1-42820fa792e96d08");
    struct stat changed[7] = {base, base, base, base, base, base, base};
    changed[0].st_dev = 2050;
    changed[1].st_ino = 132;
    changed[2].st_size = 48214;
    changed[3].st_mtim.tv_sec += 1;
    changed[4].st_mtim.tv_nsec += 1;
    changed[5].st_ctim.tv_sec += 1;
    changed[6].st_ctim.tv_nsec += 1;
    for (const struct stat& other : changed) {
        EXPECT_NE(documentKey(other, "books/a.djvu"), name);
        EXPECT_FALSE(sameDocument(other, base));
    }
    EXPECT_EQ(documentKey(base, "books/a.djvu"), name);
    EXPECT_TRUE(sameDocument(base, base));
    // Two files alike in all the C library tells of them still differ by name.
    EXPECT_NE(documentKey(base, "books/b.djvu"), name);
}

TEST(PageBudget, DropsTheLeastRecentlyUsedPageButNeverTheShownTheAheadOrOneDecoding)
{
    using Held = PageBudget::Held;
    struct Case {
        const char* what;
        std::vector<Held> held;
        int shown, ahead;
        size_t dropped; // an index, or held.size() for none
    };
    const Case cases[] = {
        {"the oldest of the others", {{3, true, 5}, {1, true, 2}, {2, true, 3}, {4, true, 9}}, 3, 4, 1},
        {"the page ahead stays though older", {{5, true, 1}, {4, true, 7}, {9, true, 4}}, 4, 5, 2},
        {"backwards: the page before the shown one is ahead", {{3, true, 1}, {4, true, 2}, {6, true, 3}}, 4, 3, 2},
        {"only the shown and the ahead page: none goes", {{7, true, 2}, {8, true, 1}}, 7, 8, 2},
        {"a page still decoding stays", {{1, false, 1}, {2, true, 5}, {6, true, 3}}, 2, 3, 2},
        {"nothing but pages that must stay", {{1, false, 1}, {2, true, 2}}, 2, 3, 2},
        {"nothing held", {}, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PageBudget::pageToDrop(c.held, c.shown, c.ahead), c.dropped);
    }
}

TEST(DecoderMarks, AHeapPeakTravelsInWholeKibAndNeverLooksLikeARequestsMark)
{
    struct Case {
        size_t bytes;
        long kib;
    };
    const Case cases[] = {
        {1, 1},
        {1024, 1},
        {1025, 2},
        {8u << 20, 8192},
        {(8u << 20) + 1, 8193},
        // Past what a mark's number holds: the most it can say.
        {size_t{2000} << 20, 999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        int mark = DecoderMarks::heapPeakMark(c.bytes);
        EXPECT_EQ(DecoderMarks::heapPeakKib(mark), c.kib);
        // The counter takes a write to descriptor -1000 - k as mark k: it must stay an int.
        EXPECT_LE(mark, INT32_MAX - 1000);
    }
    for (int other : {DecoderMarks::kRequestStart, DecoderMarks::kRequestEnd, DecoderMarks::kArrival,
                      DecoderMarks::kArrivalDuringRows, 0, DecoderMarks::kHeapPeak - 1,
                      DecoderMarks::kHeapPeak + 1000000})
        EXPECT_EQ(DecoderMarks::heapPeakKib(other), -1) << other;
    // Only the device's system layer keeps the peak; here no mark is made.
    EXPECT_EQ(DecoderMarks::heapPeakBytes(), 0u);
}
