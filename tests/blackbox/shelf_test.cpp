// The staged library screen run as a child process on SDL's dummy video
// driver, which has no keys: what it prints, its exit status, and that it
// leaves the folders it read as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace {

constexpr double kRunSeconds = 60;

std::string shelfProgram()
{
    return stageDir() + "/shelf";
}

// Whether `pid` has a handler for `signalNumber`: SDL's for SIGTERM, which
// turns it into a quit event, is there once the screen is open.
bool catches(pid_t pid, int signalNumber)
{
    for (const std::string& line : splitLines(readProcessFile("/proc/" + std::to_string(pid) + "/status"))) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1) & 1) != 0;
    }
    return false;
}

// The names in a folder, sorted, with each file's size and modification time.
std::string entriesOf(const std::string& folder)
{
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat status;
        lstat(entry.path().c_str(), &status);
        entries.push_back(entry.path().filename().string() + " " + std::to_string(status.st_size) + " " +
                          std::to_string(status.st_mtime));
    }
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& line : entries)
        text += line + "\n";
    return text;
}

struct ShelfRun {
    bool exited = false;
    int exitStatus = -1;
    std::string output;
    std::string errors;
    double seconds = 0;
};

// Runs the staged screen on `args` in `dir`; once its screen is open, asks it
// to quit as closing its window does (SIGTERM, which SDL makes a quit event),
// unless `quit` is false and it ends by itself.
ShelfRun runShelf(const ScratchDir& dir, const std::vector<std::string>& args, bool quit = true,
                  const std::map<std::string, std::string>& environment = {{"SDL_VIDEODRIVER", "dummy"}})
{
    std::vector<std::string> argv = {shelfProgram()};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string outputPath = dir / ".shelf-output", errorsPath = dir / ".shelf-errors";
    const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildProcess child;
    const double start = monotonicSeconds();
    const bool started = child.spawn(argv, dir.path, environment, output, errors);
    close(output);
    close(errors);
    ShelfRun run;
    if (!started)
        return run;
    if (quit) {
        // Waiting for events: asleep, with SDL's handler in place (under an
        // emulator, which catches every signal, being asleep is what tells).
        waitUntilSteady(
            [&child] {
                if (!child.running())
                    return true;
                const std::vector<std::string> stat = processStat(child.pid);
                return catches(child.pid, SIGTERM) && !stat.empty() && stat[0] == "S";
            },
            kRunSeconds);
        child.signal(SIGTERM);
    }
    child.waitForExit(kRunSeconds);
    run.seconds = monotonicSeconds() - start;
    run.exited = child.exited;
    run.exitStatus = child.exitStatus;
    run.output = readFile(outputPath);
    run.errors = readFile(errorsPath);
    unlink(outputPath.c_str());
    unlink(errorsPath.c_str());
    return run;
}

} // namespace

TEST(ShelfBlackBox, LeavingWithoutChoosingPrintsNothingAndEndsWith3)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "books");
    std::filesystem::create_directories(dir / "empty");
    writeFile(dir / "books/one.djvu", "");
    const std::vector<std::vector<std::string>> commandLines = {
        {"books"}, {"empty"}, {"--recent", dir / "no such list", "empty"}, {"--recent", dir / "no such list"}};
    for (const std::vector<std::string>& args : commandLines) {
        SCOPED_TRACE(args.back());
        const ShelfRun run = runShelf(dir, args);
        EXPECT_TRUE(run.exited) << run.errors;
        EXPECT_EQ(run.exitStatus, 3) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors, "");
    }
}

TEST(ShelfBlackBox, WithoutAScreenItSaysSoInOneLineAndEndsWith1)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "books");
    writeFile(dir / "books/one.djvu", "");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"books"}, {"--say", "The document could not be opened."}}) {
        const ShelfRun run = runShelf(dir, args, false, {{"SDL_VIDEODRIVER", "no-such-driver"}, {"DISPLAY", ""}});
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(splitLines(run.errors).size(), 1u) << run.errors;
        EXPECT_EQ(run.errors.rfind("shelf: ", 0), 0u) << run.errors;
    }
}

TEST(ShelfBlackBox, ACommandLineItCannotReadGetsTheUsageAndStatus2)
{
    ScratchDir dir;
    const std::vector<std::vector<std::string>> commandLines = {
        {}, {"--bogus", "books"}, {"--recent"}, {"--say"}, {"--say", "a", "b"}, {""}};
    for (const std::vector<std::string>& args : commandLines) {
        SCOPED_TRACE(args.empty() ? "(nothing)" : args[0]);
        const ShelfRun run = runShelf(dir, args, false);
        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.errors.rfind("usage: shelf", 0), 0u) << run.errors;
    }
}

TEST(ShelfBlackBox, ItLeavesTheFoldersItReadAsTheyWere)
{
    ScratchDir dir;
    std::filesystem::create_directories(dir / "books/deeper");
    writeFile(dir / "books/read.djvu", "");
    writeFile(dir / "books/read.djvu.save", "3\n1\n0\n0\n");
    writeFile(dir / "books/read.djvu.dump", dumpText({{100, 100}, {100, 100}, {100, 100}}));
    writeFile(dir / "books/unread.djvu", "");
    writeFile(dir / "books/deeper/nested.djvu", "");
    writeFile(dir / "recent", dir / "books/read.djvu\n");
    const std::string books = entriesOf(dir / "books");
    const std::string deeper = entriesOf(dir / "books/deeper");
    const std::string working = dir.listing();
    const ShelfRun run = runShelf(dir, {"--recent", dir / "recent", "books"});
    EXPECT_EQ(run.exitStatus, 3) << run.errors;
    EXPECT_EQ(entriesOf(dir / "books"), books);
    EXPECT_EQ(entriesOf(dir / "books/deeper"), deeper);
    EXPECT_EQ(dir.listing(), working);
    EXPECT_EQ(readFile(dir / "books/read.djvu.save"), "3\n1\n0\n0\n");
}

TEST(ShelfBlackBox, ASentenceStaysTwoSecondsAndGoesAfterTenMore)
{
    ScratchDir dir;
    // No keys on the dummy driver: it ends by itself.
    const ShelfRun run = runShelf(dir, {"--say", "The document could not be opened: it is not a DjVu file."}, false);
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exitStatus, 0) << run.errors;
    EXPECT_EQ(run.output, "");
    EXPECT_GE(run.seconds, 12.0);
    EXPECT_LT(run.seconds, 30.0);
}
