/*
 * Holds a running reader to the pictures expected of it. A session copies the suite's document and
 * builds its expected pictures from that copy; watch must then name the reader before settle or
 * expectShown is called, since both work through the pointer it stores. expectShown chooses the
 * expected picture, settle polls until log, saved position, child processes and screen all agree
 * with it, and the returned shot is then compared with wrong pictures, so that too lenient a
 * comparison fails the test as well.
 */
#include "tests/e2e/reader_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "tests/e2e/picture_files.h"

namespace {
// Between the two looks: long enough for a redraw under way to show.
constexpr useconds_t kSecondLookMicroseconds = 50000;

TestDocument copied(const TestDocument& source, const ScratchDir& dir)
{
    // Throws when "book.djvu" already exists there, so each session needs a directory without one.
    std::filesystem::copy_file(source.path, dir / "book.djvu");
    TestDocument copy = source;
    copy.path = dir / "book.djvu";
    std::filesystem::create_directories(dir / "expected");
    return copy;
}
} // namespace

ReaderSession::Source::Source(const std::vector<TestPage>& pages)
{
    document.pages = pages;
    document.make(folder.path, "book.djvu");
}

// The header declares document before expected, so the copy and the "expected" folder exist by the
// time ExpectedScreen is constructed.
ReaderSession::ReaderSession(const Source& source, const ScratchDir& dir)
    : document(copied(source.document, dir)),
      expected(document, dir / "expected", dir / "digits.bmp")
{
}

void ReaderSession::watch(RunningReader& reader, std::function<ScreenPicture()> looking,
                          double waitSeconds, const std::string& name)
{
    // Only the address is kept: the reader must outlive every later wait.
    watched = &reader;
    look = std::move(looking);
    seconds = waitSeconds;
    who = name;
}

ScreenPicture ReaderSession::settle(int renders, const Position& position,
                                    const ScreenPicture& screen)
{
    RunningReader& reader = *watched;
    const std::string saved =
        positionText(position.page, position.subsample, position.x, position.y);
    ScreenPicture shot;
    PictureComparison last;
    bool settled = false;
    waitUntil(
        [&] {
            // A reader that has ended cannot get there any more; stopping here leaves settled
            // false, so the expectation below fails without using up the wait.
            if (!reader.process.running())
                return true;
            // The count must match exactly, so one render too many keeps this from settling too.
            // Looks are taken only once these checks pass.
            if (reader.renderCount() != renders || reader.savedPosition() != saved ||
                !reader.idle())
                return false;
            shot = look();
            last = comparePictures(shot, screen);
            if (!last.agrees())
                return false;
            // Once more: the picture must have stopped changing.
            usleep(kSecondLookMicroseconds);
            shot = look();
            last = comparePictures(shot, screen);
            settled = last.agrees();
            return settled;
        },
        seconds);
    EXPECT_TRUE(settled) << "renders " << reader.renderCount() << " of " << renders << "; saved \""
                         << oneLine(reader.savedPosition()) << "\", expected \"" << oneLine(saved)
                         << "\"; " << who << " running " << reader.process.running()
                         << "; screen: " << last.describe() << "; " << who << " output: \""
                         << reader.output() << "\"";
    if (!settled && getenv("DJVU320_E2E_PICTURES") != nullptr) {
        // The counter keeps several failures of one test apart, as "-1" and "-2".
        const std::string name = std::string(getenv("DJVU320_E2E_PICTURES")) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + std::to_string(++failures);
        writePpm(shot, name + "-screen.ppm");
        writePpm(screen, name + "-expected.ppm");
    }
    return shot;
}

ScreenPicture ReaderSession::expectShown(int renders, bool rendered, const Position& position,
                                         const char* picker, int cursor)
{
    if (picker != nullptr) {
        // "0011" becomes {0, 0, 1, 1}, so picker needs at least four digits. The wrong cursor
        // tried below wraps round: 3 is checked against 0.
        int digits[4];
        for (int i = 0; i < 4; ++i)
            digits[i] = picker[i] - '0';
        ScreenPicture shot = settle(renders, position, expected.picker(digits, cursor));
        // Another cursor, or another value, would not pass.
        EXPECT_FALSE(comparePictures(shot, expected.picker(digits, (cursor + 1) % 4)).agrees());
        return shot;
    }
    const Position& p = position;
    ScreenPicture shot = settle(renders, p, expected.page(p.page, p.subsample, p.x, p.y));
    expectNearMissesFail(shot, p);
    // Without a new render, the last command logged belongs to an earlier press.
    if (rendered) {
        EXPECT_EQ(watched->lastRenderCommand(), expected.command(p.page, p.subsample, p.x, p.y));
    }
    return shot;
}

void ReaderSession::expectNearMissesFail(const ScreenPicture& shot, const Position& p)
{
    for (auto [dx, dy] : {std::pair{0, 1}, std::pair{10, 0}}) {
        SCOPED_TRACE("window moved by (" + std::to_string(dx) + ", " + std::to_string(dy) + ")");
        ScreenPicture nearMiss = expected.page(p.page, p.subsample, p.x, p.y, dx, dy);
        EXPECT_FALSE(comparePictures(shot, nearMiss).agrees());
    }
}
