#pragma once

#include <string>
#include <vector>

// A multi-page DjVu document that a test makes itself: each page drawn here
// and made into a bundled document by the tests' DjVu maker
// (tests/support/djvu_maker.h), bilevel pages by cjb2, colour ones by c44. Every page shows a grid of 40-pixel cells, each cell marked in
// binary with its column, its row and the page number, so any window of any
// page looks different from every other and a shift by a single row shows.
struct TestPage {
    int width;
    int height;
    bool colour;
};

struct TestDocument {
    std::vector<TestPage> pages;
    std::string path; // the bundled document, once made

    // Draws, encodes and bundles the pages in `folder`; throws
    // std::runtime_error with the failing tool's complaint.
    void make(const std::string& folder, const std::string& name);
};
