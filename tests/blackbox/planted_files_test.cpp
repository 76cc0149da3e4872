// The built viewer among files another user planted, among names near the
// file system's limit, and after a power cut: no file of the user's but its
// own companions ever changes, and the position is not lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/blackbox/viewer_stage.h"

namespace {

// Stands for a second local user. Root gives the planted files to it;
// the viewer then runs as root without root's rights over others' files,
// which is a plain user with root's uid.
constexpr uid_t kOtherUser = 54321;

// What the other user plants under a companion's name.
enum class Planted { LinkToTheVictim, FileOfItsOwn, HardLinkToTheVictim };

const char* plantedName(Planted planted)
{
    switch (planted) {
    case Planted::LinkToTheVictim:
        return "a link to the user's file";
    case Planted::FileOfItsOwn:
        return "a file of the other user's";
    case Planted::HardLinkToTheVictim:
        return "a hard link to the user's file";
    }
    return "";
}

// The folder the viewer works in and the document lies in.
struct Folder {
    const char* name;
    mode_t mode;
    // Whether the user may make files in it.
    bool open;
};
const Folder kFolders[] = {
    {"a folder everyone may write, the other user's", 0777, true},
    {"a sticky folder everyone may write, the other user's", 01777, true},
    {"the other user's folder", 0755, false},
};

class PlantedFileTest : public ViewerStage {
protected:
    ScratchDir victims;
    ScratchDir calls;
    std::string victim;
    std::string victimText;

    void SetUp() override
    {
        ViewerStage::SetUp();
        victim = victims / "letter.txt";
        victimText = std::string(8893, 'v');
        openToEveryone(calls.path);
    }

    void plant(const std::string& path, Planted planted)
    {
        switch (planted) {
        case Planted::LinkToTheVictim:
            ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
            ASSERT_EQ(lchown(path.c_str(), kOtherUser, kOtherUser), 0);
            break;
        case Planted::FileOfItsOwn:
            writeFile(path, "the other user's\n", 0666);
            ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
            break;
        case Planted::HardLinkToTheVictim:
            ASSERT_EQ(link(victim.c_str(), path.c_str()), 0);
            break;
        }
    }

    // The staged viewer in `dir` as a plain user, until its first page.
    ProcessResult runAsUser()
    {
        std::string callLog = calls / "renderer-calls.txt";
        size_t before = splitLines(readFile(callLog)).size();
        return runProcess({stageDir() + "/djvu320", document}, dir.path, {{"FAKE_RENDERER_LOG", callLog}},
                          [callLog, before] { return splitLines(readFile(callLog)).size() > before; }, 20, true);
    }
};

using LongNameTest = ViewerStage;
using PowerCutTest = ViewerStage;

} // namespace

