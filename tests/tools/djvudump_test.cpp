// The structure tool, .tools/djvudump, run as the viewer runs it, its dump
// read with the viewer's own two patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "protocol/shell_word.h"
#include "tests/support/djvu_maker.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_documents.h"

namespace {

// TOOLS_DIR is a string macro set by the build, so the tests run the installed tool by its full
// path rather than one found on PATH.
const std::string kDumper = std::string(TOOLS_DIR) + "/djvudump";
// The leading space matches whatever indentation the line has, and %*s skips the bracketed chunk
// size without counting as a result, so a full match returns 2.
const char* const kDirectoryPattern = " DIRM %*s Document directory (bundled, %d files %d pages)";
// The second %*s skips the version word with its comma. A line such as "INFO [10] DjVu 2550x3300,
// v21, 300 dpi, gamma=2.2" fills width, height, dpi and gamma, so a full match returns 4.
const char* const kPagePattern = " INFO %*s DjVu %dx%d, %*s %d dpi, gamma=%f";

// What the viewer's scan gets from a dump.
struct ScannedDump {
    // Starts at 0 because it counts matches, while files and pages stay at -1 when no directory
    // line matched, which differs from a line that says 0.
    int directoryLines = 0;
    int files = -1;
    int pages = -1;
    std::vector<PageSize> sizes;
};

// Tries each line against both patterns and ignores the ones that match neither. A second
// directory line would overwrite the counts of the first, so the number of such lines is kept for
// the caller to check.
ScannedDump scanLikeTheViewer(const std::string& dump)
{
    ScannedDump scanned;
    for (const std::string& line : splitLines(dump)) {
        int files = 0, pages = 0, width = 0, height = 0, dpi = 0;
        float gamma = 0;
        if (sscanf(line.c_str(), kDirectoryPattern, &files, &pages) == 2) {
            ++scanned.directoryLines;
            scanned.files = files;
            scanned.pages = pages;
        } else if (sscanf(line.c_str(), kPagePattern, &width, &height, &dpi, &gamma) == 4) {
            // Sizes are stored in dump order, so index 0 is page 1.
            scanned.sizes.push_back({width, height, dpi});
        }
    }
    return scanned;
}

// Googletest builds a new fixture object for each test, so no two tests share a folder member.
// dump() gives the raw result, for tests of failures and exact text; dumpScanned() adds the checks
// that any accepted document must meet.
class DumpTest : public ::testing::Test {
protected:
    ScratchDir folder;

    ProcessResult dump(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {kDumper};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runChild(argv, folder.path);
    }

