// Facts the README and the desktop files state about the code, held to the
// code they come from: the failure lines that `make run` and the desktop
// launcher show (platform/desktop/failure-lines) against the message table,
// the README's tour against the folders of the source tree, the
// environment variables the code reads against the README's tables, and the
// device's memory table against the heap budget.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "app/messages.h"
#include "platform/gp2x_system/heap_budget.h"
#include "tests/support/test_support.h"

namespace {

// A log line as the table's format writes it, with stand-ins for the values.
std::string lineOf(const char* format)
{
    std::string line;
    for (const char* c = format; *c != '\0'; ++c) {
        if (c[0] == '%' && c[1] == 'd') {
            line += "320";
            ++c;
        } else if (c[0] == '%' && c[1] == 's') {
            line += "No such file or directory";
            ++c;
        } else if (*c != '\n') {
            line += *c;
        }
    }
    return line;
}

// A failure is a line after which the reader leaves; Start's "quit" leaves
// too, but ends a reading as the user asked.
bool isFailure(const Message& message)
{
    return message.leaves && message.id != kQuit;
}

// The tour's rows: "| `app/` | ..." at the start of a line, up to the first
// section after the tour's heading.
std::set<std::string> tourFolders(const std::string& readme)
{
    size_t start = readme.find("\n## Where things live\n");
    EXPECT_NE(start, std::string::npos) << "the README has no tour";
    size_t end = readme.find("\n## ", start + 1);
    std::string tour = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::set<std::string> folders;
    const std::regex row(R"(\n\| `([^`]+)/`)");
    for (auto it = std::sregex_iterator(tour.begin(), tour.end(), row); it != std::sregex_iterator(); ++it)
        folders.insert((*it)[1]);
    return folders;
}

} // namespace

// The file holds one extended regular expression (grep -E) on one line.
TEST(DocumentedFacts, TheFailureLinesMatchEveryFailureOfTheMessageTableAndNoOtherLine)
{
    std::string text = readFile(FAILURE_LINES_PATH);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.find('\n'), text.size() - 1) << "one line, ended by a newline";
    const std::regex pattern(text.substr(0, text.size() - 1), std::regex::extended);
    int failures = 0;
    for (const Message& message : kMessages) {
        std::string line = lineOf(message.format);
        SCOPED_TRACE(line);
        EXPECT_EQ(std::regex_search(line, pattern), isFailure(message));
        failures += isFailure(message);
    }
    EXPECT_GT(failures, 0);
}

// Every folder of the tree down to two levels has a row of its own in the
// tour, and every row names a folder that is there. Build folders, which
// CMake marks with its cache, and hidden ones (an editor's, say) need none.
TEST(DocumentedFacts, TheToursRowsAreTheFoldersOfTheTree)
{
    namespace fs = std::filesystem;
    const fs::path top = SOURCE_DIR;
    std::set<std::string> tree;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        std::string name = path.filename().string();
        if (!it->is_directory() || name[0] == '.' || fs::exists(path / "CMakeCache.txt")) {
            if (it->is_directory())
                it.disable_recursion_pending();
            continue;
        }
        if (it.depth() >= 1)
            it.disable_recursion_pending();
        tree.insert(fs::relative(path, top).string());
    }
    ASSERT_TRUE(tree.count("app") && tree.count("tests/support")) << "not the source tree: " << top;
    std::set<std::string> tour = tourFolders(readFile(top / "README.md"));
    for (const std::string& folder : tree)
        EXPECT_TRUE(tour.count(folder)) << "the tour has no row for " << folder << "/";
    for (const std::string& folder : tour)
        EXPECT_TRUE(fs::is_directory(top / folder)) << "the tour's " << folder << "/ is not in the tree";
}

