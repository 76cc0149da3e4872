#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

struct SDL_Surface;

// Expects `statement` to leave to the menu. Only inside it is the stand-in
// menu told to expect a start (it records how it was started and ends the
// death test's child with status 0); a leave anywhere else ends the test
// process with the stand-in's failure status, so it cannot pass unnoticed.
#define EXPECT_LEAVES_TO_MENU(dir, statement)                                          \
    EXPECT_EXIT(                                                                        \
        {                                                                               \
            setenv("DJVU320_MENU_RECORD", menuRecordPath(dir).c_str(), 1);             \
            statement;                                                                  \
        },                                                                              \
        ::testing::ExitedWithCode(0), "")

// The viewer's objects built in this process, in a scratch working
// directory laid out like the stage, on SDL's dummy video driver. The
// renderer in .tools is the fake one (see fake_renderer.cpp), the structure
// dump is written by the test, so every window is predictable.
class ReaderFixture : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string documentPath;

    void SetUp() override;
    void TearDown() override;

    // The context alone, as main makes it.
    void makeContext();
    // Context and screen.
    void openScreen();
    // Context, screen, a document whose dump holds these page sizes, the
    // picker and the view, then the first show, as runApp does it (without
    // the input loop). `savedLines` is the ".save" content, if any.
    void openReader(const std::vector<std::pair<int, int>>& sizes,
                    const std::string& savedLines = "");

    // Lines of "renderer-calls.txt": one per renderer run.
    std::vector<std::string> rendererCalls() const;
    // The four lines of the ".save" file, as numbers.
    std::vector<int> savedPosition() const;
    std::vector<std::string> logLines() const;

    // The display's pixel at (x, y) as 16-bit RGB565.
    static unsigned displayPixel(int x, int y);

private:
    std::string oldDirectory;
};