TEST_F(PlantedFileTest, NothingPlantedUnderACompanionsNameChangesAnotherFile)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "needs root to give files to a second user";
    struct Case {
        const char* name; // beside the document, or log.txt in the working folder
        Planted planted;
        // Whether the position is kept, in each of kFolders.
        bool kept[3];
    };
    // In a sticky folder another user's name cannot be removed or renamed
    // over; the position then waits for a name of the user's own. A hard
    // link is the user's own file and may go.
    const Case cases[] = {
        {".dump", Planted::LinkToTheVictim, {true, false, false}},
        {".dump", Planted::FileOfItsOwn, {true, false, false}},
        {".dump", Planted::HardLinkToTheVictim, {true, true, false}},
        {".save", Planted::LinkToTheVictim, {true, false, false}},
        {".save", Planted::FileOfItsOwn, {true, false, false}},
        {".save", Planted::HardLinkToTheVictim, {true, true, false}},
        {".save.new", Planted::LinkToTheVictim, {true, true, false}},
        {".save.new", Planted::FileOfItsOwn, {true, true, false}},
        {".save.new", Planted::HardLinkToTheVictim, {true, true, false}},
        {"log.txt", Planted::LinkToTheVictim, {true, true, false}},
        {"log.txt", Planted::FileOfItsOwn, {true, true, false}},
        {"log.txt", Planted::HardLinkToTheVictim, {true, true, false}},
    };
    const std::string sourceDump = readFile(document + ".source-dump");
    for (size_t f = 0; f < std::size(kFolders); ++f) {
        const Folder& folder = kFolders[f];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + plantedName(c.planted) + ", " + folder.name);
            const std::string companion = std::string(c.name) == "log.txt" ? dir / "log.txt" : document + c.name;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
                std::string name = entry.path().filename();
                if (name.rfind("book.djvu.", 0) == 0 && name != "book.djvu.source-dump")
                    std::filesystem::remove(entry.path());
            }
            std::filesystem::remove(dir / "log.txt");
            writeFile(victim, victimText);
            // The document has its dump unless the dump is what is planted.
            if (std::string(c.name) != ".dump")
                writeFile(document + ".dump", sourceDump);
            plant(companion, c.planted);
            ASSERT_EQ(chown(dir.path.c_str(), kOtherUser, kOtherUser), 0);
            ASSERT_EQ(chmod(dir.path.c_str(), folder.mode), 0);

            ProcessResult result = runAsUser();
            chmod(dir.path.c_str(), 0755);
            ASSERT_EQ(chown(dir.path.c_str(), 0, 0), 0);
            EXPECT_TRUE(result.exited) << result.output;

            const std::string after = readFile(victim);
            EXPECT_TRUE(after == victimText) << "the user's file of " << victimText.size() << " bytes now holds "
                                             << after.size() << ": " << after.substr(0, 40);
            if (c.planted == Planted::FileOfItsOwn && std::filesystem::exists(companion)) {
                struct stat status;
                ASSERT_EQ(lstat(companion.c_str(), &status), 0);
                // Either it is still the other user's, as it was, or the
                // viewer's own file replaced it.
                if (status.st_uid == kOtherUser) {
                    EXPECT_EQ(readFile(companion), "the other user's\n");
                }
            }
            if (c.kept[f]) {
                EXPECT_EQ(readFile(document + ".save"), "1\n1\n0\n0\n");
            } else {
                EXPECT_NE(readFile(document + ".save"), "1\n1\n0\n0\n");
            }
            // No pending file of the viewer's is left behind under any name.
            for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
                struct stat status, victimStatus;
                std::string name = entry.path().filename();
                ASSERT_EQ(stat(victim.c_str(), &victimStatus), 0);
                bool planted = lstat(entry.path().c_str(), &status) == 0 &&
                               (status.st_uid == kOtherUser || status.st_ino == victimStatus.st_ino);
                if (!planted) {
                    EXPECT_EQ(name.find("book.djvu.save."), std::string::npos) << name;
                }
            }
            if (c.planted == Planted::HardLinkToTheVictim) {
                EXPECT_EQ(std::filesystem::hard_link_count(victim), folder.open ? 1u : 2u);
            }
        }
    }
}

TEST_F(LongNameTest, NamesUpToTheLimitKeepTheirPosition)
{
    // A document name of n bytes has a ".save" of n + 5 and a pending file
    // of n + 9: from 247 bytes on the pending file needs a shorter name;
    // from 251 on not even the dump can be made.
    writeTool(dir, "djvudump", "#!/bin/sh\ncat book.source\n");
    writeFile(dir / "book.source", readFile(document + ".source-dump"));
    std::vector<std::string> names;
    for (size_t length = 240; length <= 255; ++length)
        names.push_back(std::string(length - 5, 'b') + ".djvu");
    // Two-byte characters, the cut falling inside one.
    std::string accented = "a";
    for (int i = 0; i < 121; ++i)
        accented += "\xc3\xa9";
    names.push_back(accented + ".djvu");
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        ScratchDir books;
        const std::string book = books / name;
        writeFile(book, "AT&TFORM");
        ProcessResult result = runStaged({book});
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        if (name.size() + 5 <= 255) {
            EXPECT_EQ(lastLine(log()).rfind("Piping: ", 0), 0u);
            EXPECT_EQ(readFile(book + ".save"), "1\n1\n0\n0\n");
            // Clamped to the last page and written back over the file.
            writeFile(book + ".save", "9\n1\n0\n0\n");
            EXPECT_EQ(runStaged({book}).exitStatus, 0);
            EXPECT_EQ(readFile(book + ".save"), "2\n1\n0\n0\n");
            EXPECT_EQ(books.listing(), name + " " + name + ".dump " + name + ".save");
        } else {
            EXPECT_EQ(log(), (std::vector<std::string>{"Selected mode 320 x 240", "Could not get djvu page count."}));
            EXPECT_EQ(books.listing(), name);
        }
    }
}

