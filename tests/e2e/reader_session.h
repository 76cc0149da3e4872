#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/expected_screen.h"
#include "tests/e2e/running_reader.h"
#include "tests/support/screen_picture.h"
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

    // The document of a whole suite, "book.djvu" in a folder of its own,
    // made once: making one takes DjVuLibre's encoders a while.
    struct Source {
        explicit Source(const std::vector<TestPage>& pages);
        ScratchDir folder;
        TestDocument document;
    };

    // Copies the source document into `dir` as "book.djvu"; the pictures go
    // to its "expected" folder, the picker's made from its "digits.bmp".
    ReaderSession(const Source& source, const ScratchDir& dir);
    ReaderSession(const ReaderSession&) = delete;
    ReaderSession& operator=(const ReaderSession&) = delete;

    // What the session watches: `reader`, whose screen `look` shows. Its
    // waits last up to `seconds`; a failure calls the reader `who`.
    void watch(RunningReader& reader, std::function<ScreenPicture()> look, double seconds,
               const std::string& who);

    // Waits until the reader has rendered `renders` windows in all, saved
    // `position`, runs no renderer and two looks at its screen a moment
    // apart agree with `screen`; then returns the last look. A failure says
    // what was missing, and leaves both pictures in DJVU320_E2E_PICTURES
    // when that names a folder.
    ScreenPicture settle(int renders, const Position& position, const ScreenPicture& screen);
    // What a press leads to, once settled: with `picker` set, the picker
    // showing its digits (thousands first) with the cursor at `cursor`,
    // which the picture of another cursor must not pass for; else the page
    // window at `position`, which no near miss may pass for, rendered (when
    // the press `rendered`) by the command the reader logged last.
    ScreenPicture expectShown(int renders, bool rendered, const Position& position,
                              const char* picker, int cursor);
    // The screen must not also pass for a window one row or ten pixels off.
    void expectNearMissesFail(const ScreenPicture& shot, const Position& position);

    TestDocument document;
    ExpectedScreen expected;

private:
    RunningReader* watched = nullptr;
    std::function<ScreenPicture()> look;
    double seconds = 0;
    std::string who;
    int failures = 0;
};
