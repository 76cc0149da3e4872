/*
 * Checks how Document opens a book, draws a window of a page and stores the reading position,
 * using small shell scripts in place of the real tools. Opening goes from the dump file beside the
 * book, made by the structure tool when it is absent or cut short, to the page sizes and then to
 * the saved position; rendering and saving build on that result. A failed start ends the process,
 * so those cases run in a child, and the parent judges them by the files left behind: the log, the
 * dump and the menu record. Log lines are compared in order, since they show which steps ran and
 * how often.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/app_context.h"
#include "document/document.h"
#include "protocol/shell_word.h"
#include "tests/unit/reader_fixture.h"

namespace {

// Opens no document itself: a test first puts the dump, the tool or the position file in place,
// because the Document constructor already reads them.
class DocumentTest : public ReaderFixture {
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        makeContext();
        }

    // A structure tool that writes `dump` and notes that it ran.
    void fakeStructureTool(const std::string& dump)
    {
        // The script's output becomes the dump through the shell's redirection. Each run adds one
        // line of arguments to structure-calls.txt, so the number of lines is the number of runs,
        // and a missing file means the tool never ran.
        writeFile(dir / "dump-output.txt", dump);
        writeTool(dir, "djvudump",
                  "#!/bin/sh\necho \"$@\" >> structure-calls.txt\ncat dump-output.txt\n");
    }

    // The record outlives the child that wrote it, so a test that leaves more than once has to
    // unlink it in between, or an old record would satisfy the check.
    bool leftToMenu() const { return fileExists(menuRecordPath(dir)); }

    // A fresh context truncates the log; each death test's child then
    // writes from its start.
    void freshLog() { makeContext(); }
};

} // namespace

// With no position written beforehand, the book starts at page 1, subsample 1, offset 0,0. The log
// ends in an empty string because a blank line follows the summary.
TEST_F(DocumentTest, ReadsPagesFromTheDumpAndLogsTheSummary)
{
    fakeStructureTool(dumpText({{2550, 3300}, {1700, 2200}}));
    Document document(documentPath.c_str());
    EXPECT_EQ(document.pageCount(), 2);
    // Before any rendering the page sizes are those of page 1.
    EXPECT_EQ(document.pageWidth(), 2550);
    EXPECT_EQ(document.pageHeight(), 3300);
    EXPECT_EQ(document.savedPage(), 1);
    EXPECT_EQ(document.savedSubsample(), 1);
    EXPECT_EQ(document.savedX(), 0);
    EXPECT_EQ(document.savedY(), 0);
    // Plain quotes are enough here only while the fixture's path holds no single quote itself;
    // quoteForShell covers the general case.
    std::string quoted = "'" + documentPath + "'";
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "Running: .tools/djvudump " + quoted + " >'" + documentPath + ".dump'",
                              "document=" + documentPath + ", pageCount=2, savedPageNo=1",
                              ""}));
    EXPECT_EQ(readFile(documentPath + ".dump"), dumpText({{2550, 3300}, {1700, 2200}}));
}

// The tool would report one page and the file has three, so the page count alone tells which of
// the two was read. The summary being the first log line confirms that no command was run.
TEST_F(DocumentTest, AnExistingDumpIsUsedAsItIsWithoutRunningTheTool)
{
    fakeStructureTool(dumpText({{10, 10}}));
    writeFile(documentPath + ".dump", dumpText({{400, 500}, {600, 700}, {800, 900}}));
    Document document(documentPath.c_str());
    EXPECT_EQ(document.pageCount(), 3);
    EXPECT_EQ(document.pageWidth(), 400);
    EXPECT_FALSE(fileExists(dir / "structure-calls.txt"));
    EXPECT_EQ(logLines().front(), "document=" + documentPath + ", pageCount=3, savedPageNo=1");
}

TEST_F(DocumentTest, ADumpPathThatIsNoRegularFileIsNoCache)
{
    fakeStructureTool(dumpText({{10, 10}}));
    // A link to a device: the shell's redirection would follow it, so the
    // link goes and the tool writes into a dump of the reader's own.
    ASSERT_EQ(symlink("/dev/null", (documentPath + ".dump").c_str()), 0);
    {
        Document document(documentPath.c_str());
        EXPECT_EQ(document.pageCount(), 1);
        document.release();
    }
    EXPECT_TRUE(fileExists(dir / "structure-calls.txt"));
    std::vector<std::string> log = logLines();
    // Three lines are the command, the summary and the blank line after it.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].rfind("Running: ", 0), 0u);
    EXPECT_EQ(log[1], "document=" + documentPath + ", pageCount=1, savedPageNo=1");
    EXPECT_FALSE(std::filesystem::is_symlink(documentPath + ".dump"));
    EXPECT_EQ(readFile(documentPath + ".dump"), dumpText({{10, 10}}));

    // A folder: the shell cannot redirect into it, and the folder stays.
    unlink((documentPath + ".dump").c_str());
    std::filesystem::create_directory(documentPath + ".dump");
    freshLog();
    EXPECT_LEAVES_TO_MENU(dir, Document{documentPath.c_str()});
    // The tool is tried once even though the redirection must fail, and the start then ends on the
    // missing page count.
    EXPECT_EQ(logLines().at(0).rfind("Running: ", 0), 0u);
    EXPECT_EQ(logLines().at(1), "Could not get djvu page count.");
    EXPECT_TRUE(std::filesystem::is_directory(documentPath + ".dump"));
}

TEST_F(DocumentTest, FailuresOfTheScanAreLoggedAndLeave)
{
    // A dump that cannot give every page's size, as a start killed during
    // the scan leaves it, is made again once; here there is no tool, so the
    // shell leaves an empty dump, which goes. A dump that gives every page
    // and more, or nonsense, was not cut short: it stays and fails as it is.
    struct Case {
        const char* name;
        std::string dump;
        bool scannedAgain;
        const char* message;
    };
    // The directory line promises ten pages, so nine INFO lines are one too few and eleven are one
    // too many.
    const std::string dir10 = "DIRM [1] Document directory (bundled, 10 files 10 pages)\n";
    std::string nineInfos, elevenInfos;
    for (int i = 0; i < 11; ++i) {
        std::string line = "INFO [1] DjVu 100x100, v1, 100 dpi, gamma=2.2\n";
        if (i < 9)
            nineInfos += line;
        elevenInfos += line;
    }
    // The rescanned cases all end with the page count message, even the one that was merely a page
    // short: what is judged last is the empty dump from the second scan, not the file written
    // here. With a count of -1 no page can be missing, so that dump is not taken for one cut
    // short.
    const Case cases[] = {
        {"empty dump", "", true, "Could not get djvu page count."},
        {"pages but no directory", nineInfos, true, "Could not get djvu page count."},
        {"indirect directory line", "DIRM [1] Document directory (indirect, 2 files 2 pages)\n", true,
         "Could not get djvu page count."},
        {"one page short", dir10 + nineInfos, true, "Could not get djvu page count."},
        {"one page too many", dir10 + elevenInfos, false, "Could not get all page dimensions."},
        {"negative count", "DIRM [1] Document directory (bundled, 1 files -1 pages)\n", false,
         "Could not get all page dimensions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(documentPath + ".dump", c.dump);
        freshLog();
        EXPECT_LEAVES_TO_MENU(dir, Document{documentPath.c_str()});
        EXPECT_TRUE(leftToMenu());
        std::vector<std::string> log = logLines();
        if (c.scannedAgain) {
            // Exactly two lines: the scan is repeated once and not in a loop.
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0], "Running: .tools/djvudump " + quoteForShell(documentPath.c_str()) + " >" +
                                  quoteForShell((documentPath + ".dump").c_str()));
            EXPECT_EQ(log[1], c.message);
            EXPECT_FALSE(fileExists(documentPath + ".dump"));
        } else {
            EXPECT_EQ(log, std::vector<std::string>{c.message});
            // A dump that was there before this start is left as it is.
            EXPECT_EQ(readFile(documentPath + ".dump"), c.dump);
        }
        // Removes this case's record so that leftToMenu() in the next round can't pass on it.
        unlink(menuRecordPath(dir).c_str());
    }
}

TEST_F(DocumentTest, ADumpCutShortByAKilledStartIsMadeAgainOnceAndTheBookOpens)
{
    std::string whole = dumpText({{2550, 3300}, {1700, 2200}, {300, 400}});
    fakeStructureTool(whole);
    // Three places to be cut off: before anything was written, after the first line, and just
    // before the last INFO line, which leaves two of the three page sizes.
    const std::string cuts[] = {"", whole.substr(0, whole.find('\n') + 1),
                                whole.substr(0, whole.rfind("INFO"))};
    for (const std::string& cut : cuts) {
        SCOPED_TRACE(cut.size());
        writeFile(documentPath + ".dump", cut);
        // Starts the count of runs anew, so the single line expected below belongs to this cut
        // alone.
        unlink((dir / "structure-calls.txt").c_str());
        freshLog();
        Document document(documentPath.c_str());
        EXPECT_EQ(document.pageCount(), 3);
        EXPECT_EQ(document.pages.size(), 3u);
        EXPECT_EQ(document.pageWidth(), 2550);
        EXPECT_EQ(splitLines(readFile(dir / "structure-calls.txt")).size(), 1u);
        EXPECT_EQ(logLines().at(0).rfind("Running: .tools/djvudump ", 0), 0u);
        EXPECT_EQ(logLines().at(1), "document=" + documentPath + ", pageCount=3, savedPageNo=1");
        EXPECT_EQ(readFile(documentPath + ".dump"), whole);
        document.release();
    }
    // The tool cuts it short again: the second dump goes, the start leaves.
    fakeStructureTool(whole.substr(0, whole.rfind("INFO")));
    // The empty file brings on the rescan. The tool's new dump still has its directory line but
    // lacks the last page, so the message is now about dimensions and not about the count.
    writeFile(documentPath + ".dump", "");
    freshLog();
    EXPECT_LEAVES_TO_MENU(dir, Document{documentPath.c_str()});
    EXPECT_EQ(logLines().size(), 2u);
    EXPECT_EQ(lastLine(logLines()), "Could not get all page dimensions.");
    EXPECT_FALSE(fileExists(documentPath + ".dump"));
}

TEST_F(DocumentTest, ADumpMadeByAFailedToolRunIsRemovedSoTheNextStartRunsItAgain)
{
    // No structure tool at all: the shell still creates the empty dump.
    EXPECT_LEAVES_TO_MENU(dir, Document{documentPath.c_str()});
    std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("Running: .tools/djvudump ", 0), 0u);
    EXPECT_EQ(log[1], "Could not get djvu page count.");
    EXPECT_FALSE(fileExists(documentPath + ".dump"));

    // A tool that writes half a dump.
    fakeStructureTool(dumpText({{100, 100}, {100, 100}}).substr(0, 120));
    EXPECT_LEAVES_TO_MENU(dir, Document{documentPath.c_str()});
    // The log isn't renewed between these starts, so only its last line is compared.
    EXPECT_EQ(lastLine(logLines()), "Could not get all page dimensions.");
    EXPECT_FALSE(fileExists(documentPath + ".dump"));

    // Once the tool works, the next start succeeds and keeps its dump.
    fakeStructureTool(dumpText({{100, 100}, {100, 100}}));
    Document document(documentPath.c_str());
    EXPECT_EQ(document.pageCount(), 2);
    EXPECT_TRUE(fileExists(documentPath + ".dump"));
}

// The single log line shows that the path is checked before the scan: no command was logged, and
// no dump appeared beside the missing file or the folder.
TEST_F(DocumentTest, APathThatIsNoRegularFileLeavesBeforeAnythingElse)
{
    const std::string missing = dir / "missing.djvu";
    const std::string folder = dir / "folder.djvu";
    std::filesystem::create_directory(folder);
    for (const std::string& path : {missing, folder}) {
        SCOPED_TRACE(path);
        freshLog();
        EXPECT_LEAVES_TO_MENU(dir, Document{path.c_str()});
        EXPECT_EQ(logLines(), std::vector<std::string>{"Could not find file \"" + path + "\""});
        EXPECT_FALSE(fileExists(path + ".dump"));
    }
}

// The check for a regular file follows the link, but the companion names are built from the path
// as given. A book opened through a link therefore has a dump and a position of its own, apart
// from those of its target.
TEST_F(DocumentTest, ASymbolicLinkIsAcceptedAndNamesTheCompanionFiles)
{
    const std::string link = dir / "link.djvu";
    ASSERT_EQ(symlink(documentPath.c_str(), link.c_str()), 0);
    fakeStructureTool(dumpText({{300, 400}}));
    Document document(link.c_str());
    EXPECT_STREQ(document.dumpPath, (link + ".dump").c_str());
    EXPECT_STREQ(document.savePath, (link + ".save").c_str());
    EXPECT_TRUE(fileExists(link + ".dump"));
    EXPECT_FALSE(fileExists(documentPath + ".dump"));
}

TEST_F(DocumentTest, TheReadingPositionIsReadAsItStandsAndRewrittenInFull)
{
    fakeStructureTool(dumpText({{300, 400}}));
    // An empty first line reads as 0, and so does the missing fourth. Nothing is brought into
    // range at this point: page 0, subsample 20 and x of -5 all come through, so whoever uses the
    // saved fields has to expect such values.
    writeFile(documentPath + ".save", "\n20\n-5\n");
    Document document(documentPath.c_str());
    EXPECT_EQ(document.savedPage(), 0);
    EXPECT_EQ(document.savedSubsample(), 20);
    EXPECT_EQ(document.savedX(), -5);
    EXPECT_EQ(document.savedY(), 0);
    EXPECT_EQ(lastLine(logLines()), "");
    EXPECT_EQ(logLines()[1], "document=" + documentPath + ", pageCount=1, savedPageNo=0");

    document.writePosition(3, 12, 40, 0);
    EXPECT_EQ(readFile(documentPath + ".save"), "3\n12\n40\n0\n");
    // The saved fields stay as they were read.
    EXPECT_EQ(document.savedPage(), 0);
}

TEST_F(DocumentTest, AnUnwritablePositionFileIsSkippedSilently)
{
    fakeStructureTool(dumpText({{300, 400}}));
    // A folder in the file's place can be neither read as a position nor replaced by one. The log
    // keeps the three lines of a normal start, with none added by the failed write.
    std::filesystem::create_directory(documentPath + ".save");
    Document document(documentPath.c_str());
    document.writePosition(1, 1, 0, 0);
    EXPECT_TRUE(std::filesystem::is_directory(documentPath + ".save"));
    EXPECT_EQ(logLines().size(), 3u);
}

// At subsample 2 the page of 999 x 990 is 495 rows high. The window's top is at y 0 and it is 240
// rows high, so its lower edge lies 495 - 0 - 240 = 255 rows above the bottom, the last number of
// -segment.
TEST_F(DocumentTest, RenderSegmentAsksForTheWindowCountedFromTheBottom)
{
    writeFile(documentPath + ".dump", dumpText({{640, 480}, {999, 990}}));
    Document document(documentPath.c_str());
    PageSegment* segment = document.renderSegment(2, 2, 320, 240, 100, 0);
    EXPECT_EQ(document.currentIndex, 1);
    EXPECT_EQ(document.pageWidth(), 999);
    EXPECT_EQ(segment->rows, 240);
    EXPECT_EQ(segment->width, 320);
    // A row takes three bytes a pixel, 320 * 3 = 960, and 240 rows make 230400 bytes. The masks
    // describe 16-bit pixels, which fill only the first 640 bytes of each row, so rows must be
    // stepped by pitch and not by width.
    EXPECT_EQ(segment->pitch, 960);
    EXPECT_EQ(segment->byteSize, 230400);
    EXPECT_EQ(segment->redMask, 0xF800u);
    EXPECT_EQ(segment->greenMask, 0x07E0u);
    EXPECT_EQ(segment->blueMask, 0x001Fu);
    EXPECT_EQ(segment->alphaMask, 0u);
    EXPECT_EQ(lastLine(logLines()), "Piping: .tools/ddjvu -format=gp2x -page=2 -segment=320x240+100+255 "
                                 "-subsample=2 '" + documentPath + "'");
    // Row 0 is the window's top row: 255 + 239 rows above the page's bottom.
    const auto* pixels = reinterpret_cast<const uint16_t*>(segment->pixels);
    // The fake renderer puts the column in the high byte and the row from the bottom in the low
    // one: column 100 and row 494, whose low byte is 238.
    EXPECT_EQ(pixels[0], (100 << 8) | ((255 + 239) & 0xFF));
    // The caller owns the segment that renderSegment returns.
    delete segment;
}

// A page of no pixels at the subsample (0 x 0, or smaller than the
// subsample) is shown white, the screen's size, with no renderer run: it
// would refuse an empty window.
TEST_F(DocumentTest, APageOfNoPixelsIsAWhiteWindowWithoutARenderer)
{
    writeFile(documentPath + ".dump", dumpText({{640, 480}, {0, 0}, {5, 5}}));
    struct Case {
        int32_t page;
        int32_t subsample;
    };
    // The scaled size is rounded down: 5 / 12 and 5 / 6 are both 0, so 6 is the smallest subsample
    // at which page 3 has no pixel left.
    const Case cases[] = {{2, 1}, {2, 12}, {3, 12}, {3, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " at " + std::to_string(c.subsample));
        freshLog();
        Document document(documentPath.c_str());
        // Counted after the constructor has logged its summary, so that any further line could
        // only come from renderSegment.
        size_t logged = logLines().size();
        PageSegment* segment = document.renderSegment(c.page, c.subsample, 320, 240, 0, 0);
        EXPECT_EQ(document.currentIndex, c.page - 1);
        EXPECT_EQ(logLines().size(), logged) << lastLine(logLines());
        EXPECT_EQ(segment->rows, 240);
        EXPECT_EQ(segment->width, 320);
        EXPECT_EQ(segment->pitch, 960);
        const auto* bytes = segment->pixels;
        for (int32_t row = 0; row < segment->rows; ++row)
            for (int32_t x = 0; x < segment->width; ++x)
                ASSERT_EQ(reinterpret_cast<const uint16_t*>(bytes + row * segment->pitch)[x], 0xFFFF)
                    << x << "," << row;
        delete segment;
    }
    // A page of pixels still goes to the renderer.
    Document document(documentPath.c_str());
    // One step below the limit, 5 / 5 = 1, and the window asked for is cut down to that single
    // pixel.
    delete document.renderSegment(3, 5, 320, 240, 0, 0);
    EXPECT_EQ(lastLine(logLines()).rfind("Piping: .tools/ddjvu -format=gp2x -page=3 -segment=1x1+0+0", 0), 0u);
}

TEST_F(DocumentTest, RenderFailuresAreLoggedAfterThePipingLine)
{
    writeFile(documentPath + ".dump", dumpText({{999, 990}}));
    struct Case {
        const char* name;
        const char* mode;
        bool removeRenderer;
    };
    // The case without a renderer has to stay last, since the deleted script is not put back.
    const Case cases[] = {
        {"rows of two bytes a pixel", "short", false},
        {"half the rows", "half", false},
        {"nothing at all", "nothing", false},
        {"no renderer", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child inherits the environment, and through it the renderer script learns how to
        // misbehave.
        setenv("FAKE_RENDERER_MODE", c.mode, 1);
        if (c.removeRenderer)
            unlink((dir / ".tools/ddjvu").c_str());
        freshLog();
        EXPECT_LEAVES_TO_MENU(dir, {
            Document document(documentPath.c_str());
            document.renderSegment(1, 1, 320, 240, 0, 0);
        });
        std::vector<std::string> log = logLines();
        // The child's log also holds the lines from opening the book, so only the last two are
        // compared; the size check keeps the index below from wrapping around.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[log.size() - 2].rfind("Piping: .tools/ddjvu -format=gp2x -page=1 ", 0), 0u);
        EXPECT_EQ(lastLine(log), "Failed to read page segment into buffer.");
    }
    unsetenv("FAKE_RENDERER_MODE");
}

// Surplus output is no failure: the window is filled and the rest ignored. Its top row is 990 -
// 240 + 239 = 989 rows above the bottom, with a low byte of 221.
TEST_F(DocumentTest, ARendererThatWritesMoreIsNotReadBeyondTheWindow)
{
    writeFile(documentPath + ".dump", dumpText({{999, 990}}));
    setenv("FAKE_RENDERER_MODE", "extra", 1);
    Document document(documentPath.c_str());
    PageSegment* segment = document.renderSegment(1, 1, 320, 240, 0, 0);
    unsetenv("FAKE_RENDERER_MODE");
    EXPECT_EQ(segment->rows, 240);
    const auto* pixels = reinterpret_cast<const uint16_t*>(segment->pixels);
    EXPECT_EQ(pixels[0], (0 << 8) | ((750 + 239) & 0xFF));
    delete segment;
}

TEST_F(DocumentTest, AnyPathReachesTheToolsUnchanged)
{
    const std::string odd = dir / "it's a \"book\" $HOME `date` back\\slash -x.djvu";
    writeFile(odd, "AT&TFORM");
    // Prints the argument count before the path, so a path split at its spaces would show as more
    // than 1. fakeStructureTool would hide that, because echo joins its arguments with spaces.
    writeTool(dir, "djvudump",
              "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > structure-args.txt\ncat dump-output.txt\n");
    writeFile(dir / "dump-output.txt", dumpText({{500, 500}}));
    Document document(odd.c_str());
    EXPECT_EQ(readFile(dir / "structure-args.txt"), "1\n" + odd + "\n");
    EXPECT_TRUE(fileExists(odd + ".dump"));
    delete document.renderSegment(1, 1, 320, 240, 0, 0);
    std::vector<std::string> call = splitLines(readFile(dir / "renderer-calls.txt"));
    ASSERT_EQ(call.size(), 1u);
    // The renderer's record separates arguments with bars, so the path is seen to arrive as one
    // argument here too. The offset is 500 - 240 = 260.
    EXPECT_EQ(call[0], "-format=gp2x|-page=1|-segment=320x240+0+260|-subsample=1|" + odd);
}

// The old file is longer in every number and has a line to spare, so any leftover of it would show
// after the four short lines.
TEST_F(DocumentTest, ShorterPositionsReplaceLongerOnesWhole)
{
    fakeStructureTool(dumpText({{300, 400}}));
    writeFile(documentPath + ".save", "1234\n12\n99999\n88888\nand more\n");
    Document document(documentPath.c_str());
    document.writePosition(2, 1, 0, 5);
    EXPECT_EQ(readFile(documentPath + ".save"), "2\n1\n0\n5\n");
}

TEST_F(DocumentTest, APendingPositionLeftByAKilledRunIsReplacedAndNeverFollowed)
{
    fakeStructureTool(dumpText({{300, 400}}));
    Document document(documentPath.c_str());
    const std::string save = documentPath + ".save", pending = save + ".new";
    // Half a position, as a kill during its write leaves it.
    writeFile(pending, "7\n");
    document.writePosition(1, 2, 3, 4);
    EXPECT_EQ(readFile(save), "1\n2\n3\n4\n");
    EXPECT_FALSE(fileExists(pending));
    // A link planted in the pending name: the file it names stays as it is.
    const std::string victim = dir / "victim.txt";
    writeFile(victim, "keep\n");
    ASSERT_EQ(symlink(victim.c_str(), pending.c_str()), 0);
    document.writePosition(5, 6, 7, 8);
    EXPECT_EQ(readFile(save), "5\n6\n7\n8\n");
    EXPECT_EQ(readFile(victim), "keep\n");
    EXPECT_FALSE(fileExists(pending));
    // is_symlink looks at the name itself, so even a link whose target is gone would be noticed.
    EXPECT_FALSE(std::filesystem::is_symlink(pending));
}

TEST_F(DocumentTest, AFullDiskKeepsAReadingPosition)
{
    // A file system of its own can be filled up without disturbing anything else. Mounting is
    // attempted only as root, and the test is skipped if that fails.
    ScratchDir small;
    if (!runningAsRoot() ||
        system(("mount -t tmpfs -o size=64k tmpfs '" + small.path + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here (needs root and mount rights)";
    std::string book = small / "book.djvu";
    writeFile(book, "AT&TFORM");
    // The dump and the old position are written while there is still room, so opening the book
    // needs no scan.
    writeFile(book + ".dump", dumpText({{3000, 4000}}));
    writeFile(book + ".save", "1\n1\n0\n100\n");
    Document document(book.c_str());
    // Fill the disk to the last byte.
    FILE* filler = fopen((small / "filler").c_str(), "w");
    // Whole blocks first, then single bytes in a second file to use up what a block no longer fits
    // into. Flushing after each write makes the lack of space show at once instead of staying
    // hidden in the stream's buffer.
    std::string block(4096, 'x');
    while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0) {
    }
    fclose(filler);
    filler = fopen((small / "filler2").c_str(), "w");
    while (fputc('x', filler) != EOF && fflush(filler) == 0) {
    }
    fclose(filler);

    document.writePosition(1, 1, 0, 330);
    // Read before the unmount, because the files of a tmpfs vanish with it.
    std::string saved = readFile(book + ".save");
    if (system(("umount '" + small.path + "'").c_str()) != 0)
        ADD_FAILURE() << "could not unmount the small file system";
    // The old and the new position are both ten bytes long, so the new one needs no more room than
    // the old one already had.
    EXPECT_EQ(saved, "1\n1\n0\n330\n");
}
