// The reader installed as `make install` installs it (scripts/install-reader
// into a scratch prefix, with and without DESTDIR) and removed again; its
// desktop entry and man page checked by their own tools; its launcher run
// from another folder on good and bad documents, on SDL's dummy driver, with
// a home of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/stat.h>

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 60;

// Every file the install puts under the prefix, and its mode.
const std::pair<const char*, int> kInstalled[] = {
    {"bin/djvu320", 0755},
    {"share/djvu320/djvu320", 0755},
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
    EXPECT_NE(entry.find("Exec=" + prefix + "/bin/djvu320 %f\n"), std::string::npos);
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
                                        ".local/state/djvu320/splash.bmp"}));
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
    fs::create_directories(documents() + "/folder.djvu");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string line;
    };
    const Case cases[] = {
        {{}, 2, "usage: djvu320 DOCUMENT.djvu    (the keys: man djvu320)"},
        {{"--help"}, 0, "usage: djvu320 DOCUMENT.djvu    (the keys: man djvu320)"},
        {{"--version"}, 0, "djvu320 " + oneLine(readFile(VERSION_FILE))},
        {{documents() + "/book.djvu", documents() + "/notes.djvu"}, 2,
         "usage: djvu320 DOCUMENT.djvu    (the keys: man djvu320)"},
        {{"../documents/missing.djvu"}, 1, "djvu320: no such document: " + elsewhere() + "/../documents/missing.djvu"},
        {{documents() + "/notes.djvu"}, 1, "djvu320: not a DjVu document: " + documents() + "/notes.djvu"},
        {{documents() + "/folder.djvu"}, 1, "djvu320: cannot read " + documents() + "/folder.djvu"},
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
