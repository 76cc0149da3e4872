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
    std::filesystem::copy_file(source.path, dir / "book.djvu");
    TestDocument copy = source;
    copy.path = dir / "book.djvu";
    std::filesystem::create_directories(dir / "expected");
    return copy;
}
} // namespace

TestDocument ReaderSession::makeSource(const std::vector<TestPage>& pages, const std::string& folder)
{
    TestDocument source;
    source.pages = pages;
    source.make(folder, "book.djvu");
    return source;
}

ReaderSession::ReaderSession(const TestDocument& source, const ScratchDir& dir)
    : document(copied(source, dir)), expected(document, dir / "expected", dir / "digits.bmp")
{
}

ScreenPicture ReaderSession::settle(ReaderProcess& reader, const std::function<ScreenPicture()>& look,
                                    int renders, const Position& position,
                                    const ScreenPicture& screen, double seconds,
                                    const std::string& who)
{
    const std::string saved = positionText(position.page, position.subsample, position.x, position.y);
    ScreenPicture shot;
    PictureComparison last;
    bool settled = false;
    waitUntil(
        [&] {
            if (!reader.process.running())
                return true;
            if (reader.renderCount() != renders || reader.savedPosition() != saved || !reader.idle())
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
        const std::string name = std::string(getenv("DJVU320_E2E_PICTURES")) + "/" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + std::to_string(++failures);
        writePpm(shot, name + "-screen.ppm");
        writePpm(screen, name + "-expected.ppm");
    }
    return shot;
}
