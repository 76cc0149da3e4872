// The reader installed as `make install` installs it (scripts/install-reader
// into a scratch prefix, with and without DESTDIR) and removed again; its
// desktop entry and man page checked by their own tools; its launcher run
// from another folder on good and bad documents, on SDL's dummy driver, with
// a home of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/e2e/x_server.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 60;

// Every file the install puts under the prefix, and its mode.
const std::pair<const char*, int> kInstalled[] = {
    {"bin/djvu320", 0755},
    {"share/djvu320/djvu320", 0755},
    {"share/djvu320/shelf", 0755},
    {"share/djvu320/splash.bmp", 0644},
    {"share/djvu320/digits.bmp", 0644},
    {"share/djvu320/icon.bmp", 0644},
    {"share/djvu320/.tools/djvudump", 0755},
    {"share/djvu320/.tools/ddjvu", 0755},
    {"share/djvu320/.tools/catalog/languages.xml", 0644},
    {"share/djvu320/.tools/catalog/en/messages.xml", 0644},
    {"share/djvu320/sample/sample.djvu", 0644},
    {"share/applications/djvu320.desktop", 0644},
    {"share/icons/hicolor/scalable/apps/djvu320.svg", 0644},
    {"share/man/man1/djvu320.1", 0644},
};

ProcessResult installReader(const std::string& action, const std::string& prefix,
                            const std::string& destdir = "",
                            const std::map<std::string, std::string>& environment = {{"DEBUG_FILES", ""}})
{
    return runProcess({"/bin/sh", INSTALL_READER, action, stageDir(), prefix, destdir}, ".", environment);
}

// The programs among the installed files.
const char* const kPrograms[] = {"share/djvu320/djvu320", "share/djvu320/.tools/djvudump",
                                 "share/djvu320/.tools/ddjvu"};

// The names of an ELF file's sections, one a line, as readelf lists them.
std::string sectionsOf(const std::string& path)
{
    ProcessResult listed = runTool({"readelf", "-S", "-W", path});
    EXPECT_TRUE(listed.exited && listed.exitStatus == 0) << listed.output;
    return listed.output;
}

// The first line of `text`, without its line break.
std::string oneLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

int modeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// Every regular file and link under `folder`, relative to it, sorted.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory() || entry.is_symlink())
            files.push_back(entry.path().lexically_relative(folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// An installed reader and a user of it: a home, a folder to start from and
// a folder of documents, the sample among them as "book.djvu".
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProcessResult installed = installReader("install", prefix());
        ASSERT_TRUE(installed.exited && installed.exitStatus == 0) << installed.output;
        fs::create_directories(home());
        fs::create_directories(elsewhere());
        fs::create_directories(documents());
        fs::copy_file(stageDir() + "/sample/sample.djvu", documents() + "/book.djvu");
    }

    std::string prefix() const { return dir / "prefix"; }
    std::string launcher() const { return prefix() + "/bin/djvu320"; }
    std::string home() const { return dir / "home"; }
    std::string elsewhere() const { return dir / "elsewhere"; }
    std::string documents() const { return dir / "documents"; }
    std::string state() const { return home() + "/.local/state/djvu320"; }
    std::map<std::string, std::string> environment() const
    {
        return {{"HOME", home()}, {"XDG_STATE_HOME", ""}, {"XDG_CACHE_HOME", ""}, {"SDL_VIDEODRIVER", "dummy"},
                {"DJVU320_SCALE", ""}};
    }

    // Runs the launcher on `document` from the folder elsewhere until the
    // reader has shown its first page, then asks it to quit as a window's
    // close would. `unprivileged`: without root's rights over mode bits.
    ProcessResult openAndQuit(const std::string& document, bool unprivileged = false)
    {
        ProcessOptions options;
        options.environment = environment();
        options.unprivileged = unprivileged;
        options.seconds = kSeconds;
        options.stopWhen = [this] { return logHasLineStarting(state(), "Piping: "); };
        return runProgram({launcher(), document}, elsewhere(), options);
    }

    ScratchDir dir;
};

} // namespace

