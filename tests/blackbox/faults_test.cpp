// Faults between and during starts, on the built viewer: nothing is lost
// and every way out leaves the log complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "tests/blackbox/viewer_stage.h"

using FaultTest = ViewerStage;

// The first run produces the ".dump"; the ".save" is written by hand so that any rewrite of it
// would show.
TEST_F(FaultTest, ADocumentRemovedBetweenStartsLeavesItsCompanionsAlone)
{
    ASSERT_EQ(runStaged({document}).exitStatus, 0);
    writeFile(document + ".save", "2\n1\n0\n0\n");
    unlink(document.c_str());
    ProcessResult result = runStaged({document});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    // The log is compared whole: after the missing file is reported, no tool may be run and
    // nothing more logged.
    EXPECT_EQ(log(), (std::vector<std::string>{"Selected mode 320 x 240",
                                               "Could not find file \"" + document + "\""}));
    EXPECT_EQ(readFile(document + ".save"), "2\n1\n0\n0\n");
    EXPECT_EQ(readFile(document + ".dump"), readFile(document + ".source-dump"));
}

// The dump the structure tool would now give has one page of 50 x 50, so the two sources can be
// told apart in the log.
TEST_F(FaultTest, ADocumentReplacedBetweenStartsIsReadWithItsOldDump)
{
    ASSERT_EQ(runStaged({document}).exitStatus, 0);
    writeFile(document, "AT&TFORM, another document now");
    writeFile(document + ".source-dump", dumpText({{50, 50}}));
    ProcessResult result = runStaged({document});
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = log();
    // Four lines, one fewer than on a first open, which also logs "Running: ". The check is an
    // ASSERT because the lines are indexed next.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "document=" + document + ", pageCount=2, savedPageNo=1");
    // An offset of 560 lies far outside a 50 x 50 page, so the segment too was worked out from the
    // old dump.
    EXPECT_EQ(lines[3].rfind("Piping: .tools/ddjvu -format=gp2x -page=1 -segment=320x240+0+560 ", 0),
              0u);
}

// A renderer that dies is logged but does not turn into a failing exit status of the reader, and
// the position it started from stays in the ".save" byte for byte.
TEST_F(FaultTest, ARendererKilledHalfwayEndsTheRunWithThePositionSaved)
{
    writeFile(document + ".save", "2\n2\n10\n20\n");
    ProcessResult result = runStaged({document}, {{"FAKE_RENDERER_MODE", "killed"}});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = log();
    // Guards the size() - 2 below, which would wrap around on a shorter log.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Piping: ", 0), 0u);
    EXPECT_EQ(lastLine(lines), "Failed to read page segment into buffer.");
    EXPECT_EQ(readFile(document + ".save"), "2\n2\n10\n20\n");
}

TEST_F(FaultTest, AStructureToolThatWritesHalfADumpIsRunAgainNextTime)
{
    std::string whole = dumpText({{1000, 800}, {2000, 3000}});
    // Half of the text cannot describe both pages in full, which is what the reader has to notice.
    writeFile(document + ".source-dump", whole.substr(0, whole.size() / 2));
    ProcessResult result = runStaged({document});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(lastLine(log()), "Could not get all page dimensions.");
    // No partial dump may stay behind: the next start reads an existing ".dump" instead of running
    // the tool, as the replaced-document test shows.
    EXPECT_FALSE(fileExists(document + ".dump"));

    writeFile(document + ".source-dump", whole);
    result = runStaged({document});
    EXPECT_EQ(result.exitStatus, 0);
    // "Running: " proves that the tool was called again; the last line then shows that the reader
    // got as far as rendering.
    EXPECT_EQ(log().at(1).rfind("Running: ", 0), 0u);
    EXPECT_EQ(lastLine(log()).rfind("Piping: ", 0), 0u);
    EXPECT_EQ(readFile(document + ".dump"), whole);
}

TEST_F(FaultTest, AQuitSignalDuringARenderQuitsAfterTheRowsAreIn)
{
    // The renderer pauses halfway; the quit signal arrives during the pause.
    std::string calls = dir / "renderer-calls.txt";
    // The file of renderer calls appears once the renderer has been started, so waiting for it
    // keeps the signal from arriving too early.
    ProcessResult result =
        runProcess({stageDir() + "/djvu320", document}, dir.path, {{"FAKE_RENDERER_MODE", "slow"}},
                   [calls] { return fileExists(calls); });
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 0);
    std::vector<std::string> lines = log();
    EXPECT_EQ(lastLine(lines).rfind("Piping: ", 0), 0u) << lastLine(lines);
    // The reader must take in the rest of the rows before it quits; breaking off the read would
    // log this failure.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Failed to read page segment into buffer."), 0);
}

