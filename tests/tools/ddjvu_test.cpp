// The renderer, .tools/ddjvu, run as the viewer runs it, on documents the
// tests make, against DjVuLibre's own ddjvu -format=ppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "protocol/shell_word.h"
#include "tests/support/djvu_maker.h"
#include "tests/support/test_support.h"
#include "tests/tools/tool_documents.h"
#include "tests/tools/window_records.h"
#include "tests/tools/window_request.h"

namespace {

// The default program of render(), and argv[0] in the tests that call runChild() themselves
// because they need environment variables or build the command by hand. The catalog test passes a
// copied binary to render() instead.
const std::string kRenderer = std::string(TOOLS_DIR) + "/ddjvu";

// GoogleTest builds a new fixture for each test, so documents, copies and ".failed" notes left in
// the scratch folder by one test can't change the outcome of the next. The helpers build on each
// other: render() runs the tool and judges nothing, renderWindow() adds the checks of a good
// window, and expectDjvuLibresPixels() adds the comparison with the reference. Tests that expect a
// failure or a special command line stay with render() or runChild().
class RendererTest : public ::testing::Test {
protected:
    // Also the working folder of the child, which is why tests may pass bare names such as
    // "notes.txt" and find the same bare name in the complaint.
    ScratchDir folder;

    // Returns the result unchecked, since callers differ on the exit status and output they
    // expect. The arguments reach the program as they are, with no shell between, so names with
    // odd characters need no quoting here.
    ProcessResult render(const std::vector<std::string>& arguments, const std::string& program = kRenderer)
    {
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runChild(argv, folder.path);
    }

    // Renders `request` and checks what every good window shares: exit 0,
    // silence on standard error, the exact record count, zero padding.
    ScreenPicture renderWindow(const WindowRequest& request, const std::string& document)
    {
        // The checks are EXPECTs, so a bad window is reported and the caller still gets a picture
        // to go on with. Use this only where exit 0 and silence are right: a page delivered white
        // after a failure exits with 2 and writes a line.
        ProcessResult result = render(rendererArguments(request, document));
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        ScreenPicture window;
        // Starts as false so that the padding check fails too if readRecords() gives up before it
        // has looked at the padding.
        bool paddingIsZero = false;
        EXPECT_TRUE(readRecords(result.output, request.width, request.height, window, paddingIsZero))
            << result.output.size() << " bytes";
        EXPECT_TRUE(paddingIsZero);
        return window;
    }