TEST(Install, EveryFileGoesUnderThePrefixAndUninstallTakesThemAway)
{
    ScratchDir dir;
    const std::string prefix = dir / "prefix";
    ProcessResult installed = installReader("install", prefix);
    ASSERT_TRUE(installed.exited && installed.exitStatus == 0) << installed.output;

    std::vector<std::string> expected;
    for (const auto& [place, mode] : kInstalled) {
        SCOPED_TRACE(place);
        EXPECT_EQ(modeOf(prefix + "/" + place), mode);
        expected.push_back(place);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesUnder(prefix), expected);

    // The launcher and the entry name the installed files by absolute paths.
    EXPECT_NE(readFile(prefix + "/bin/djvu320").find("share='" + prefix + "/share/djvu320'"), std::string::npos);
    const std::string entry = readFile(prefix + "/share/applications/djvu320.desktop");
    EXPECT_NE(entry.find("Exec=" + prefix + "/bin/djvu320 --window %f\n"), std::string::npos);
    EXPECT_NE(entry.find("MimeType=image/vnd.djvu;image/x-djvu;\n"), std::string::npos);
    EXPECT_NE(entry.find("Icon=djvu320\n"), std::string::npos);
    ProcessResult valid = runTool({"desktop-file-validate", prefix + "/share/applications/djvu320.desktop"});
    EXPECT_TRUE(valid.exited && valid.exitStatus == 0 && valid.output.empty()) << valid.output;

    // The man page renders, with the keys.
    ProcessResult page = runTool({"man", "-l", prefix + "/share/man/man1/djvu320.1"}, dir.path,
                                 {{"MANPAGER", "cat"}, {"PAGER", "cat"}, {"MANWIDTH", "80"}});
    ASSERT_TRUE(page.exited && page.exitStatus == 0) << page.output;
    for (const char* text : {"djvu320 - read a DjVu document", "KEYS", "shift+space", "Start: quit.",
                             "DJVU320_SCALE", prefix.c_str()})
        EXPECT_NE(page.output.find(text), std::string::npos) << text << " in:\n" << page.output;

    // The programs go in stripped: no symbols, no debugging information.
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const std::string sections = sectionsOf(prefix + "/" + program);
        EXPECT_EQ(sections.find(".symtab"), std::string::npos);
        EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
        EXPECT_NE(sectionsOf(stageDir() + "/" + std::string(program).substr(sizeof "share/djvu320/" - 1))
                      .find(".symtab"),
                  std::string::npos)
            << "the staged program keeps its symbols";
    }

    // Installing again replaces; uninstalling leaves no file and no folder of its own.
    installed = installReader("install", prefix);
    ASSERT_TRUE(installed.exited && installed.exitStatus == 0) << installed.output;
    ProcessResult removed = installReader("uninstall", prefix);
    ASSERT_TRUE(removed.exited && removed.exitStatus == 0) << removed.output;
    EXPECT_EQ(filesUnder(prefix), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(prefix + "/share/djvu320"));
}

// With DEBUG_FILES=1 each program's debugging information goes beside it,
// linked from the stripped program, and the uninstall takes it away too.
TEST(Install, DebugFilesAreOptionalAndGoBesideThePrograms)
{
    ScratchDir dir;
    const std::string prefix = dir / "prefix";
    ProcessResult installed = installReader("install", prefix, "", {{"DEBUG_FILES", "1"}});
    ASSERT_TRUE(installed.exited && installed.exitStatus == 0) << installed.output;
    for (const char* program : kPrograms) {
        SCOPED_TRACE(program);
        const fs::path path = prefix + "/" + program;
        const std::string debug = (path.parent_path() / ".debug" / path.filename()).string() + ".debug";
        EXPECT_EQ(modeOf(debug), 0644);
        EXPECT_NE(sectionsOf(debug).find(".debug_info"), std::string::npos);
        const std::string sections = sectionsOf(path);
        EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
        EXPECT_NE(sections.find(".gnu_debuglink"), std::string::npos);
    }
    ProcessResult removed = installReader("uninstall", prefix);
    ASSERT_TRUE(removed.exited && removed.exitStatus == 0) << removed.output;
    EXPECT_EQ(filesUnder(prefix), std::vector<std::string>{});
}

