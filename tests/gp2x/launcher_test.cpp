// The menu's launcher, djvu320.gpe, as the device test stage has it (its
// menu the stand-in, its card the folder "card" beside it): which document
// it opens the reader on, from where, and that it goes back to the menu
// after the reader, however the reader ends, or at once when there is none,
// and that it ends, leaving the menu alone, when the reader becomes the
// menu. A stand-in library and a stand-in reader beside it record how they
// were started.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace {

// A stand-in library: records its folder and arguments, then does `end`.
std::string standInShelf(const std::string& end)
{
    return "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" >shelf.txt\n" + end + "\n";
}

// A stand-in reader: records its folder and arguments, then does `end`.
std::string standInReader(const std::string& end = "exit 0")
{
    return "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" >launched.txt\n" + end + "\n";
}

struct Case {
    const char* what;
    std::vector<const char*> documents; // in documents/
    std::vector<const char*> cardFolders;
    const char* shelfEnd;  // nullptr: the library must not run
    const char* opened;    // under the launcher's folder; nullptr: back to the menu
    const char* launcher = "djvu320.gpe"; // the copy the menu starts
    std::vector<std::string> recentBefore = {};
};

} // namespace

// The library chooses, over "documents" beside the launcher, the card's top
// folders and the books opened before; a copy named after a book opens it
// without the library; every other end of the library is the menu's.
TEST(Launcher, OpensTheBookTheLibraryChoosesOrItsNamesakeAndOtherwiseGoesBackToTheMenu)
{
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"the library's choice", {"a.djvu", "b.djvu"}, {"games", "my books"},
         "echo \"$PWD/documents/b.djvu\"", "documents/b.djvu"},
        {"a book on the card", {}, {"books"}, "echo \"$PWD/card/books/c d.djvu\"", "card/books/c d.djvu"},
        {"no documents folder, no card folder", {}, {}, "exit 3", nullptr},
        {"Start on the library", {"a.djvu"}, {}, "exit 3", nullptr},
        {"the library cannot open its screen", {"a.djvu"}, {}, "echo no screen >&2; exit 1", nullptr},
        {"the library crashes", {"a.djvu"}, {}, "kill -SEGV $$", nullptr},
        {"the library is killed", {"a.djvu"}, {}, "kill -KILL $$", nullptr},
        {"a choice no longer there", {"a.djvu"}, {}, "echo \"$PWD/documents/gone.djvu\"", nullptr},
        {"a copy named after a document opens it", {"a.djvu", "my book.djvu"}, {}, nullptr,
         "documents/my book.djvu", "my book.gpe"},
        {"a copy named after no document: the library", {"a.djvu"}, {},
         "echo \"$PWD/documents/a.djvu\"", "documents/a.djvu", "other.gpe"},
        {"a book opened before goes to the end of the list, once", {"a.djvu", "b.djvu"}, {},
         "echo \"$PWD/documents/a.djvu\"", "documents/a.djvu", "djvu320.gpe",
         {"documents/a.djvu", "documents/b.djvu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::copy_file(std::string(DEVICE_TEST_STAGE) + "/djvu320.gpe", dir / c.launcher);
        writeFile(dir / "djvu320", standInReader(), 0755);
        writeFile(dir / "shelf", standInShelf(c.shelfEnd ? c.shelfEnd : "exit 3"), 0755);
        if (!c.documents.empty())
            fs::create_directories(dir / "documents");
        for (const char* d : c.documents)
            writeFile(dir / ("documents/" + std::string(d)), "AT&T");
        for (const char* folder : c.cardFolders)
            fs::create_directories(dir / ("card/" + std::string(folder)));
        if (c.opened != nullptr && !fileExists(dir / c.opened))
            writeFile(dir / c.opened, "AT&T");
        fs::create_directories(dir / "card");
        writeFile(dir / "card/a file, not a folder", "");
        std::string recent;
        for (const std::string& r : c.recentBefore)
            recent += dir / r + "\n";
        if (!recent.empty())
            writeFile(dir / "recent.txt", recent);

        // Started from elsewhere, as the menu may.
        ProcessResult result = runProcess({dir / c.launcher}, "/",
                                          {{"DJVU320_MENU_RECORD", dir / "menu-record.txt"}});
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        if (c.shelfEnd != nullptr) {
            std::vector<std::string> folders = {dir / "documents"};
            for (const char* folder : c.cardFolders)
                folders.push_back(dir / ("card/" + std::string(folder)));
            std::sort(folders.begin() + 1, folders.end());
            std::string expected = dir.path + "\n" + std::to_string(folders.size() + 2) + "\n--recent\n" +
                                   dir / "recent.txt" + "\n";
            for (const std::string& folder : folders)
                expected += folder + "\n";
            EXPECT_EQ(readFile(dir / "shelf.txt"), expected);
        } else {
            EXPECT_FALSE(fileExists(dir / "shelf.txt"));
        }
        if (c.opened != nullptr) {
            EXPECT_EQ(readFile(dir / "launched.txt"), dir.path + "\n1\n" + dir / c.opened + "\n");
            std::string recentAfter;
            for (const std::string& r : c.recentBefore)
                if (r != c.opened)
                    recentAfter += dir / r + "\n";
            EXPECT_EQ(readFile(dir / "recent.txt"), recentAfter + dir / c.opened + "\n");
        } else {
            EXPECT_FALSE(fileExists(dir / "launched.txt"));
        }
        EXPECT_EQ(readFile(dir / "menu-record.txt"), standInMenuRecord());
    }
}