    // Each of `requests` on `document`, rendered as above, has DjVuLibre's own pixels.
    void expectDjvuLibresPixels(const std::vector<WindowRequest>& requests, const std::string& document)
    {
        for (const WindowRequest& request : requests) {
            // Names the request in every failure below it, including those raised inside
            // renderWindow(), which has no trace of its own.
            SCOPED_TRACE(describe(request));
            EXPECT_EQ(countMismatches(renderWindow(request, document), referenceWindow(request, document)), 0);
        }
    }
};

// Windows are given as page, width, height, x, y, subsample, in pixels of the reduced page, with y
// counted from the bottom. On the text page y 1410 with 240 rows ends at 1650, the top edge, and x
// 955 with 320 columns ends at 1275, the right edge. Reduced sizes drop the fraction: 1275 / 4
// gives 318 columns and 1650 / 4 gives 412 rows, so 172 + 240 touches the top again.
TEST_F(RendererTest, PixelsMatchDjvuLibreOnEveryKindOfPage)
{
    std::string book = multiPageDocument(folder.path);
    expectDjvuLibresPixels({
        // The asymmetric page (301 x 203): whole at several reductions, and off-centre.
        {1, 301, 203, 0, 0, 1},
        {1, 150, 101, 0, 0, 2},
        {1, 100, 67, 0, 0, 3},
        {1, 60, 40, 13, 7, 3},
        {1, 75, 50, 0, 0, 4},
        {1, 25, 16, 0, 0, 12},
        // The text page (1275 x 1650): screen-sized windows at the corners.
        {2, 320, 240, 0, 1410, 1},
        {2, 320, 240, 955, 0, 1},
        {2, 320, 240, 100, 300, 2},
        {2, 318, 240, 0, 172, 4},
        {2, 106, 137, 0, 0, 12},
        // The compound page (640 x 480): foreground over background.
        {3, 320, 240, 160, 120, 1},
        {3, 320, 240, 0, 0, 2},
        {3, 160, 120, 0, 0, 4},
        {3, 53, 40, 0, 0, 12},
        // The colour page (157 x 111).
        {4, 157, 111, 0, 0, 1},
        {4, 52, 37, 0, 0, 3},
        {4, 13, 9, 0, 0, 12},
    }, book);
}

// A compound page whose background is coded as JPEG (BGjp), which libjpeg
// decodes: the same pixels as DjVuLibre's own ddjvu.
TEST_F(RendererTest, JpegBackgroundsMatchDjvuLibre)
{
    std::string page = encodeJpegCompound(folder / "jpeg.djvu", textPageBitmap(640, 480, 5), 100, 80);
    // The windows cover the page at full size off the corner, and whole at subsample 2, 3 and 12.
    // At 3 the 640 columns leave 213 and at 12 they leave 53, so the last partial block of source
    // pixels is dropped in both.
    expectDjvuLibresPixels({
        {1, 320, 240, 160, 120, 1},
        {1, 320, 240, 0, 0, 2},
        {1, 213, 160, 0, 0, 3},
        {1, 53, 40, 0, 0, 12},
    }, page);
}

// The comparison above is sharp enough to see a window one pixel off.
TEST_F(RendererTest, WindowOneRowOrColumnOffIsCaught)
{
    std::string book = multiPageDocument(folder.path);
    // Each window keeps clear of the page edges even after the shift: the first ends at column 121
    // of 150 and row 78 of 101. A mismatch therefore comes from the page's content and not from
    // white beyond the edge.
    const WindowRequest cases[] = {{1, 100, 67, 20, 10, 2}, {2, 320, 240, 100, 300, 2}, {3, 320, 240, 160, 120, 1}};
    for (const WindowRequest& request : cases) {
        SCOPED_TRACE(describe(request));
        ScreenPicture ours = renderWindow(request, book);
        // Only the reference is moved; the renderer's window is made once and compared with both
        // neighbours. Row and column are shifted separately so that an error in one direction
        // can't hide behind the other.
        WindowRequest rowOff = request, columnOff = request;
        rowOff.y += 1;
        columnOff.x += 1;
        EXPECT_GT(countMismatches(ours, referenceWindow(rowOff, book)), 0);
        EXPECT_GT(countMismatches(ours, referenceWindow(columnOff, book)), 0);
    }
}

TEST_F(RendererTest, RotatedPagesMatchDjvuLibre)
{
    std::string single = singlePageDocument(folder.path);
    for (int rotation = 1; rotation <= 3; ++rotation) {
        SCOPED_TRACE("rotation " + std::to_string(rotation));
        std::string turned = turnedCopy(single, folder.path, rotation);
        // An odd number of quarter turns swaps the sides, so 301 x 203 becomes 203 x 301; two
        // quarter turns leave the size alone. The whole-page windows must follow this, or they
        // would reach past the page.
        bool across = rotation % 2 == 1;
        int width = across ? 203 : 301, height = across ? 301 : 203;
        expectDjvuLibresPixels(
            {{1, width, height, 0, 0, 1}, {1, width / 3, height / 3, 0, 0, 3}, {1, 40, 30, 11, 17, 2}}, turned);
    }
}

TEST_F(RendererTest, IndirectDocumentRendersLikeTheBundledOne)
{
    std::string book = multiPageDocument(folder.path);
    std::string index = makeIndirect(book, folder / "indirect", "index.djvu");
    // One window on each of the book's four pages, so each page file of the indirect copy is
    // opened at least once.
    const WindowRequest cases[] = {{1, 150, 101, 0, 0, 2}, {2, 320, 240, 100, 300, 2}, {3, 320, 240, 0, 0, 2},
                                   {4, 52, 37, 0, 0, 3}};
    for (const WindowRequest& request : cases) {
        SCOPED_TRACE(describe(request));
        ProcessResult bundled = render(rendererArguments(request, book));
        ProcessResult indirect = render(rendererArguments(request, index));
        EXPECT_EQ(indirect.exitStatus, 0) << indirect.errors;
        EXPECT_EQ(indirect.errors, "");
        // The size is checked on its own because two empty outputs would also compare equal. The
        // bundled run is not checked for its status here, so this line is what proves that there
        // were pixels to compare.
        EXPECT_EQ(indirect.output.size(), 3u * request.width * request.height);
        EXPECT_TRUE(indirect.output == bundled.output);
    }
}

// An indirect document whose page file is missing: the pages there render
// as DjVuLibre renders them, the missing one is white with one line, exit 2,
// with the decoder as without it.
TEST_F(RendererTest, IndirectDocumentWithAMissingFileRendersThePagesThere)
{
    std::string book = multiPageDocument(folder.path);
    std::string index = makeIndirect(book, folder / "indirect", "index.djvu");
    ASSERT_TRUE(std::filesystem::remove(folder / "indirect/p2.djvu"));
    for (const char* decoder : {"off", "on"}) {
        SCOPED_TRACE(std::string("decoder ") + decoder);
        // Clears what the previous round noted, so that each decoder setting meets the missing
        // file anew. Removing a file that isn't there is no error, which matters in the first
        // round.
        std::filesystem::remove(index + ".failed");
        // The decoder's folder lies inside the scratch folder, which keeps this test's decoder
        // files apart from those of other tests and of a viewer in use.
        const std::vector<std::string> environment = {std::string("DJVU320_DECODER=") + decoder,
                                                      "DJVU320_DECODER_DIR=" + (folder / "decoders")};
        const WindowRequest missing{2, 320, 240, 100, 300, 2};
        std::vector<std::string> argv = {kRenderer};
        for (const std::string& argument : rendererArguments(missing, index))
            argv.push_back(argument);
        // The same request twice, because the second run may find a note of the first failure;
        // status, line and white window must be the same either way.
        for (int run = 0; run < 2; ++run) {
            ProcessResult result = runChild(argv, folder.path, environment);
            EXPECT_EQ(result.exitStatus, 2);
            EXPECT_EQ(splitLines(result.errors).size(), 1u) << result.errors;
            // rfind() with position 0 can only match at the very start, so this tests for a
            // prefix. The reason after the bracket is left open.
            EXPECT_EQ(result.errors.rfind("ddjvu: page 2 of '" + index + "' cannot be decoded (", 0), 0u)
                << result.errors;
            ScreenPicture window;
            bool paddingIsZero = false;
            ASSERT_TRUE(readRecords(result.output, missing.width, missing.height, window, paddingIsZero));
            EXPECT_EQ(std::count(window.pixels.begin(), window.pixels.end(), kWhite565), missing.width * missing.height);
        }
        for (const WindowRequest& request : {WindowRequest{1, 150, 101, 0, 0, 2}, WindowRequest{3, 320, 240, 0, 0, 2},
                                             WindowRequest{4, 52, 37, 0, 0, 3}}) {
            SCOPED_TRACE(describe(request));
            std::vector<std::string> page = {kRenderer};
            for (const std::string& argument : rendererArguments(request, index))
                page.push_back(argument);
            ProcessResult result = runChild(page, folder.path, environment);
            EXPECT_EQ(result.exitStatus, 0) << result.errors;
            EXPECT_EQ(result.errors, "");
            ScreenPicture window;
            bool paddingIsZero = false;
            ASSERT_TRUE(readRecords(result.output, request.width, request.height, window, paddingIsZero));
            // The reference is made from the same index with its file still missing, so DjVuLibre
            // too has to render these pages from an incomplete document.
            EXPECT_EQ(countMismatches(window, referenceWindow(request, index)), 0);
        }
    }
}

TEST_F(RendererTest, WindowBeyondThePageIsWhite)
{
    std::string book = multiPageDocument(folder.path);
    // Page 1 at subsample 2 measures 150 x 101; this window reaches 50
    // columns past its right edge and 39 rows above its top.
    WindowRequest request{1, 100, 80, 100, 60, 2};
    ScreenPicture ours = renderWindow(request, book);
    // The part of the request that lies on the page: columns 100 to 149 give 50, and rows 60 to
    // 100, counted from the bottom, give 41. Asking the reference for just this part leaves
    // nothing outside the page for it to decide.
    ScreenPicture inside = referenceWindow({1, 50, 41, 100, 60, 2}, book);
    // The window's top is at 60 + 80 = 140 and the page's at 101, so the first 39 rows of the
    // picture are white. Pictures are stored from the top down, so row 39 of the window is row 0
    // of the inner reference.
    int topRows = 60 + 80 - 101;
    long wrong = 0;
    for (int y = 0; y < ours.height; ++y) {
        for (int x = 0; x < ours.width; ++x) {
            bool onPage = x < 50 && y >= topRows;
            uint16_t expected = onPage ? inside.at(x, y - topRows) : kWhite565;
            // Mismatches are summed and checked once after the loop, so a bad window gives one
            // failure instead of up to 8000.
            wrong += ours.at(x, y) != expected;
        }
    }
    EXPECT_EQ(wrong, 0);

    // These windows don't touch the page at all: x 500 is past its 301 columns, y 900 is past its
    // 203 rows, and the last is far out in both directions. Each must still be a good window, with
    // exit 0 and no complaint.
    const WindowRequest offPage[] = {{1, 50, 50, 500, 0, 1}, {1, 50, 50, 0, 900, 1}, {2, 320, 240, 65535, 65535, 12}};
    for (const WindowRequest& away : offPage) {
        SCOPED_TRACE(describe(away));
        ScreenPicture window = renderWindow(away, book);
        EXPECT_EQ(std::count(window.pixels.begin(), window.pixels.end(), kWhite565), away.width * away.height);
    }
}

TEST_F(RendererTest, WholePageWithoutSegment)
{
    std::string book = multiPageDocument(folder.path);
    for (int subsample : {1, 5, 12}) {
        SCOPED_TRACE(subsample);
        // Without -segment the tool has to work out the size itself, so the arguments are written
        // by hand. The expected size drops fractions: at subsample 12, 1275 x 1650 becomes 106 x
        // 137.
        ProcessResult result = render({"-page=2", "-subsample=" + std::to_string(subsample), book});
        WindowRequest whole{2, 1275 / subsample, 1650 / subsample, 0, 0, subsample};
        ScreenPicture window;
        bool paddingIsZero = false;
        ASSERT_TRUE(readRecords(result.output, whole.width, whole.height, window, paddingIsZero)) << result.errors;
        EXPECT_EQ(countMismatches(window, referenceWindow(whole, book)), 0);
    }
}

TEST_F(RendererTest, DamagedPageIsDeliveredWhiteWithOneComplaint)
{
    const PageSize& size = kMultiPageSizes[0];
    std::string first = encodeBitonal(folder / "first.djvu", asymmetricBitmap(size.width, size.height), size.dpi);
    std::string colour = encodeColour(folder / "colour.djvu", colourPicture(157, 111), 75);
    std::string last = encodeBitonal(folder / "last.djvu", textPageBitmap(400, 300, 9), 150);
    std::string book = bundlePages(folder / "damaged.djvu", {first, colour, last});
    // The 2 counts Sjbz chunks, not pages. The colour page in the middle has none, so the second
    // one belongs to page 3, the page requested below.
    scrambleChunk(book, "Sjbz", 2);

    WindowRequest request{3, 120, 90, 10, 20, 1};
    ProcessResult result = render(rendererArguments(request, book));
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_EQ(splitLines(result.errors).size(), 1u) << result.errors;
    ScreenPicture window;
    bool paddingIsZero = false;
    ASSERT_TRUE(readRecords(result.output, request.width, request.height, window, paddingIsZero));
    EXPECT_TRUE(paddingIsZero);
    EXPECT_EQ(std::count(window.pixels.begin(), window.pixels.end(), kWhite565), request.width * request.height);

    // The other pages are untouched.
    expectDjvuLibresPixels({{1, 150, 101, 0, 0, 2}, {2, 157, 111, 0, 0, 1}}, book);
}

// A page that failed is noted beside the document ("book.djvu.failed"), in
// the renderer as in its decoder; a later request for it is delivered white
// at once with the same bytes, line and status, and the library is not
// asked again. A document rewritten since is tried again.
TEST_F(RendererTest, AFailedPageIsNotedAndLaterDeliveredWhiteWithoutAnotherAttempt)
{
    // Here the second Sjbz chunk is that of page 2, since page 1 is bitonal as well.
    std::string book = multiPageDocument(folder.path);
    scrambleChunk(book, "Sjbz", 2);
    const std::string trace = folder / "trace.txt";
    const WindowRequest request{2, 120, 90, 10, 20, 1};
    for (const char* decoder : {"off", "on"}) {
        SCOPED_TRACE(std::string("decoder ") + decoder);
        std::filesystem::remove(book + ".failed");
        std::filesystem::remove(trace);
        const std::vector<std::string> environment = {std::string("DJVU320_DECODER=") + decoder,
                                                      "DJVU320_DECODER_TRACE=" + trace,
                                                      "DJVU320_DECODER_DIR=" + (folder / "decoders")};
        std::vector<std::string> argv = {kRenderer};
        for (const std::string& argument : rendererArguments(request, book))
            argv.push_back(argument);
        ProcessResult first = runChild(argv, folder.path, environment);
        EXPECT_EQ(first.exitStatus, 2);
        EXPECT_EQ(splitLines(first.errors).size(), 1u) << first.errors;
        EXPECT_TRUE(fileExists(book + ".failed"));
        ProcessResult later = runChild(argv, folder.path, environment);
        EXPECT_EQ(later.exitStatus, 2);
        EXPECT_EQ(later.errors, first.errors);
        EXPECT_TRUE(later.output == first.output);
        // Off, the renderer tried the page; on, the decoder did, and then the
        // renderer once, for a complaint in its own words.
        const std::string tried = std::string(decoder) == "off"
                                      ? "in-process: turned off"
                                      : "in-process: the decoder leaves this request to the renderer";
        std::vector<std::string> lines = splitLines(readFile(trace));
        // Each run adds one line to the trace, so the line count shows that neither run tried
        // twice, and the second line shows that the later run was answered from the note.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], tried);
        EXPECT_EQ(lines[1], "failed before");

        // The same bytes written again: another document by its identity.
        std::string bytes = readFile(book);
        // Content and size stay the same, so the rewritten file can differ only in things such as
        // its modification time. Waiting 1100 ms puts that into a later second even where times
        // are kept in whole seconds; with a shorter wait the old note could still apply.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        writeFile(book, bytes);
        ProcessResult rewritten = runChild(argv, folder.path, environment);
        EXPECT_EQ(rewritten.exitStatus, 2);
        EXPECT_EQ(rewritten.errors, first.errors);
        lines = splitLines(readFile(trace));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[2], tried);
    }
    // The other pages are not noted.
    EXPECT_EQ(splitLines(readFile(book + ".failed")).size(), 2u);
    // Rendered while the note for page 2 is still beside the document. The exit status and silence
    // checked in renderWindow() show that it doesn't hold back page 1.
    ScreenPicture window = renderWindow({1, 40, 30, 0, 0, 1}, book);
    EXPECT_EQ(countMismatches(window, referenceWindow({1, 40, 30, 0, 0, 1}, book)), 0);
}

