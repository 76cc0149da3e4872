// Faults between and during starts, on the built viewer: nothing is lost
// and every way out leaves the log complete.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "tests/support/test_support.h"

namespace {

class FaultTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string document;

    void SetUp() override
    {
        layOutStage(dir, false);
        std::filesystem::copy_file(FAKE_RENDERER, dir / ".tools/ddjvu");
        writeTool(dir, "djvudump", "#!/bin/sh\ncat \"$1.source-dump\"\n");
        document = dir / "book.djvu";
        writeFile(document, "AT&TFORM");
        writeFile(document + ".source-dump", dumpText({{1000, 800}, {2000, 3000}}));
    }

    std::vector<std::string> log() const { return splitLines(readFile(dir / "log.txt")); }

    ProcessResult start(const std::map<std::string, std::string>& env = {})
    {
        std::string where = dir.path;
        return runProcess({stageDir() + "/djvu320", document}, dir.path, env,
                          [where] { return logHasLineStarting(where, "Piping: "); });
    }
};

} // namespace

TEST_F(FaultTest, ADocumentRemovedBetweenStartsLeavesItsCompanionsAlone)
{
    ASSERT_EQ(start().exitStatus, 0);
    writeFile(document + ".save", "2\n1\n0\n0\n");
    unlink(document.c_str());
    ProcessResult result = start();
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"Selected mode 320 x 240",
                                               "Could not find file \"" + document + "\""}));
    EXPECT_EQ(readFile(document + ".save"), "2\n1\n0\n0\n");
    EXPECT_EQ(readFile(document + ".dump"), readFile(document + ".source-dump"));
}

TEST_F(FaultTest, ADocumentReplacedBetweenStartsIsReadWithItsOldDump)
{
    ASSERT_EQ(start().exitStatus, 0);
    writeFile(document, "AT&TFORM, another document now");
    writeFile(document + ".source-dump", dumpText({{50, 50}}));
    ProcessResult result = start();
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "document=" + document + ", pageCount=2, savedPageNo=1");
    EXPECT_EQ(lines[3].rfind("Piping: .tools/ddjvu -format=gp2x -page=1 -segment=320x240+0+560 ", 0),
              0u);
}

TEST_F(FaultTest, ARendererKilledHalfwayEndsTheRunWithThePositionSaved)
{
    writeFile(document + ".save", "2\n2\n10\n20\n");
    ProcessResult result = start({{"FAKE_RENDERER_MODE", "killed"}});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = log();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Piping: ", 0), 0u);
    EXPECT_EQ(lines.back(), "Failed to read page segment into buffer.");
    EXPECT_EQ(readFile(document + ".save"), "2\n2\n10\n20\n");
}

TEST_F(FaultTest, AStructureToolThatWritesHalfADumpIsRunAgainNextTime)
{
    std::string whole = dumpText({{1000, 800}, {2000, 3000}});
    writeFile(document + ".source-dump", whole.substr(0, whole.size() / 2));
    ProcessResult result = start();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(log().back(), "Could not get all page dimensions.");
    EXPECT_FALSE(fileExists(document + ".dump"));

    writeFile(document + ".source-dump", whole);
    result = start();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(log().at(1).rfind("Running: ", 0), 0u);
    EXPECT_EQ(log().back().rfind("Piping: ", 0), 0u);
    EXPECT_EQ(readFile(document + ".dump"), whole);
}
