/*
 * Runs the application context against real files: its log, its formatted strings and its way out
 * to the menu. makeContext() sets up g_app, and the tests then read back log.txt or the record
 * that the started menu leaves in the scratch directory.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include "app/app_context.h"
#include "tests/support/test_support.h"
#include "tests/unit/reader_fixture.h"

using AppContextTest = ReaderFixture;

TEST_F(AppContextTest, InitTruncatesTheLogAndStartsInPageModeWithoutRegisters)
{
    // Planted before makeContext(), so an empty log afterwards can come only from init cutting it.
    writeFile(dir / "log.txt", "left over from an earlier run\n");
    makeContext();
    EXPECT_EQ(readFile(dir / "log.txt"), "");
    EXPECT_EQ(g_app->mode, Page);
    // A desktop build never maps the register window, so drawing never waits.
    EXPECT_EQ(g_app->regBase, nullptr);
    EXPECT_EQ(g_app->memFd, -1);
    // Coming back from this call is the check: a wait on registers that are not mapped would crash
    // or hang.
    g_app->waitForSync();
}

TEST_F(AppContextTest, WriteLogWritesOneFlushedLinePerCall)
{
    makeContext();
    g_app->writeLog("Running: %s", "first");
    // Readable by another reader at once, before anything is closed.
    EXPECT_EQ(readFile(dir / "log.txt"), "Running: first\n");
    // The format's own newline is kept and writeLog adds another, hence the empty line before
    // "quit" below.
    g_app->writeLog("document=%s, pageCount=%d, savedPageNo=%d\n", "a.djvu", 3, 0);
    g_app->writeLog("%s", "quit");
    EXPECT_EQ(readFile(dir / "log.txt"),
              "Running: first\ndocument=a.djvu, pageCount=3, savedPageNo=0\n\nquit\n");
}

TEST_F(AppContextTest, WriteLogWritesArgumentsUnescapedAndNeverAsFormats)
{
    makeContext();
    // Were the finished text used as a format again, the %s and %n inside the argument would look
    // for arguments that do not exist.
    g_app->writeLog("Could not find file \"%s\"", "odd %s %d %n\nname");
    EXPECT_EQ(readFile(dir / "log.txt"), "Could not find file \"odd %s %d %n\nname\"\n");
}

TEST_F(AppContextTest, WithoutALogEveryOperationStillRuns)
{
    makeContext();
    // What init leaves when "log.txt" cannot be created.
    fclose(g_app->logFile);
    // Cleared because a closed stream must not be written to; null is how writeLog knows there is
    // no log.
    g_app->logFile = nullptr;
    unlink((dir / "log.txt").c_str());
    g_app->writeLog("Selected mode %d x %d", 320, 240);
    EXPECT_FALSE(fileExists(dir / "log.txt"));
    EXPECT_LEAVES_TO_MENU(dir, g_app->leaveToMenu());
    EXPECT_TRUE(fileExists(menuRecordPath(dir)));
}

TEST_F(AppContextTest, FormatTextReturnsANewString)
{
    makeContext();
    char* text = g_app->formatText("%s.dump", "/books/a b.djvu");
    EXPECT_STREQ(text, "/books/a b.djvu.dump");
    // The string belongs to the caller and is released with free, not delete.
    free(text);
}

TEST_F(AppContextTest, LeaveToMenuStartsTheMenuFromItsDirectoryByItsFullPath)
{
    makeContext();
    EXPECT_LEAVES_TO_MENU(dir, g_app->leaveToMenu());
    std::vector<std::string> record = splitLines(readFile(menuRecordPath(dir)));
    ASSERT_EQ(record.size(), 3u);
    EXPECT_EQ(record[0], std::string("cwd=") + DJVU320_MENU_DIR);
    EXPECT_EQ(record[1], "argc=1");
    EXPECT_EQ(record[2], std::string("argv[0]=") + DJVU320_MENU_PROGRAM);
}
