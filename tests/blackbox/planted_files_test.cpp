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