TEST(Install, DestdirGoesBeforeEveryPathWrittenButNotBeforeThePathsNamed)
{
    ScratchDir dir;
    const std::string destdir = dir / "package";
    ProcessResult installed = installReader("install", "/opt/djvu320-test", destdir);
    ASSERT_TRUE(installed.exited && installed.exitStatus == 0) << installed.output;
    std::vector<std::string> expected;
    for (const auto& [place, mode] : kInstalled)
        expected.push_back(std::string("opt/djvu320-test/") + place);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesUnder(destdir), expected);
    EXPECT_FALSE(fs::exists("/opt/djvu320-test"));
    EXPECT_NE(readFile(destdir + "/opt/djvu320-test/bin/djvu320").find("share='/opt/djvu320-test/share/djvu320'"),
              std::string::npos);
    EXPECT_EQ(readFile(destdir + "/opt/djvu320-test/bin/djvu320").find(destdir), std::string::npos);

    ProcessResult removed = installReader("uninstall", "/opt/djvu320-test", destdir);
    ASSERT_TRUE(removed.exited && removed.exitStatus == 0) << removed.output;
    EXPECT_EQ(filesUnder(destdir), std::vector<std::string>{});
}

TEST(Install, APrefixTheLauncherCouldNotCarryIsRefused)
{
    ScratchDir dir;
    for (const std::string& prefix : {std::string("relative/prefix"), dir / "it's", dir / "a&b", dir / "a#b"}) {
        SCOPED_TRACE(prefix);
        ProcessResult installed = installReader("install", prefix);
        EXPECT_TRUE(installed.exited);
        EXPECT_EQ(installed.exitStatus, 2);
        EXPECT_EQ(splitLines(installed.output).size(), 1u) << installed.output;
    }
    EXPECT_EQ(dir.listing(), "");
}

// From another folder, by a relative path: the reader works in the state
// folder, with the document's .dump and .save beside it.
TEST_F(LauncherTest, OpensADocumentFromAnotherFolderAndWorksInTheStateFolder)
{
    ProcessResult result = openAndQuit("../documents/book.djvu");
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output, "");

    const std::vector<std::string> log = splitLines(readFile(state() + "/log.txt"));
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "Selected mode 320 x 240");
    EXPECT_EQ(log[2], "document=" + elsewhere() + "/../documents/book.djvu, pageCount=6, savedPageNo=1");
    EXPECT_TRUE(fileExists(documents() + "/book.djvu.dump"));
    EXPECT_EQ(readFile(documents() + "/book.djvu.save"), "1\n1\n0\n0\n");
    EXPECT_EQ(filesUnder(elsewhere()), std::vector<std::string>{});
    EXPECT_EQ(modeOf(state()), 0700);
    EXPECT_EQ(filesUnder(home()),
              (std::vector<std::string>{".local/state/djvu320/.tools", ".local/state/djvu320/digits.bmp",
                                        ".local/state/djvu320/icon.bmp", ".local/state/djvu320/log.txt",
                                        ".local/state/djvu320/recent.txt", ".local/state/djvu320/splash.bmp"}));
    // The book, by the path it was opened by, is the recent list's.
    EXPECT_EQ(readFile(state() + "/recent.txt"), elsewhere() + "/../documents/book.djvu\n");
}

TEST_F(LauncherTest, RelativeXdgFoldersAreIgnored)
{
    ProcessOptions options;
    options.environment = environment();
    options.environment["XDG_STATE_HOME"] = "state";
    options.environment["XDG_CACHE_HOME"] = "cache";
    options.seconds = kSeconds;
    options.stopWhen = [this] { return logHasLineStarting(state(), "Piping: "); };
    ProcessResult result = runProgram({launcher(), documents() + "/book.djvu"}, elsewhere(), options);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_TRUE(fileExists(state() + "/log.txt"));
    EXPECT_EQ(filesUnder(elsewhere()), std::vector<std::string>{});
}

