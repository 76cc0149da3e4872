// The note of failed pages beside a document (tools/failed_pages.h): its
// text, read and written.
#include "tools/failed_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "tests/support/test_support.h"
#include "tools/message_text.h"

TEST(FailedPages, APageIsFoundOnlyInTheNoteOfItsOwnDocument)
{
    const std::string note = "key1\n3\tGException.bad_chunk\n12\ttoo large for the device's memory\n7\tcut";
    struct Case {
        std::string key;
        int page;
        bool found;
        std::string reason;
    };
    const Case cases[] = {
        {"key1", 3, true, "GException.bad_chunk"},
        {"key1", 12, true, "too large for the device's memory"},
        {"key1", 7, false, ""}, // its line was cut short
        {"key1", 4, false, ""},
        {"key2", 3, false, ""},
        {"key", 3, false, ""},
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_EQ(FailedPages::findIn(note, c.key, c.page, reason), c.found) << c.key << " " << c.page;
        if (c.found) {
            EXPECT_EQ(reason, c.reason);
        }
    }
}

TEST(FailedPages, NotingAPageKeepsTheDocumentsOthersReplacesItsOwnAndStartsAnewForAnotherDocument)
{
    struct Case {
        std::string before;
        int page;
        std::string after;
    };
    const Case cases[] = {
        {"", 2, "key1\n2\twhy\n"},
        {"key1\n5\tdamaged\n", 2, "key1\n5\tdamaged\n2\twhy\n"},
        {"key1\n2\tdamaged\n5\tcut\n", 2, "key1\n2\twhy\n5\tcut\n"},
        {"key0\n5\tdamaged\n", 2, "key1\n2\twhy\n"},
        {"key1\n5\tdamaged\n6\tcut", 2, "key1\n5\tdamaged\n2\twhy\n"},
        {"key1\nnot a line\n0\tno page\n", 2, "key1\n2\twhy\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailedPages::withPage(c.before, "key1", c.page, "why"), c.after) << c.before;
    // A reason of several lines is noted on one, as the renderer words it.
    EXPECT_EQ(FailedPages::withPage("", "key1", 2, "one\ntwo"), "key1\n2\t" + singleLine("one\ntwo") + "\n");
    // No more than kMaxPages pages.
    std::string full = "key1\n";
    for (int page = 1; page <= FailedPages::kMaxPages; ++page)
        full += std::to_string(page) + "\tdamaged\n";
    EXPECT_EQ(FailedPages::withPage(full, "key1", FailedPages::kMaxPages + 1, "why"), full);
}

TEST(FailedPages, TheNoteLiesBesideTheDocumentAndIsNeverFollowedThroughALink)
{
    ScratchDir folder;
    const std::string book = folder / "book.djvu";
    writeFile(book, "AT&TFORM");
    std::string reason;
    EXPECT_FALSE(FailedPages::find(book, 2, reason));
    FailedPages::note(book, 2, "damaged");
    EXPECT_TRUE(fileExists(book + ".failed"));
    EXPECT_TRUE(FailedPages::find(book, 2, reason));
    EXPECT_EQ(reason, "damaged");
    EXPECT_FALSE(FailedPages::find(book, 3, reason));

    // A link in its place is neither read nor written through.
    const std::string elsewhere = folder / "elsewhere.txt";
    std::filesystem::rename(book + ".failed", elsewhere);
    std::filesystem::create_symlink(elsewhere, book + ".failed");
    EXPECT_FALSE(FailedPages::find(book, 2, reason));
    std::string kept = readFile(elsewhere);
    FailedPages::note(book, 3, "damaged");
    EXPECT_EQ(readFile(elsewhere), kept);
}

// What a page shown coarser was decoded from: the first chunks of its
// background, as noted before slices were cut, or the first chunk cut to
// fewer slices; each written and read back, and anything else no such note.
TEST(FailedPages, APageShownCoarserIsNotedWithWhatItWasDecodedFrom)
{
    struct Case {
        const char* reason;
        bool coarser;
        int keep, chunks, slices, firstSlices;
    };
    const Case cases[] = {
        {"coarser 1/3", true, 1, 3, 0, 0},
        {"coarser 2/4", true, 2, 4, 0, 0},
        {"coarser 1/4 50/72", true, 1, 4, 50, 72},
        {"coarser 1/1 10/100", true, 1, 1, 10, 100},
        {"coarser 1/1", false, 0, 0, 0, 0},        // nothing dropped
        {"coarser 1/4 72/72", false, 0, 0, 0, 0},  // no slice dropped
        {"coarser 2/4 50/72", false, 0, 0, 0, 0},  // slices cut only in the first chunk kept alone
        {"coarser 1/4 0/72", false, 0, 0, 0, 0},
        {"coarser 1/4 50/72 more", false, 0, 0, 0, 0},
        {"coarser 1/4 50", false, 0, 0, 0, 0},
        {"coarser 1/3x", false, 0, 0, 0, 0},
        {"too large for the device's memory", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        CoarserCut cut;
        ASSERT_EQ(FailedPages::isCoarser(c.reason, cut), c.coarser);
        if (!c.coarser)
            continue;
        EXPECT_EQ(cut.keep, c.keep);
        EXPECT_EQ(cut.chunks, c.chunks);
        EXPECT_EQ(cut.slices, c.slices);
        EXPECT_EQ(cut.firstSlices, c.firstSlices);
        EXPECT_EQ(FailedPages::coarserReason(cut), c.reason);
    }
}