// The library says why only after it has marked the document or page
// failed; the complaint must wait for that reason. Repeated, since a line
// that does not wait lacks it only now and then.
TEST_F(RendererTest, ComplaintsNameTheLibrarysReason)
{
    std::string book = multiPageDocument(folder.path);
    std::string bytes = readFile(book);
    writeFile(folder / "notes.txt", "not a DjVu document\n");
    // The pages lie one after another in the bundle, so losing the last 100 bytes damages the last
    // page, which is the one requested. The document still opens, and the complaint is about a
    // page, not about the file.
    writeFile(folder / "cut.djvu", bytes.substr(0, bytes.size() - 100));
    const WindowRequest lastPage{static_cast<int>(kMultiPageSizes.size()), 40, 30, 0, 0, 1};
    struct Case {
        std::string document;
        std::string before; // the line up to the reason
        std::string after;  // and after it
    };
    const Case cases[] = {
        {"notes.txt", "ddjvu: cannot open 'notes.txt': not a DjVu document (", ")"},
        {"cut.djvu", "ddjvu: page " + std::to_string(lastPage.page) + " of 'cut.djvu' cannot be decoded (",
         "); it is delivered white"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        for (int run = 0; run < 10; ++run) {
            // Each run fails the page anew, not from the note of the last.
            std::filesystem::remove(folder / (c.document + ".failed"));
            ProcessResult result = render(rendererArguments(lastPage, c.document));
            std::string line = result.errors.substr(0, result.errors.find('\n'));
            // Strictly greater, so at least one character of reason must stand between the two
            // parts; empty brackets would give exactly the sum. It is an ASSERT because the
            // substr() calls below need a line at least this long.
            ASSERT_GT(line.size(), c.before.size() + c.after.size()) << "run " << run << ": " << line;
            EXPECT_EQ(line.substr(0, c.before.size()), c.before);
            EXPECT_EQ(line.substr(line.size() - c.after.size()), c.after);
        }
    }
}

TEST_F(RendererTest, BadRequestsWriteNothingAndOneLine)
{
    std::string book = multiPageDocument(folder.path);
    std::string single = singlePageDocument(folder.path);
    writeFile(folder / "notes.txt", "not a DjVu document\n");
    writeFile(folder / "empty.djvu", "");
    writeFile(folder / "header.djvu", readFile(book).substr(0, 12));
    const std::vector<std::string> window = {"-format=gp2x", "-segment=20x10+0+0"};
    // Adds the case's own arguments to a valid format and segment, so that the added option or
    // document is the only thing wrong. The cases on format and segment are spelled out in full
    // instead.
    auto with = [&window](std::vector<std::string> more) {
        std::vector<std::string> arguments = window;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    };
    // Page 5 is one past the four-page book and page 2 one past the single page. The longest
    // numbers don't fit their types, 99999999999999999999 not even in 64 bits, and must be refused
    // instead of wrapping to a valid value. The last cases are documents: missing, of the wrong
    // kind, empty, cut after the 12 bytes of the file's first chunk header, and a folder.
    const std::vector<std::string> cases[] = {
        {},
        {"-format=ppm", book},
        {"-format=", book},
        {"-colors=3", book},
        {"--page=1", book},
        with({"-page=0", book}),
        with({"-page=5", book}),
        with({"-page=2", single}),
        with({"-page=x", book}),
        with({"-page=", book}),
        with({"-page=-1", book}),
        with({"-page=99999999999999999999", book}),
        {"-segment=0x10+0+0", book},
        {"-segment=10x0+0+0", book},
        {"-segment=10x10+0", book},
        {"-segment=10x10-1+0", book},
        {"-segment=10x10+0+0junk", book},
        {"-segment=70000x10+0+0", book},
        {"-segment=10x10+0+99999999999", book},
        with({"-subsample=0", book}),
        with({"-subsample=16", book}),
        with({"-subsample=2.5", book}),
        with({folder / "missing.djvu"}),
        with({folder / "notes.txt"}),
        with({folder / "empty.djvu"}),
        with({folder / "header.djvu"}),
        with({folder.path}),
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string shown;
        for (const std::string& argument : arguments)
            shown += " " + argument;
        SCOPED_TRACE(shown);
        ProcessResult result = render(arguments);
        EXPECT_NE(result.exitStatus, 0);
        // Unlike a page that can't be decoded, which is still delivered as a full white window, a
        // bad request must put no byte on standard output.
        EXPECT_EQ(result.output.size(), 0u);
        EXPECT_EQ(splitLines(result.errors).size(), 1u) << result.errors;
    }
}

TEST_F(RendererTest, PathIsAlwaysTheLastArgument)
{
    std::string book = multiPageDocument(folder.path);
    WindowRequest request{2, 64, 48, 30, 40, 4};
    std::string expected = render(rendererArguments(request, book)).output;
    // Without this a renderer that always wrote nothing would pass the comparisons below.
    ASSERT_EQ(expected.size(), 3u * 64 * 48);
    for (const char* name : {"-page=3", "-subsample=1", "-", "--", "-format=ppm"}) {
        SCOPED_TRACE(name);
        std::filesystem::copy_file(book, folder / name);
        // The name is passed bare, without the folder in front, since a full path would no longer
        // start with a dash. The options before it ask for page 2 at subsample 4, so a name taken
        // for an option would change or lose the picture.
        ProcessResult result = render(rendererArguments(request, name)); // relative to the working folder
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_TRUE(result.output == expected);
    }
    // Alone, such a name is still the document: the whole first page.
    ProcessResult alone = render({"-page=3"});
    EXPECT_EQ(alone.exitStatus, 0) << alone.errors;
    // 301 x 203 is page 1, not page 3, at full size, with three bytes for each pixel.
    EXPECT_EQ(alone.output.size(), 3u * 301 * 203);
}

TEST_F(RendererTest, PathsWithShellCharactersArriveThroughTheShell)
{
    std::string book = multiPageDocument(folder.path);
    WindowRequest request{3, 80, 60, 5, 5, 2};
    std::string expected = render(rendererArguments(request, book)).output;
    ASSERT_EQ(expected.size(), 3u * 80 * 60);
    // Unquoted, these would be split, expanded or run as a command by the shell. The last name
    // ends in a byte that is never valid in UTF-8, so paths must pass as plain bytes. A hex escape
    // runs on through any hex digits, which is why the character after each final one matters when
    // adding names.
    for (const char* name : {"two words.djvu", "double\"quote.djvu", "it's.djvu", "$HOME.djvu", "`false`.djvu",
                             "back\\slash.djvu", "new\nline.djvu", "-dash.djvu", "caf\xc3\xa9 \xff.djvu"}) {
        SCOPED_TRACE(name);
        std::string path = folder / name;
        std::filesystem::copy_file(book, path);
        // The command line as the viewer builds it: the path as one quoted word.
        std::string command = quoteForShell(kRenderer.c_str());
        // Only the path is quoted, found by comparing with the argument; the others hold no
        // characters special to the shell. The trace and the expected bytes come from the unquoted
        // run above.
        for (const std::string& argument : rendererArguments(request, path))
            command += " " + (argument == path ? quoteForShell(path.c_str()) : argument);
        ProcessResult result = runShell(command, folder.path);
        EXPECT_EQ(result.exitStatus, 0) << result.errors;
        EXPECT_TRUE(result.output == expected);
    }
}

// The message catalog is found beside the binary, wherever the stage is
// copied: with it the library reports bare message names, with the system's
// catalog it would word them as sentences. Without it the tool still works.
TEST_F(RendererTest, FindsItsOwnCatalogWhereverStaged)
{
    if (RUNS_UNDER_EMULATOR)
        GTEST_SKIP() << "under the emulator a staged tool is a script that runs the built one, "
                        "so a copy of it still finds the built tool's catalog";
    std::string book = multiPageDocument(folder.path);
    writeFile(folder / "notes.txt", "not a DjVu document\n");
    std::filesystem::create_directories(folder / "copy/.tools");
    std::filesystem::copy(TOOLS_DIR, folder / "copy/.tools", std::filesystem::copy_options::recursive);
    std::string copied = folder / "copy/.tools/ddjvu";
    ProcessResult staged = render({"-page=1", folder / "notes.txt"}, copied);
    // The reason stands in the last brackets of the line, so the search goes from the end; the
    // path earlier in the line could hold a bracket of its own. A bare message name has no spaces,
    // which is what tells it from a sentence.
    size_t open = staged.errors.rfind('(');
    ASSERT_NE(open, std::string::npos) << staged.errors;
    std::string reason = staged.errors.substr(open);
    EXPECT_EQ(reason.find(' '), std::string::npos) << staged.errors;

    std::filesystem::remove_all(folder / "copy/.tools/catalog");
    ProcessResult bare = render({"-page=1", folder / "notes.txt"}, copied);
    // A different complaint once the copy's catalog is gone proves that the copy had been reading
    // that one and not the catalog beside the built tool.
    EXPECT_NE(bare.errors, staged.errors);
    WindowRequest request{2, 100, 80, 10, 10, 3};
    ProcessResult rendered = render(rendererArguments(request, book), copied);
    EXPECT_EQ(rendered.exitStatus, 0) << rendered.errors;
    EXPECT_TRUE(rendered.output == render(rendererArguments(request, book)).output);
}

} // namespace