// Whatever the end of the reader, the menu comes after it; the launcher's
// own status is then the menu's.
TEST(Launcher, StartsTheMenuAfterTheReaderHoweverTheReaderEnds)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        const char* readerEnd; // the stand-in reader's last command
    };
    const Case cases[] = {
        {"the reader exits", "exit 0"},
        {"the reader fails", "exit 1"},
        {"a crash", "kill -SEGV $$"},
        {"a bus error", "kill -BUS $$"},
        {"an out-of-memory kill", "kill -KILL $$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::copy_file(std::string(DEVICE_TEST_STAGE) + "/djvu320.gpe", dir / "djvu320.gpe");
        writeFile(dir / "djvu320", standInReader(c.readerEnd), 0755);
        writeFile(dir / "shelf", standInShelf("echo \"$PWD/documents/book.djvu\""), 0755);
        fs::create_directories(dir / "documents");
        writeFile(dir / "documents/book.djvu", "AT&T");
        ProcessResult result = runProcess({dir / "djvu320.gpe"}, "/",
                                          {{"DJVU320_MENU_RECORD", dir / "menu-record.txt"}});
        EXPECT_TRUE(fileExists(dir / "launched.txt"));
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_EQ(readFile(dir / "menu-record.txt"), standInMenuRecord());
    }
}

// The reader leaves by becoming the menu (the stand-in reader as the real
// one does: its descriptors beyond the first three are not the menu's): the
// launcher ends and the menu, which stays as the GP2X's does, is the one
// process left of the launch.
TEST(Launcher, EndsWhenTheReaderBecomesTheMenuLeavingOnlyTheMenu)
{
    namespace fs = std::filesystem;
    ScratchDir dir;
    fs::copy_file(std::string(DEVICE_TEST_STAGE) + "/djvu320.gpe", dir / "djvu320.gpe");
    const std::string menu = MENU_STANDIN;
    writeFile(dir / "djvu320",
              standInReader("sleep 1\ncd '" + menu.substr(0, menu.rfind('/')) + "' && exec '" + menu + "' 3>&-"),
              0755);
    writeFile(dir / "shelf", standInShelf("echo \"$PWD/documents/book.djvu\""), 0755);
    fs::create_directories(dir / "documents");
    writeFile(dir / "documents/book.djvu", "AT&T");
    const std::string token = "DJVU320_MENU_RECORD=" + dir / "menu-record.txt";
    ProcessResult result = runProcess({dir / "djvu320.gpe"}, "/",
                                      {{"DJVU320_MENU_RECORD", dir / "menu-record.txt"},
                                       {"DJVU320_MENU_AGAIN", dir / "djvu320.gpe"}});
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(fileExists(dir / "launched.txt"));
    EXPECT_EQ(readFile(dir / "menu-record.txt"), standInMenuRecord());
    std::vector<pid_t> left;
    EXPECT_TRUE(waitUntilSteady([&] { return (left = processesWithEnvironment(token)).size() == 1; }, 10))
        << left.size() << " processes left";
    for (pid_t pid : processesWithEnvironment(token))
        kill(pid, SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return processesWithEnvironment(token).empty(); }, 10));
}
