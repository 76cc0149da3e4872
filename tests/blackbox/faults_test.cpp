// Faults between and during starts, on the built viewer: nothing is lost
// and every way out leaves the log complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "tests/blackbox/viewer_stage.h"

using FaultTest = ViewerStage;

TEST_F(FaultTest, ADocumentRemovedBetweenStartsLeavesItsCompanionsAlone)
{
    ASSERT_EQ(runStaged({document}).exitStatus, 0);
    writeFile(document + ".save", "2\n1\n0\n0\n");
    unlink(document.c_str());
    ProcessResult result = runStaged({document});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"Selected mode 320 x 240",
                                               "Could not find file \"" + document + "\""}));
    EXPECT_EQ(readFile(document + ".save"), "2\n1\n0\n0\n");
    EXPECT_EQ(readFile(document + ".dump"), readFile(document + ".source-dump"));
}

TEST_F(FaultTest, ADocumentReplacedBetweenStartsIsReadWithItsOldDump)
{
    ASSERT_EQ(runStaged({document}).exitStatus, 0);
    writeFile(document, "AT&TFORM, another document now");
    writeFile(document + ".source-dump", dumpText({{50, 50}}));
    ProcessResult result = runStaged({document});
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
    ProcessResult result = runStaged({document}, {{"FAKE_RENDERER_MODE", "killed"}});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = log();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Piping: ", 0), 0u);
    EXPECT_EQ(lastLine(lines), "Failed to read page segment into buffer.");
    EXPECT_EQ(readFile(document + ".save"), "2\n2\n10\n20\n");
}

TEST_F(FaultTest, AStructureToolThatWritesHalfADumpIsRunAgainNextTime)
{
    std::string whole = dumpText({{1000, 800}, {2000, 3000}});
    writeFile(document + ".source-dump", whole.substr(0, whole.size() / 2));
    ProcessResult result = runStaged({document});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(lastLine(log()), "Could not get all page dimensions.");
    EXPECT_FALSE(fileExists(document + ".dump"));

    writeFile(document + ".source-dump", whole);
    result = runStaged({document});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(log().at(1).rfind("Running: ", 0), 0u);
    EXPECT_EQ(lastLine(log()).rfind("Piping: ", 0), 0u);
    EXPECT_EQ(readFile(document + ".dump"), whole);
}

TEST_F(FaultTest, AQuitSignalDuringARenderQuitsAfterTheRowsAreIn)
{
    // The renderer pauses halfway; the quit signal arrives during the pause.
    std::string calls = dir / "renderer-calls.txt";
    ProcessResult result =
        runProcess({stageDir() + "/djvu320", document}, dir.path, {{"FAKE_RENDERER_MODE", "slow"}},
                   [calls] { return fileExists(calls); });
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = log();
    EXPECT_EQ(lastLine(lines).rfind("Piping: ", 0), 0u) << lastLine(lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Failed to read page segment into buffer."), 0);
}
