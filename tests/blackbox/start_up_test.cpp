// The built viewer run as a child process in a scratch working directory,
// on SDL's dummy video driver; what it leaves behind is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/blackbox/viewer_stage.h"

using StartUpTest = ViewerStage;

TEST_F(StartUpTest, WithoutArgumentsItEndsAtOnceWithAnEmptyLog)
{
    // Old text is there first so that the empty log checked below shows the viewer cleared it,
    // even with no document to open.
    writeFile(dir / "log.txt", "an old log\n");
    ProcessResult result = runProbe({});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "log.txt"), "");
    // No record means this way out does not go through the menu, unlike the exits after a failure
    // further down.
    EXPECT_FALSE(fileExists(menuRecordPath(dir)));
}

TEST_F(StartUpTest, FirstAndLaterStartsLogTheirStepsInOrder)
{
    ProcessResult first = runStaged({document});
    EXPECT_TRUE(first.exited) << first.output;
    EXPECT_EQ(first.exitStatus, 0);
    std::string quoted = "'" + document + "'";
    // The order matters: the page count in the third line is read from the dump that the second
    // line makes. In the last line the segment's offset counts from the page's bottom, so the top
    // of an 800 high page is 800 - 240 = 560.
    std::vector<std::string> expectedFirst = {
        "Selected mode 320 x 240",
        "Running: .tools/djvudump " + quoted + " >'" + document + ".dump'",
        "document=" + document + ", pageCount=2, savedPageNo=1",
        "",
        "Piping: .tools/ddjvu -format=gp2x -page=1 -segment=320x240+0+560 -subsample=1 " + quoted,
    };
    EXPECT_EQ(log(), expectedFirst);
    EXPECT_EQ(readFile(document + ".dump"), readFile(document + ".source-dump"));
    EXPECT_EQ(readFile(document + ".save"), "1\n1\n0\n0\n");

    // A later start reuses the dump and resumes at the saved position.
    writeFile(document + ".save", "2\n2\n50\n99999\n");
    // With its source emptied, a dump made anew would hold no pages, so the page count of 2 below
    // has to come from the dump the first start left.
    writeFile(document + ".source-dump", "");
    ProcessResult later = runStaged({document});
    EXPECT_EQ(later.exitStatus, 0);
    // There is no "Running:" line this time. The saved lines are page, subsample, x and y: page 2
    // is 3000 high, 1500 at subsample 2, so y 99999 is held to 1500 - 240 = 1260, the page's
    // bottom, which gives the segment offset +50+0.
    std::vector<std::string> expectedLater = {
        "Selected mode 320 x 240",
        "document=" + document + ", pageCount=2, savedPageNo=2",
        "",
        "Piping: .tools/ddjvu -format=gp2x -page=2 -segment=320x240+50+0 -subsample=2 " + quoted,
    };
    EXPECT_EQ(log(), expectedLater);
    // The clamped y is what gets written back, not the 99999 that was read.
    EXPECT_EQ(readFile(document + ".save"), "2\n2\n50\n1260\n");
}

TEST_F(StartUpTest, OnlyTheFirstArgumentCounts)
{
    ProcessResult result = runStaged({document, dir / "other.djvu", "--help"});
    EXPECT_EQ(result.exitStatus, 0);
    // Index 2 holds the document line because this is a first start, with the dump's "Running:"
    // line before it.
    EXPECT_EQ(log().at(2), "document=" + document + ", pageCount=2, savedPageNo=1");
    EXPECT_FALSE(fileExists(dir / "other.djvu.dump"));
}

TEST_F(StartUpTest, AMissingDocumentLeavesToTheMenuAfterItsLine)
{
    const std::string missing = dir / "missing book.djvu";
    ProcessResult result = runProbe({missing});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"Selected mode 320 x 240",
                                               "Could not find file \"" + missing + "\""}));
    std::vector<std::string> record = splitLines(readFile(menuRecordPath(dir)));
    // An assertion, since the next line indexes into the record.
    ASSERT_EQ(record.size(), 3u);
    // The menu is started with its own name alone; the document is not passed on.
    EXPECT_EQ(record[1], "argc=1");
    EXPECT_FALSE(fileExists(missing + ".dump"));
}

TEST_F(StartUpTest, WithoutTheMenuProgramEveryWayOutEndsWithStatusZero)
{
    // The staged viewer looks for the device's menu, which a desktop lacks.
    const std::string missing = dir / "missing.djvu";
    ProcessResult result = runStaged({missing});
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(lastLine(log()), "Could not find file \"" + missing + "\"");
}