// Every DJVU320_ variable that a program, test, benchmark or script reads (a
// quoted name in C or C++, a $NAME in a script) has a row of its own in one
// of the README's tables: "| `NAME" or "| `NAME=...". A new setting without
// its row fails here.
TEST(DocumentedFacts, EveryEnvironmentVariableReadHasItsRowInTheReadme)
{
    namespace fs = std::filesystem;
    const fs::path top = SOURCE_DIR;
    const std::regex quoted(R"re("(DJVU320_[A-Z0-9_]+)")re");
    const std::regex expanded(R"(\$\{?(DJVU320_[A-Z0-9_]+))");
    std::set<std::string> names;
    for (const char* folder : {"app", "document", "viewer", "display", "platform", "tools", "protocol", "assets",
                               "bench", "tests", "scripts", "cmake"}) {
        for (auto it = fs::recursive_directory_iterator(top / folder); it != fs::recursive_directory_iterator();
             ++it) {
            if (!it->is_regular_file())
                continue;
            std::string extension = it->path().extension().string();
            bool code = extension == ".cpp" || extension == ".h" || extension == ".c";
            std::string text = readFile(it->path());
            bool script = !code && text.rfind("#!", 0) == 0;
            if (!code && !script && extension != ".in")
                continue;
            const std::regex& pattern = code ? quoted : expanded;
            for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator(); ++m)
                names.insert((*m)[1]);
        }
    }
    ASSERT_TRUE(names.count("DJVU320_DECODER") && names.count("DJVU320_SCALE")) << "not the source tree: " << top;
    std::string readme = readFile(top / "README.md");
    for (const std::string& name : names) {
        const std::regex row("\\n\\| `" + name + "[`=]");
        EXPECT_TRUE(std::regex_search(readme, row)) << "the README's tables have no row for " << name;
    }
}

// The rows of "The device's memory" give the heap budget's figures, in KiB,
// share by share in its order: what was measured and what each is given.
TEST(DocumentedFacts, TheDevicesMemoryTableIsTheHeapBudget)
{
    using namespace heap_budget;
    struct Row {
        const char* share;
        long measured; // -1: none
        size_t given;
    } rows[] = {
        {"the programs' data", -1, kImagesStacksAndKernel},
        {"the reader", static_cast<long>(kReaderMeasured / kKiB), kReaderCeiling},
        {"the launcher's shell", static_cast<long>(kLauncherShellMeasured / kKiB), kLauncherShellAllowance},
        {"`popen`'s shell", static_cast<long>(kPopenShellMeasured / kKiB), kPopenShellAllowance},
        {"the renderer its decoder serves", static_cast<long>(kServedRendererMeasured / kKiB),
         kServedRendererAllowance},
        {"the process that decodes", static_cast<long>(kColourPageDecodeMeasured / kKiB), kDecodingCeiling},
        {"in all", -1, kProgramsMemory},
    };
    std::string readme = readFile(std::string(SOURCE_DIR) + "/README.md");
    size_t start = readme.find("\n### The device's memory\n");
    ASSERT_NE(start, std::string::npos) << "the README has no section on the device's memory";
    const std::string rule = "\n|---|---|---|\n";
    size_t table = readme.find(rule, start);
    ASSERT_NE(table, std::string::npos) << "the section has no table";
    table += rule.size();
    std::vector<std::string> lines = splitLines(readme.substr(table, readme.find("\n\n", table) - table));
    ASSERT_EQ(lines.size(), std::size(rows));
    for (size_t i = 0; i < lines.size(); ++i) {
        // "| share | measured | given |", each cell without its spaces
        std::vector<std::string> cells;
        for (size_t at = 1, bar; (bar = lines[i].find('|', at)) != std::string::npos; at = bar + 1) {
            std::string cell = lines[i].substr(at, bar - at);
            size_t first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        ASSERT_EQ(cells.size(), 3u) << lines[i];
        EXPECT_EQ(cells[0].rfind(rows[i].share, 0), 0u) << lines[i];
        if (rows[i].measured < 0)
            EXPECT_EQ(cells[1], "") << lines[i];
        else
            EXPECT_EQ(atol(cells[1].c_str()), rows[i].measured) << lines[i];
        EXPECT_EQ(cells[2], std::to_string(rows[i].given / kKiB)) << lines[i];
    }
}
