#pragma once

#include <string>
#include <vector>

#include "tests/e2e/test_document.h"

// What the reader does with each key of the host key map, worked out from
// its navigation and picker rules and the test document's page sizes: the
// oracle that tells a long run of presses where the reader must end up and
// how many windows it must have rendered on the way. Where a show puts the
// window (the target's page and starting offset, the clamp) is the page
// view's own arithmetic, tested case by case in the unit tests.
struct ReaderModel {
    explicit ReaderModel(const std::vector<TestPage>& pages);

    // The first show at start-up, from the position read (defaults 1, 1, 0, 0).
    void start(int page = 1, int subsample = 1, int x = 0, int y = 0);
    // One key press, by its X key name: the arrows, "l", "r", "plus",
    // "minus", "y", "b" and "x".
    void press(const std::string& key);
    // The reading-position file the latest show wrote.
    std::string positionFile() const;

    int page = 1;
    int subsample = 1;
    int x = 0;
    int y = 0;
    int renders = 0;
    bool picking = false;
    int digits[4] = {0, 0, 0, 1};
    int cursor = 3;
    bool fineScroll = false;

private:
    std::vector<TestPage> pages;
    int scaledWidth = 0;
    int scaledHeight = 0;

    void show(int target);
    bool scrollVertically(int step);
    void scrollHorizontally(int step);
    void stepDigit(int delta);
    int pickerValue() const;
};
