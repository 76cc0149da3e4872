// The menu's launcher, djvu320.gpe, as the device test stage has it (its
// menu the stand-in): which document it opens the reader on, from where, and
// that it goes back to the menu after the reader, however the reader ends,
// or at once when there is none. A stand-in reader beside it records how it
// was started.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace {

struct Document {
    const char* name;
    int savedMinutesAgo; // -1: never read
};

struct Case {
    const char* what;
    std::vector<Document> documents;
    const char* opened; // nullptr: back to the menu
    bool documentsFolder = true;
    const char* launcher = "djvu320.gpe"; // the copy the menu starts
};

} // namespace

TEST(Launcher, OpensItsNamesakeOrTheDocumentReadLastOrElseTheFirstAndWithoutOneGoesBackToTheMenu)
{
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"no documents folder", {}, nullptr, false},
        {"an empty documents folder", {}, nullptr},
        {"none read yet: the first by name", {{"b.djvu", -1}, {"a book.djvu", -1}}, "a book.djvu"},
        {"the one read last", {{"a.djvu", 30}, {"b.djvu", 5}, {"c.djvu", -1}}, "b.djvu"},
        {"read last, but since removed",
         {{"a.djvu", 30}, {"gone.djvu", 1}, {"c.djvu", -1}}, "a.djvu"},
        {"a copy named after a document opens it",
         {{"a.djvu", 5}, {"my book.djvu", -1}}, "my book.djvu", true, "my book.gpe"},
        {"a copy named after no document: the one read last",
         {{"a.djvu", 30}, {"b.djvu", 5}}, "b.djvu", true, "other.gpe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::copy_file(std::string(DEVICE_TEST_STAGE) + "/djvu320.gpe", dir / c.launcher);
        writeFile(dir / "djvu320", "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" >launched.txt\n",
                  0755);
        if (c.documentsFolder)
            fs::create_directories(dir / "documents");
        const auto now = fs::file_time_type::clock::now();
        for (const Document& d : c.documents) {
            const std::string path = dir / ("documents/" + std::string(d.name));
            if (std::string(d.name) != "gone.djvu")
                writeFile(path, "AT&T");
            if (d.savedMinutesAgo >= 0) {
                writeFile(path + ".save", "1\n1\n0\n0\n");
                fs::last_write_time(path + ".save", now - std::chrono::minutes(d.savedMinutesAgo));
            }
        }

        // Started from elsewhere, as the menu may.
        ProcessResult result = runProcess({dir / c.launcher}, "/",
                                          {{"DJVU320_MENU_RECORD", dir / "menu-record.txt"}});
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        if (c.opened != nullptr) {
            EXPECT_EQ(readFile(dir / "launched.txt"),
                      dir.path + "\n1\n" + dir / ("documents/" + std::string(c.opened)) + "\n");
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
        writeFile(dir / "djvu320", "#!/bin/sh\n: >ran.txt\n" + std::string(c.readerEnd) + "\n", 0755);
        fs::create_directories(dir / "documents");
        writeFile(dir / "documents/book.djvu", "AT&T");
        ProcessResult result = runProcess({dir / "djvu320.gpe"}, "/",
                                          {{"DJVU320_MENU_RECORD", dir / "menu-record.txt"}});
        EXPECT_TRUE(fileExists(dir / "ran.txt"));
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        EXPECT_EQ(readFile(dir / "menu-record.txt"), standInMenuRecord());
    }
}