TEST_F(StartUpTest, ScreenFailuresAreLoggedWithSdlsText)
{
    struct Case {
        const char* name;
        const char* removed;  // a picture taken away, or null
        const char* driver;
        std::vector<std::string> prefixes; // the log, line by line, as prefixes
    };
    const Case cases[] = {
        {"SDL cannot start", nullptr, "no-such-driver", {"Could not initialize SDL: "}},
        // No driver named and no display: X's driver fails, rather than SDL
        // drawing the reader in the terminal.
        {"no display", nullptr, "", {"Could not initialize SDL: "}},
        {"no splash picture", "splash.bmp", "dummy",
         {"Selected mode 320 x 240", "Could not load splash.bmp: ", ""}},
        {"no digit sheet", "digits.bmp", "dummy",
         {"Selected mode 320 x 240", "Could not load digits.bmp: ", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a whole stage again, because the one before may have taken a picture
        // away.
        layOutStage(dir, false);
        if (c.removed != nullptr)
            unlink((dir / c.removed).c_str());
        ProcessResult result = runProbe({document}, {{"SDL_VIDEODRIVER", c.driver}, {"DISPLAY", ""}});
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.output, "");
        std::vector<std::string> lines = log();
        // Has to stop the test on a mismatch: the loop below uses one index for both lists.
        ASSERT_EQ(lines.size(), c.prefixes.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].rfind(c.prefixes[i], 0), 0u) << lines[i];
            const std::string& prefix = c.prefixes[i];
            // A prefix ending in ": " promises a reason after it, and a bare "Could not initialize
            // SDL: " would pass the prefix check alone. The size is tested first because size() -
            // 2 would wrap round for the empty prefix.
            if (prefix.size() >= 2 && prefix.compare(prefix.size() - 2, 2, ": ") == 0) {
                EXPECT_GT(lines[i].size(), c.prefixes[i].size()) << "SDL's error text is missing";
            }
        }
        EXPECT_TRUE(fileExists(menuRecordPath(dir)));
        // Removed so that the next case's check sees only a record of its own run.
        unlink(menuRecordPath(dir).c_str());
    }
}

TEST_F(StartUpTest, AReadOnlyWorkingDirectoryStillReads)
{
    ScratchDir books;
    openToEveryone(books.path);
    std::string book = books / "book.djvu";
    writeFile(book, "AT&TFORM");
    // The dump is ready beforehand, so this start needs only the renderer and the position file.
    writeFile(book + ".dump", dumpText({{1000, 800}}));
    ScratchDir calls;
    openToEveryone(calls.path);
    std::string callLog = calls / "renderer-calls.txt";
    ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
    // Run as a plain user, since root would write into a 0555 folder all the same. The log cannot
    // be made there, so the renderer's call list, kept in another folder, tells when the first
    // page has been asked for.
    ProcessResult result =
        runProcess({stageDir() + "/djvu320", book}, dir.path, {{"FAKE_RENDERER_LOG", callLog}},
                   [callLog] { return fileExists(callLog); }, 20, true);
    chmod(dir.path.c_str(), 0755);
    EXPECT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_FALSE(fileExists(dir / "log.txt"));
    EXPECT_EQ(readFile(book + ".save"), "1\n1\n0\n0\n");
    // One page shown costs one renderer call, even when nothing can be logged.
    EXPECT_EQ(splitLines(readFile(callLog)).size(), 1u);

    // Failures still leave to the menu with nothing logged.
    std::string record = calls / "menu-record.txt";
    chmod(dir.path.c_str(), 0555);
    // The record goes to a folder that can be written, as the working one cannot. No stop
    // condition is given: with the document missing, the viewer ends by itself.
    result = runProcess({VIEWER_PROBE, books / "missing.djvu"}, dir.path,
                        {{"DJVU320_MENU_RECORD", record}}, nullptr, 20, true);
    chmod(dir.path.c_str(), 0755);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(fileExists(record));
    EXPECT_FALSE(fileExists(dir / "log.txt"));
}

TEST_F(StartUpTest, AnUnwritablePositionFileRestoresTheSamePositionEveryTime)
{
    openToEveryone(dir.path);
    writeFile(document + ".save", "2\n1\n0\n100\n", 0444);
    // Two starts, so that a position shifted a little by each load would show in the second.
    for (int start = 0; start < 2; ++start) {
        std::string calls = dir / "renderer-calls.txt";
        // The call list carries over from the first start, so the second has to wait for a line
        // beyond those already there, not merely for the file.
        size_t before = splitLines(readFile(calls)).size();
        ProcessResult result =
            runProcess({stageDir() + "/djvu320", document}, dir.path, {},
                       [calls, before] { return splitLines(readFile(calls)).size() > before; },
                       20, true);
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        // Page 2 is 3000 high and the saved y is 100 from the top: 3000 - 240 - 100 = 2660 from
        // the bottom.
        EXPECT_EQ(lastLine(log()),
                  "Piping: .tools/ddjvu -format=gp2x -page=2 -segment=320x240+0+2660 "
                  "-subsample=1 '" + document + "'");
    }
    EXPECT_EQ(readFile(document + ".save"), "2\n1\n0\n100\n");
}