// Bad input: one clear line, and nothing written anywhere.
TEST_F(LauncherTest, BadInputGivesOneLineAndWritesNothing)
{
    writeFile(documents() + "/notes.djvu", "plain text, not DjVu\n");
    // There, but no file to read (a folder is the library's).
    fs::create_symlink("/dev/null", documents() + "/unreadable.djvu");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: djvu320 [DOCUMENT.djvu | FOLDER...]    (the keys: man djvu320)"},
        {{"--version"}, 0, "djvu320 " + oneLine(readFile(VERSION_FILE))},
        {{documents() + "/book.djvu", documents() + "/notes.djvu"}, 2,
         "usage: djvu320 [DOCUMENT.djvu | FOLDER...]    (the keys: man djvu320)"},
        {{"../documents/missing.djvu"}, 1, "djvu320: no such document: " + elsewhere() + "/../documents/missing.djvu"},
        {{documents() + "/notes.djvu"}, 1, "djvu320: not a DjVu document: " + documents() + "/notes.djvu"},
        {{documents() + "/unreadable.djvu"}, 1, "djvu320: cannot read " + documents() + "/unreadable.djvu"},
        // A name the shell must not take apart.
        {{"$(touch injected); `touch injected` 'x\" ;touch injected"}, 1,
         "djvu320: no such document: " + elsewhere() + "/$(touch injected); `touch injected` 'x\" ;touch injected"},
    };
    const std::vector<std::string> before = filesUnder(documents());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> argv = {launcher()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = runProcess(argv, elsewhere(), environment());
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, c.status);
        EXPECT_EQ(result.output, c.line + "\n");
    }
    EXPECT_EQ(filesUnder(documents()), before);
    EXPECT_EQ(filesUnder(elsewhere()), std::vector<std::string>{});
    EXPECT_EQ(filesUnder(home()), std::vector<std::string>{});
}

// No display and no driver named: one line and status 1 at once, before
// anything is written; a driver the user names is tried (here the dummy's,
// which has no display to need).
TEST_F(LauncherTest, WithoutADisplayOneLineAndStatusOne)
{
    std::map<std::string, std::string> noDisplay = environment();
    noDisplay["SDL_VIDEODRIVER"] = "";
    noDisplay["DISPLAY"] = "";
    ProcessResult result = runProcess({launcher(), documents() + "/book.djvu"}, elsewhere(), noDisplay);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output, "Could not open a window: no display\n");
    EXPECT_EQ(filesUnder(home()), std::vector<std::string>{});

    noDisplay["SDL_VIDEODRIVER"] = "dummy";
    ProcessOptions options;
    options.environment = noDisplay;
    options.seconds = kSeconds;
    options.stopWhen = [this] { return logHasLineStarting(state(), "Piping: "); };
    result = runProgram({launcher(), documents() + "/book.djvu"}, elsewhere(), options);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

// The reader leaves because of a failure: its log line on the terminal.
TEST_F(LauncherTest, AFailureOfTheReaderIsPrintedFromItsLog)
{
    writeFile(documents() + "/damaged.djvu", std::string("AT&TFORM\0\0\0\x20" "DJVUnothing more", 24));
    ProcessResult result = runProcess({launcher(), documents() + "/damaged.djvu"}, elsewhere(), environment());
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(lastLine(splitLines(result.output)), "Could not get djvu page count.");
    EXPECT_EQ(lastLine(splitLines(readFile(state() + "/log.txt"))), "Could not get djvu page count.");
}

