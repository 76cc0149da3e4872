#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/expected_screen.h"
#include "tests/e2e/reader_process.h"
#include "tests/e2e/screen_picture.h"
#include "tests/e2e/test_document.h"
#include "tests/support/test_support.h"

// One test's session of a reader on its own copy of the suite's document:
// the copy in the working directory, the pictures the reader must show
// there, and the wait until a press has had all its effects.
struct ReaderSession {
    // Where the reader stands: the reading position it saves.
    struct Position {
        int page, subsample, x, y;
    };

    // A document of `pages` made once for a whole suite in `folder`: making
    // one takes DjVuLibre's encoders a while.
    static TestDocument makeSource(const std::vector<TestPage>& pages, const std::string& folder);

    // Copies `source` into `dir` as "book.djvu"; the pictures go to its
    // "expected" folder, the picker's made from its "digits.bmp".
    ReaderSession(const TestDocument& source, const ScratchDir& dir);
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    // Waits up to `seconds` until `reader` has rendered `renders` windows in
    // all, saved `position`, runs no renderer and two looks at its screen a
    // moment apart agree with `screen`; then returns the last look. A
    // failure says what was missing, calling the reader `who`, and leaves
    // both pictures in DJVU320_E2E_PICTURES when that names a folder.
    ScreenPicture settle(ReaderProcess& reader, const std::function<ScreenPicture()>& look,
                         int renders, const Position& position, const ScreenPicture& screen,
                         double seconds, const std::string& who);

    TestDocument document;
    ExpectedScreen expected;

private:
    int failures = 0;
};