    // Dumps `document` and checks the viewer would take it: exit 0, no
    // complaint, one directory line, as many page lines as it says.
    ScannedDump dumpScanned(const std::string& document)
    {
        ProcessResult result = dump({document});
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        ScannedDump scanned = scanLikeTheViewer(result.output);
        // Single pages are held to this too: they must carry a directory line although they have
        // no directory of their own.
        EXPECT_EQ(scanned.directoryLines, 1) << result.output;
        // With no directory line, pages is still -1 and the cast turns it into a huge number, so
        // this check fails as well.
        EXPECT_EQ(static_cast<size_t>(scanned.pages), scanned.sizes.size()) << result.output;
        return scanned;
    }
};

// ASSERT_EQ returns from this function when the counts differ, which keeps the loop from indexing
// past the shorter list. The calling test carries on after that.
void expectSizes(const ScannedDump& scanned, const std::vector<PageSize>& expected)
{
    ASSERT_EQ(scanned.sizes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(scanned.sizes[i].width, expected[i].width);
        EXPECT_EQ(scanned.sizes[i].height, expected[i].height);
        EXPECT_EQ(scanned.sizes[i].dpi, expected[i].dpi);
    }
}

TEST_F(DumpTest, EveryKindOfDocumentScansAsTheViewerExpects)
{
    // This has to come first: it also leaves the page files p3.djvu and p4.djvu in the folder,
    // which the single-page cases below open.
    std::string book = multiPageDocument(folder.path);
    struct Case {
        const char* kind;
        std::string document;
        int files;
        std::vector<PageSize> sizes;
    };
    // The indirect document must scan with the same pattern, so its line has to say "bundled" too.
    // A single page counts as one file.
    const Case cases[] = {
        {"bundled", book, 4, kMultiPageSizes},
        {"indirect", makeIndirect(book, folder / "indirect", "index.djvu"), 4, kMultiPageSizes},
        {"single bitonal page", singlePageDocument(folder.path), 1, {kMultiPageSizes[0]}},
        {"single colour page", folder / "p4.djvu", 1, {kMultiPageSizes[3]}},
        {"single compound page", folder / "p3.djvu", 1, {kMultiPageSizes[2]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ScannedDump scanned = dumpScanned(c.document);
        EXPECT_EQ(scanned.files, c.files);
        expectSizes(scanned, c.sizes);
    }
}

// Where DjVuLibre's own djvudump prints these lines, ours prints the same.
TEST_F(DumpTest, LinesAgreeWithDjvuLibresDumpOfABundle)
{
    std::string book = multiPageDocument(folder.path);
    ProcessResult reference = runChild({REFERENCE_DJVUDUMP, book}, folder.path);
    ASSERT_EQ(reference.exitStatus, 0) << reference.errors;
    // Keeps the DIRM and INFO lines whole, with their indentation, so the comparison covers the
    // leading spaces as well.
    auto wanted = [](const std::string& text) {
        std::vector<std::string> kept;
        for (const std::string& line : splitLines(text)) {
            size_t start = line.find_first_not_of(' ');
            // A blank line gives npos, which must be ruled out first because compare() throws when
            // the position is past the end.
            if (start != std::string::npos && (line.compare(start, 5, "DIRM ") == 0 || line.compare(start, 5, "INFO ") == 0))
                kept.push_back(line);
        }
        return kept;
    };
    ProcessResult ours = dump({book});
    EXPECT_EQ(wanted(ours.output), wanted(reference.output));
    // One directory line and four page lines. Without this, two empty lists would pass as equal.
    EXPECT_EQ(wanted(ours.output).size(), 5u);
}

TEST_F(DumpTest, RotatedPagesAreReportedAsRendered)
{
    std::string single = singlePageDocument(folder.path);
    for (int rotation = 0; rotation <= 3; ++rotation) {
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        std::string turned = turnedCopy(single, folder.path, rotation);
        ScannedDump scanned = dumpScanned(turned);
        // Stops the test here if there is no page, since sizes[0] is read below.
        ASSERT_EQ(scanned.sizes.size(), 1u);
        // DjVuLibre's renderer decides what "as rendered" means.
        ProcessResult rendered = runChild({REFERENCE_DDJVU, "-format=pbm", turned}, folder.path);
        char header[64] = {};
        int width = 0, height = 0;
        // The picture data after the header is binary and copy() adds no terminator. Taking at
        // most 63 bytes into a zeroed array of 64 leaves a final zero for sscanf to stop at.
        rendered.output.copy(header, sizeof header - 1);
        ASSERT_EQ(sscanf(header, "P4 %d %d", &width, &height), 2) << rendered.errors;
        EXPECT_EQ(scanned.sizes[0].width, width);
        EXPECT_EQ(scanned.sizes[0].height, height);
        // Ties both programs to a known value: the page is 301 x 203, so a quarter turn either way
        // makes it 203 wide.
        EXPECT_EQ(width, rotation % 2 == 1 ? 203 : 301);
    }

    // One turned page among others, in a bundle.
    std::string book = multiPageDocument(folder.path);
    // setRotation counts pages from 1, so page 3 is sizes[2] below, and its 640 x 480 becomes 480
    // x 640.
    setRotation(book, 3, 1);
    std::vector<PageSize> sizes = kMultiPageSizes;
    std::swap(sizes[2].width, sizes[2].height);
    expectSizes(dumpScanned(book), sizes);
}

// A page cut short after its header still has its size, so the viewer can
// open the document; the renderer delivers that page white.
TEST_F(DumpTest, TruncatedLastPageIsStillListed)
{
    std::string book = multiPageDocument(folder.path);
    std::string bytes = readFile(book);
    std::string cut = folder / "cut.djvu";
    // The bytes come off the end of the colour page, the last in the bundle, while the lengths
    // written in the headers still describe the whole file.
    writeFile(cut, bytes.substr(0, bytes.size() - 100));
    expectSizes(dumpScanned(cut), kMultiPageSizes);
}

// An indirect document whose pages' files are missing opens all the same:
// a missing page is listed with the size, resolution and version of the
// nearest page before it that is there, else the nearest after it, and
// every line the viewer reads is there.
TEST_F(DumpTest, AnIndirectDocumentWithMissingFilesListsEveryPage)
{
    std::string book = multiPageDocument(folder.path);
    ASSERT_EQ(kMultiPageSizes.size(), 4u);
    struct Case {
        std::vector<int> missing;
        std::vector<int> sizeOf; // for each page, the page whose size it is given
    };
    const Case cases[] = {
        {{2}, {1, 1, 3, 4}},
        {{1}, {2, 2, 3, 4}},
        {{1, 2}, {3, 3, 3, 4}},
        {{2, 3, 4}, {1, 1, 1, 1}},
        {{4}, {1, 2, 3, 3}},
    };
    int made = 0;
    for (const Case& c : cases) {
        std::string where = folder / ("indirect" + std::to_string(++made));
        SCOPED_TRACE(where);
        std::string index = makeIndirect(book, where, "index.djvu");
        for (int page : c.missing)
            ASSERT_TRUE(std::filesystem::remove(where + "/p" + std::to_string(page) + ".djvu"));
        std::vector<PageSize> expected;
        for (int page : c.sizeOf)
            expected.push_back(kMultiPageSizes[page - 1]);
        ScannedDump scanned = dumpScanned(index);
        EXPECT_EQ(scanned.files, 4);
        expectSizes(scanned, expected);
    }
}

TEST_F(DumpTest, BadInputsWriteNothingAndOneLine)
{
    std::string book = multiPageDocument(folder.path);
    writeFile(folder / "notes.txt", "not a DjVu document\n");
    writeFile(folder / "empty.djvu", "");
    writeFile(folder / "header.djvu", readFile(book).substr(0, 12));
    // An indirect document none of whose pages' files is there.
    std::string index = makeIndirect(book, folder / "indirect", "index.djvu");
    for (int page = 1; page <= static_cast<int>(kMultiPageSizes.size()); ++page)
        std::filesystem::remove(folder / ("indirect/p" + std::to_string(page) + ".djvu"));
    const std::vector<std::string> cases[] = {
        {},
        {book, book},
        {folder / "missing.djvu"},
        {folder.path},
        {folder / "empty.djvu"},
        {folder / "notes.txt"},
        {folder / "header.djvu"},
        {index},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments.empty() ? "no argument" : arguments.back());
        ProcessResult result = dump(arguments);
        EXPECT_NE(result.exitStatus, 0);
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(splitLines(result.errors).size(), 1u) << result.errors;
    }
}

TEST_F(DumpTest, PathsArriveUnchangedWhateverTheyHold)
{
    std::string book = multiPageDocument(folder.path);
    std::string expected = dump({book}).output;
    // Otherwise a tool that printed nothing at all would match itself for every name.
    ASSERT_FALSE(expected.empty());
    for (const char* name : {"-", "--", "-page=2.djvu", "two words.djvu", "double\"quote.djvu", "it's.djvu",
                             "$HOME.djvu", "`false`.djvu", "back\\slash.djvu", "new\nline.djvu", "\xff\xfe.djvu"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(book, folder / name);
        // The bare name puts a leading dash first in the argument, where it could be taken for an
        // option. The shell run below has the folder in front and tests the quoting instead.
        ProcessResult direct = dump({name});
        EXPECT_EQ(direct.output, expected) << direct.errors;
        // As the viewer runs it: through the shell, the path one quoted word.
        ProcessResult shell = runShell(quoteForShell(kDumper.c_str()) + " " + quoteForShell((folder / name).c_str()) + " >out.dump", folder.path);
        EXPECT_EQ(shell.exitStatus, 0) << shell.errors;
        // The shell empties out.dump before each run, so an earlier name's dump cannot pass for
        // this one.
        EXPECT_EQ(readFile(folder / "out.dump"), expected);
    }
}

} // namespace