// A folder the user cannot write: the document opens through a link in the
// user's cache, where its .dump and .save go; one line says so.
TEST_F(LauncherTest, ADocumentInAnUnwritableFolderIsOpenedThroughALinkInTheCache)
{
    if (runningAsRoot()) {
        // The unprivileged child keeps root's uid: the home must stay its own.
        openToEveryone(dir.path);
    }
    fs::permissions(documents(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    ProcessResult result = openAndQuit(documents() + "/book.djvu", true);
    fs::permissions(documents(), fs::perms::owner_all, fs::perm_options::add);
    ASSERT_TRUE(result.exited) << result.output;
    EXPECT_EQ(result.exitStatus, 0) << result.output;

    EXPECT_EQ(filesUnder(documents()), std::vector<std::string>{"book.djvu"});
    const std::string cache = home() + "/.cache/djvu320/documents";
    const std::vector<std::string> cached = filesUnder(cache);
    ASSERT_EQ(cached.size(), 3u) << result.output;
    const std::string key = fs::path(cached[0]).parent_path().string();
    EXPECT_EQ(cached, (std::vector<std::string>{key + "/book.djvu", key + "/book.djvu.dump", key + "/book.djvu.save"}));
    EXPECT_EQ(fs::read_symlink(cache + "/" + key + "/book.djvu").string(), documents() + "/book.djvu");
    EXPECT_EQ(modeOf(cache + "/" + key), 0700);
    EXPECT_EQ(modeOf(home() + "/.cache/djvu320"), 0700);
    EXPECT_EQ(result.output,
              "djvu320: " + documents() + " is not writable: the reading position is kept in " + cache + "/" + key + "\n");
}

// A working or cache folder that is not the user's alone, as another local
// user could have made it first, with links planted in it: one line,
// status 1, and nothing written there or through its links.
TEST_F(LauncherTest, AFolderNotTheUsersOwnAloneIsRefused)
{
    const uid_t otherUser = 54321;
    const std::string shared = dir / "shared";
    const std::string victim = home() + "/letter.txt";
    const std::string victimText(8893, 'v');
    struct Case {
        const char* name;
        bool cache; // the cache folder rather than the working folder
        mode_t mode;
        bool otherUsers;
        bool link; // the folder is a link to a folder of the user's own
    };
    const Case cases[] = {
        {"a working folder everyone may write", false, 0777, false, false},
        {"a sticky working folder everyone may write", false, 01777, false, false},
        {"a working folder its group may write", false, 0770, false, false},
        {"another user's working folder", false, 0777, true, false},
        {"another user's sticky working folder", false, 01777, true, false},
        {"a working folder that is a link", false, 0700, false, true},
        {"a cache folder everyone may write", true, 0777, false, false},
        {"another user's cache folder", true, 0777, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUsers && !runningAsRoot())
            continue;
        fs::remove_all(shared);
        fs::create_directories(shared);
        writeFile(victim, victimText);
        // The folder the launcher would use, as the other user left it.
        const std::string folder = shared + "/djvu320";
        if (c.link) {
            fs::create_directories(home() + "/private");
            fs::create_symlink(home() + "/private", folder);
        } else {
            fs::create_directories(folder + "/documents");
            ASSERT_EQ(symlink(victim.c_str(), (folder + "/log.txt").c_str()), 0);
            if (c.otherUsers) {
                ASSERT_EQ(chown(folder.c_str(), otherUser, otherUser), 0);
                ASSERT_EQ(lchown((folder + "/log.txt").c_str(), otherUser, otherUser), 0);
            }
            ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        }
        openToEveryone(shared);
        const std::vector<std::string> before = filesUnder(shared);

        ProcessOptions options;
        options.environment = environment();
        options.environment[c.cache ? "XDG_CACHE_HOME" : "XDG_STATE_HOME"] = shared;
        options.unprivileged = true;
        options.seconds = kSeconds;
        // Should the reader start after all, it is asked to quit once it shows a page.
        options.stopWhen = [this] { return logHasLineStarting(state(), "Piping: ") ||
                                           logHasLineStarting(dir / "shared/djvu320", "Piping: "); };
        std::string book = documents() + "/book.djvu";
        if (c.cache) {
            // Only a document in a folder the user cannot write goes there.
            openToEveryone(dir.path);
            chmod(documents().c_str(), 0555);
        }
        ProcessResult result = runProgram({launcher(), book}, elsewhere(), options);
        chmod(documents().c_str(), 0755);
        chmod(folder.c_str(), 0755);
        EXPECT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, 1);
        std::string refused = c.cache ? "djvu320: the folder " + folder + " is not the user's own alone"
                                      : "djvu320: the working folder " + folder + " is not the user's own alone";
        EXPECT_EQ(lastLine(splitLines(result.output)), refused);
        EXPECT_EQ(splitLines(result.output).size(), 1u) << result.output;
        EXPECT_EQ(readFile(victim), victimText);
        EXPECT_EQ(filesUnder(shared), before);
        EXPECT_EQ(filesUnder(documents()), std::vector<std::string>{"book.djvu"});
        if (c.link) {
            EXPECT_EQ(filesUnder(home() + "/private"), std::vector<std::string>{});
        }
    }
}

namespace {

// The library as a stand-in in the installed share folder: records its
// folder and arguments (`--say TEXT` in say.txt, the rest in shelf.txt),
// then does `choice`.
void installStandInShelf(const std::string& share, const std::string& choice)
{
    writeFile(share + "/shelf",
              "#!/bin/sh\n"
              "if [ \"$1\" = --say ]; then printf '%s\\n' \"$PWD\" \"$2\" >>'" + share + "/say.txt'; exit 0; fi\n"
              "printf '%s\\n' \"$PWD\" \"$#\" \"$@\" >'" + share + "/shelf.txt'\n" + choice + "\n",
              0755);
}

} // namespace

// Without a document, or with folders, the library chooses: over the user's
// documents folder (from the environment, from user-dirs.dirs, else
// ~/Documents, when it is there), the folders given made absolute, and the
// recent list in the working folder; what it chooses is read, a choice that
// cannot be shows its reason in a window, Start on it is a plain end.
TEST_F(LauncherTest, TheLibraryChoosesOverTheDocumentsFolderTheFoldersGivenAndTheBooksReadBefore)
{
    const std::string share = prefix() + "/share/djvu320";
    writeFile(documents() + "/notes.djvu", "plain text, not DjVu\n");
    fs::create_directories(home() + "/Books");
    fs::create_directories(home() + "/Documents");
    fs::create_directories(home() + "/.config");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
        const char* userDirs; // the line in ~/.config/user-dirs.dirs, or nullptr
        std::vector<std::string> folders; // the library's, after --recent FILE
        std::string choice;               // the stand-in's last command
        int status;
        std::string say;    // the reason shown in a window, "" for none
        bool read;          // the reader opened book.djvu
    };
    const std::string book = documents() + "/book.djvu";
    const Case cases[] = {
        {"no argument: ~/Documents", {}, {}, nullptr, {home() + "/Documents"}, "echo '" + book + "'", 0, "", true},
        {"XDG_DOCUMENTS_DIR", {}, {{"XDG_DOCUMENTS_DIR", documents()}}, nullptr, {documents()}, "exit 3", 0, "",
         false},
        {"user-dirs.dirs", {}, {}, "XDG_DOCUMENTS_DIR=\"$HOME/Books\"", {home() + "/Books"}, "exit 3", 0, "",
         false},
        {"folders given, relative", {"../documents", home() + "/Books"}, {{"XDG_DOCUMENTS_DIR", dir / "none"}},
         nullptr, {elsewhere() + "/../documents", home() + "/Books"}, "exit 3", 0, "", false},
        {"a choice that is not DjVu", {}, {}, nullptr, {home() + "/Documents"},
         "echo '" + documents() + "/notes.djvu'", 1, "djvu320: not a DjVu document: " + documents() + "/notes.djvu",
         false},
        {"a library that cannot be shown", {}, {}, nullptr, {home() + "/Documents"}, "exit 1", 1, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        installStandInShelf(share, c.choice);
        fs::remove(share + "/say.txt");
        fs::remove(share + "/shelf.txt");
        fs::remove(home() + "/.config/user-dirs.dirs");
        fs::remove(state() + "/log.txt");
        if (c.userDirs != nullptr)
            writeFile(home() + "/.config/user-dirs.dirs", "# the user's folders\n" + std::string(c.userDirs) + "\n");
        ProcessOptions options;
        options.environment = environment();
        for (const auto& [name, value] : c.environment)
            options.environment[name] = value;
        options.seconds = kSeconds;
        options.stopWhen = [this] { return logHasLineStarting(state(), "Piping: "); };
        std::vector<std::string> argv = {launcher()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = runProgram(argv, elsewhere(), options);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, c.status) << result.output;
        std::string expected = state() + "\n" + std::to_string(c.folders.size() + 2) + "\n--recent\n" + state() +
                               "/recent.txt\n";
        for (const std::string& folder : c.folders)
            expected += folder + "\n";
        EXPECT_EQ(readFile(share + "/shelf.txt"), expected);
        EXPECT_EQ(readFile(share + "/say.txt"), c.say.empty() ? "" : share + "\n" + c.say + "\n");
        EXPECT_EQ(logHasLineStarting(state(), "Piping: "), c.read);
    }
}

// Started from the desktop's entry (--window), a document that cannot be
// read shows the reason in a window as well as on standard error; from a
// terminal, only there.
TEST_F(LauncherTest, FromTheDesktopEntryTheReasonForNotReadingIsShownInAWindow)
{
    const std::string share = prefix() + "/share/djvu320";
    installStandInShelf(share, "exit 3");
    writeFile(documents() + "/notes.djvu", "plain text, not DjVu\n");
    writeFile(documents() + "/damaged.djvu", std::string("AT&TFORM\0\0\0\x20" "DJVUnothing more", 24));
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
        bool window;
    };
    const Case cases[] = {
        {{"--window", documents() + "/notes.djvu"}, "djvu320: not a DjVu document: " + documents() + "/notes.djvu",
         true},
        {{"--window", documents() + "/missing.djvu"}, "djvu320: no such document: " + documents() + "/missing.djvu",
         true},
        {{"--window", documents() + "/damaged.djvu"}, "Could not get djvu page count.", true},
        {{documents() + "/notes.djvu"}, "djvu320: not a DjVu document: " + documents() + "/notes.djvu", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        fs::remove(share + "/say.txt");
        std::vector<std::string> argv = {launcher()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult result = runProcess(argv, elsewhere(), environment(), nullptr, kSeconds);
        ASSERT_TRUE(result.exited) << result.output;
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(lastLine(splitLines(result.output)), c.line);
        EXPECT_EQ(readFile(share + "/say.txt"), c.window ? share + "\n" + c.line + "\n" : "");
    }
}

namespace {

// The windows on `display` whose names end in `name`, by xdotool.
std::vector<unsigned long> windowsNamed(const std::string& display, const std::string& name)
{
    ProcessResult found = runTool({"xdotool", "search", "--name", name + "$"}, ".",
                                  {{"DISPLAY", display}});
    std::vector<unsigned long> windows;
    for (const std::string& line : splitLines(found.output))
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
            windows.push_back(std::stoul(line));
    return windows;
}

} // namespace

// In a real window: the desktop entry's start without a document opens the
// library's window, which closing leaves with nothing more; a document that
// cannot be read shows the reason in a window that stays at least two
// seconds, then goes at a key.
TEST_F(LauncherTest, InAnXWindowTheLibraryOpensWithoutADocumentAndAReasonIsShown)
{
    XServer server;
    ASSERT_TRUE(server.start(dir.path)) << server.error;
    std::map<std::string, std::string> environment = this->environment();
    environment["SDL_VIDEODRIVER"] = "x11";
    environment["XDG_DOCUMENTS_DIR"] = documents();
    for (const auto& [name, value] : server.clientEnvironment())
        environment[name] = value;

    ChildProcess library;
    ASSERT_TRUE(library.start({launcher(), "--window"}, elsewhere(), environment, dir / "library-output.txt"));
    std::vector<unsigned long> windows;
    ASSERT_TRUE(waitUntil([&] { return !(windows = windowsNamed(server.display, "djvu320")).empty(); }, kSeconds))
        << readFile(dir / "library-output.txt");
    EXPECT_TRUE(library.running());
    ASSERT_TRUE(askWindowToClose(server.display, windows[0]));
    ASSERT_TRUE(library.waitForExit(kSeconds));
    EXPECT_TRUE(library.exited);
    EXPECT_EQ(library.exitStatus, 0);
    EXPECT_EQ(readFile(dir / "library-output.txt"), "");
    EXPECT_FALSE(fileExists(state() + "/log.txt")) << "the reader ran";

    writeFile(documents() + "/notes.djvu", "plain text, not DjVu\n");
    ChildProcess failing;
    ASSERT_TRUE(failing.start({launcher(), "--window", documents() + "/notes.djvu"}, elsewhere(), environment,
                              dir / "failing-output.txt"));
    ASSERT_TRUE(waitUntil([&] { return !(windows = windowsNamed(server.display, "djvu320")).empty(); }, kSeconds))
        << readFile(dir / "failing-output.txt");
    usleep(1500000);
    EXPECT_TRUE(failing.running()) << "the reason went in less than two seconds";
    EXPECT_FALSE(windowsNamed(server.display, "djvu320").empty());
    usleep(1000000);
    runTool({"xdotool", "key", "--window", std::to_string(windows[0]), "q"}, ".", {{"DISPLAY", server.display}});
    ASSERT_TRUE(failing.waitForExit(kSeconds));
    EXPECT_EQ(failing.exitStatus, 1);
    EXPECT_EQ(readFile(dir / "failing-output.txt"),
              "djvu320: not a DjVu document: " + documents() + "/notes.djvu\n");
}

// `sudo make install` in a fresh clone of a user's: the build runs as the
// clone's owner, so nothing in the clone is root's afterwards and the user's
// own `make run` builds and opens the sample. Root alone can try it; the
// user is the unprivileged `nobody` (65534). The clone is of the commit
// checked out.
TEST(Install, AsRootFromAFreshCloneTheBuildStaysTheUsersAndTheirMakeRunWorks)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "only root installs as root";
    for (const char* tool : {"git", "setpriv", "timeout"})
        if (programPath(tool).empty())
            GTEST_SKIP() << tool << " is missing";
    ScratchDir dir;
    chmod(dir.path.c_str(), 0755);
    const std::string clone = dir / "djvu320";
    const std::string user = "65534";
    ProcessResult cloned = runTool({"git", "clone", "--quiet", SOURCE_DIR, clone}, dir.path);
    ASSERT_TRUE(cloned.exited && cloned.exitStatus == 0) << cloned.output;
    ProcessResult given = runTool({"chown", "-R", user + ":" + user, clone});
    ASSERT_TRUE(given.exited && given.exitStatus == 0) << given.output;

    // No outer make's flags: the clone's make runs as from a shell.
    const std::map<std::string, std::string> shell = {{"MAKEFLAGS", ""}, {"MFLAGS", ""}, {"MAKELEVEL", ""},
                                                      {"SDL_VIDEODRIVER", "dummy"}, {"DJVU320_DECODER", "off"},
                                                      {"DISPLAY", ""}};
    ProcessOptions asRoot;
    asRoot.environment = shell;
    asRoot.seconds = 800;
    ProcessResult installed =
        runProgram({programPath("make"), "-C", clone, "install", "PREFIX=" + (dir / "prefix"), "JOBS=6"},
                   dir.path, asRoot);
    ASSERT_TRUE(installed.exited && installed.exitStatus == 0) << installed.output;
    EXPECT_EQ(modeOf(dir / "prefix/bin/djvu320"), 0755);
    ProcessResult rootsOwn = runTool({"find", clone, "-uid", "0"});
    EXPECT_EQ(rootsOwn.output, "") << "root's files in the clone";

    ProcessOptions asUser;
    asUser.environment = shell;
    asUser.environment["HOME"] = dir.path;
    asUser.seconds = 300;
    const std::string stage = clone + "/build/stage";
    asUser.stopWhen = [&] { return logHasLineStarting(stage, "Piping: "); };
    // The signal reaches make's whole group through timeout, the reader too.
    ProcessResult run = runProgram({programPath("setpriv"), "--reuid=" + user, "--regid=" + user, "--clear-groups",
                                    "--", programPath("timeout"), "280", programPath("make"), "-C", clone, "run"},
                                   dir.path, asUser);
    EXPECT_EQ(run.output.find("Permission denied"), std::string::npos) << run.output;
    EXPECT_TRUE(logHasLineStarting(stage, "Piping: ")) << run.output;
    EXPECT_FALSE(run.timedOut) << run.output;
}