namespace {

// The environment that has the preloaded library kill the reader at `step`
// of the run's first position rewrite; under the emulator it is the
// program's, not the emulator's, environment that gets it.
std::map<std::string, std::string> killAtStep(const std::string& savePath, const std::string& step)
{
    std::map<std::string, std::string> environment = {
        {"KILL_AT_STEP_SAVE", savePath}, {"KILL_AT_STEP_NAME", step}, {"KILL_AT_STEP_ROUND", "1"}};
    if (KILL_AT_STEP_EMULATED) {
        environment["QEMU_SET_ENV"] = std::string("LD_PRELOAD=") + KILL_AT_STEP;
    } else {
        environment["LD_PRELOAD"] = KILL_AT_STEP;
        // A sanitized reader wants its runtime first; the library only passes calls on.
        const char* asan = getenv("ASAN_OPTIONS");
        // The caller's own sanitizer options are kept and this one is added after them.
        environment["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    }
    return environment;
}

} // namespace

TEST_F(FaultTest, AReaderKilledAtAnyStepOfAPositionRewriteKeepsTheOldPositionOrTheNew)
{
    // Page 9 of two pages: the first show clamps it and writes page 2.
    const std::string before = "9\n1\n0\n0\n", after = "2\n1\n0\n0\n";
    const std::string save = document + ".save";
    for (const char* step : {"check", "create", "write", "close", "rename", "renamed"}) {
        SCOPED_TRACE(step);
        // Every round starts from the old position again, because the start at the end of the
        // previous round left the new one.
        writeFile(save, before);
        ProcessResult killed = runStaged({document}, killAtStep(save, step));
        // `exited` is false for a process ended by a signal. Without this check a step that is
        // never reached would pass unnoticed.
        EXPECT_FALSE(killed.exited) << "the reader was not killed: " << killed.output;
        std::string kept = readFile(save);
        EXPECT_TRUE(kept == before || kept == after) << kept;
        // Before anything is written the old position must still be there, and after the rename
        // the new one. For the steps between, either will do, but never a mixture or an empty
        // file. std::string makes == compare the text and not the pointers.
        if (std::string(step) == "renamed") {
            EXPECT_EQ(kept, after);
        } else if (std::string(step) == "check" || std::string(step) == "create") {
            EXPECT_EQ(kept, before);
        }

        // The next start opens where the reader was and leaves nothing behind.
        ProcessResult next = runStaged({document});
        EXPECT_EQ(next.exitStatus, 0) << next.output;
        EXPECT_EQ(lastLine(log()).rfind("Piping: .tools/ddjvu -format=gp2x -page=2 ", 0), 0u) << lastLine(log());
        EXPECT_EQ(readFile(save), after);
        EXPECT_FALSE(fileExists(save + ".new"));
    }
}

TEST_F(FaultTest, APositionFileInAFolderClosedToNewFilesIsStillRewritten)
{
    ScratchDir books;
    openToEveryone(books.path);
    std::string book = books / "book.djvu";
    writeFile(book, "AT&TFORM");
    // The dump is provided beforehand, since the reader could not create one in the closed folder.
    writeFile(book + ".dump", dumpText({{1000, 800}, {2000, 3000}}));
    writeFile(book + ".save", "1234\n1\n0\n99999\n", 0666);
    // Without write permission on the folder no file can be created or renamed in it, so
    // ".save.new" is ruled out; the ".save" itself stays writable through its own mode, 0666.
    ASSERT_EQ(chmod(books.path.c_str(), 0555), 0);
    openToEveryone(dir.path);
    std::string calls = dir / "renderer-calls.txt";
    ProcessResult result = runProcess({stageDir() + "/djvu320", book}, dir.path, {},
                                      [calls] { return fileExists(calls); }, 20, true);
    // Opened again before the checks, because files in a folder without write permission cannot be
    // removed.
    chmod(books.path.c_str(), 0755);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    // Written over in place: the clamped position, nothing after it.
    EXPECT_EQ(readFile(book + ".save"), "2\n1\n0\n2760\n");
    EXPECT_FALSE(fileExists(book + ".save.new"));
}

TEST_F(FaultTest, AFirstOpenKilledWithItsProcessGroupNeverLocksTheBookOut)
{
    // The structure tool writes part of the dump and kills its process
    // group, the reader with it, as a desktop ending the session would.
    const std::string whole = readFile(document + ".source-dump");
    // Nothing at all, the first line alone, and everything up to the last page's "INFO".
    const std::string cuts[] = {"", whole.substr(0, whole.find('\n') + 1), whole.substr(0, whole.rfind("INFO"))};
    for (const std::string& cut : cuts) {
        SCOPED_TRACE(cut);
        // The previous round left a whole dump, with which the tool would not be run.
        unlink((document + ".dump").c_str());
        writeFile(dir / "cut-dump", cut);
        writeTool(dir, "djvudump", "#!/bin/sh\ncat cut-dump\nkill -9 0\n");
        // "kill -9 0" reaches every process in the caller's group. setsid gives the reader a group
        // apart from the test's own, and --wait holds on until it has ended.
        ProcessResult killed = runProcess({"/usr/bin/setsid", "--wait", stageDir() + "/djvu320", document}, dir.path);
        EXPECT_NE(killed.exitStatus, 0);
        // Confirms that the kill really left the partial dump that the next start has to cope
        // with.
        EXPECT_EQ(readFile(document + ".dump"), cut);

        writeTool(dir, "djvudump", "#!/bin/sh\ncat \"$1.source-dump\"\n");
        ProcessResult next = runStaged({document});
        EXPECT_EQ(next.exitStatus, 0) << next.output;
        std::vector<std::string> lines = log();
        // Five lines include "Running: ", so the partial dump was replaced by a fresh one and not
        // taken as it was.
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[1].rfind("Running: .tools/djvudump ", 0), 0u);
        EXPECT_EQ(lines[2], "document=" + document + ", pageCount=2, savedPageNo=1");
        EXPECT_EQ(lines[4].rfind("Piping: ", 0), 0u);
        EXPECT_EQ(readFile(document + ".dump"), whole);
    }
}