TEST_F(PowerCutTest, APowerCutDuringAPositionWriteLosesAtMostThatWrite)
{
    // The card after a cut at each point of one write, in the order the
    // device writes: the pending file is made, its bytes written and
    // flushed (which on the card's vfat flushes everything written before
    // it), closed, renamed over the position file, and the rename flushed.
    // Until a flush the card holds any part of what was written since the
    // last one. The old position is page 1, the new one page 2, 5 down.
    const std::string before = "1\n1\n0\n0\n", after = "2\n1\n0\n5\n";
    struct Snapshot {
        const char* cut;
        std::string save;
        bool pendingThere;
        std::string pending;
        // Only a cut during the rename's own flush may lose the new position.
        bool newKept;
    };
    const Snapshot snapshots[] = {
        {"before the pending file is made", before, false, "", false},
        {"its entry made, no bytes yet", before, true, "", false},
        {"its size written, its bytes not", before, true, std::string(after.size(), '\0'), false},
        {"half its bytes", before, true, after.substr(0, 5), false},
        {"all but the last newline", before, true, after.substr(0, after.size() - 1), false},
        {"its bytes flushed, then closed", before, true, after, true},
        {"renamed, nothing of it on the card", before, true, after, true},
        {"renamed, the position's entry rewritten first", after, true, after, true},
        {"renamed, the pending entry cleared first", before, false, "", false},
        {"renamed and flushed", after, false, "", true},
    };
    const std::string save = document + ".save", pending = save + ".new";
    for (const Snapshot& s : snapshots) {
        SCOPED_TRACE(s.cut);
        writeFile(save, s.save);
        unlink(pending.c_str());
        if (s.pendingThere)
            writeFile(pending, s.pending);
        ProcessResult result = runStaged({document});
        EXPECT_EQ(result.exitStatus, 0) << result.output;
        bool newShown = s.newKept || s.save == after;
        EXPECT_EQ(readFile(save), newShown ? after : before);
        EXPECT_EQ(lastLine(log()).rfind(std::string("Piping: .tools/ddjvu -format=gp2x -page=") + (newShown ? "2" : "1"), 0),
                  0u)
            << lastLine(log());
        EXPECT_FALSE(fileExists(pending));
    }
}

TEST_F(PowerCutTest, AWholePendingPositionIsNotTakenWhenThePositionFileMayNotBeWritten)
{
    // A position file kept from being written keeps its position, whatever
    // lies beside it; so does one beside another user's pending file.
    const std::string save = document + ".save", pending = save + ".new";
    openToEveryone(dir.path);
    writeFile(save, "1\n1\n0\n0\n", 0444);
    writeFile(pending, "2\n1\n0\n5\n");
    std::string calls = dir / "renderer-calls.txt";
    ProcessResult result = runProcess({stageDir() + "/djvu320", document}, dir.path, {},
                                      [calls] { return fileExists(calls); }, 20, true);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(lastLine(log()).rfind("Piping: .tools/ddjvu -format=gp2x -page=1 ", 0), 0u) << lastLine(log());
    EXPECT_EQ(readFile(save), "1\n1\n0\n0\n");
    if (!runningAsRoot())
        return;
    chmod(save.c_str(), 0644);
    ASSERT_EQ(chown(pending.c_str(), kOtherUser, kOtherUser), 0);
    unlink(calls.c_str());
    result = runProcess({stageDir() + "/djvu320", document}, dir.path, {}, [calls] { return fileExists(calls); }, 20,
                        true);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(lastLine(log()).rfind("Piping: .tools/ddjvu -format=gp2x -page=1 ", 0), 0u) << lastLine(log());
    EXPECT_EQ(readFile(save), "1\n1\n0\n0\n");
}
