#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

// A scratch working directory laid out like the stage, with the fake
// renderer and a structure tool that copies "<document>.source-dump", and a
// two-page document "book.djvu" whose source dump the tests may change.
class ViewerStage : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string document;

    void SetUp() override;

    std::vector<std::string> log() const;

    // Runs `binary` on `args` until its first page has been asked of the
    // renderer, then asks it to quit (or until it leaves by itself).
    ProcessResult runViewer(const std::vector<std::string>& args, const std::string& binary,
                            const std::map<std::string, std::string>& env = {});
    // The staged viewer, whose menu program is missing on a desktop.
    ProcessResult runStaged(const std::vector<std::string>& args,
                            const std::map<std::string, std::string>& env = {});
    // The viewer built to leave to the stand-in menu.
    ProcessResult runProbe(const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env = {});
};
