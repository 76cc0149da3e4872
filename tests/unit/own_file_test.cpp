/*
 * Checks that takeOwnFile opens a name only as a plain file with no other name, and leaves alone
 * whatever the name led to before. Each case starts in a fresh scratch folder, puts one kind of
 * thing under the name, calls takeOwnFile once, and then looks at the descriptor, at the name and
 * at a second file that the links point to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "document/own_file.h"
#include "tests/support/test_support.h"

namespace {

// What stands under the name before takeOwnFile.
enum class Before { Nothing, OwnFile, Link, HardLink, Fifo, Folder };

} // namespace

TEST(OwnFile, ANameIsTakenOnlyAsAFileOfTheUsersOwn)
{
    struct Case {
        const char* name;
        Before before;
        bool opened;
        std::string content; // what the name holds afterwards ("" for a folder)
    };
    const Case cases[] = {
        {"nothing there", Before::Nothing, true, ""},
        {"the user's own file, kept", Before::OwnFile, true, "kept\n"},
        {"a link, replaced", Before::Link, true, ""},
        {"a second name of another file, replaced", Before::HardLink, true, ""},
        {"a FIFO, replaced rather than waited on", Before::Fifo, true, ""},
        {"a folder, left alone", Before::Folder, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string name = dir / "log.txt", other = dir / "letter.txt";
        writeFile(other, "the user's letter\n");
        switch (c.before) {
        case Before::Nothing:
            break;
        case Before::OwnFile:
            writeFile(name, "kept\n");
            break;
        case Before::Link:
            ASSERT_EQ(symlink(other.c_str(), name.c_str()), 0);
            break;
        case Before::HardLink:
            ASSERT_EQ(link(other.c_str(), name.c_str()), 0);
            break;
        case Before::Fifo:
            // A plain open of a FIFO waits for its other end, which nothing here opens, so waiting
            // would hang the test.
            ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
            break;
        case Before::Folder:
            std::filesystem::create_directory(name);
            break;
        }
        int descriptor = takeOwnFile(name.c_str());
        EXPECT_EQ(descriptor >= 0, c.opened);
        if (descriptor >= 0) {
            EXPECT_TRUE(isOwnPlainFile(descriptor));
            close(descriptor);
        }
        if (c.before == Before::Folder) {
            EXPECT_TRUE(std::filesystem::is_directory(name));
        } else {
            // symlink_status looks at the name itself, so a link left in place fails here even
            // though it leads to a regular file.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(name)));
            EXPECT_EQ(readFile(name), c.content);
        }
        EXPECT_EQ(readFile(other), "the user's letter\n");
        // In the hard link case the count was 2 before the call; 1 shows that the name was parted
        // from the letter.
        EXPECT_EQ(std::filesystem::hard_link_count(other), 1u);
    }
}
