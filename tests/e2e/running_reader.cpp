/*
 * Starts a reader on a document and reads back the files it leaves. Nothing is cached: each query
 * reads its file afresh, so two calls in a row may differ while the reader runs. Renders are
 * recognised by the app's own message format, and the functions at the end check and build the
 * text of a position file.
 */
#include "tests/e2e/running_reader.h"

#include <cctype>
#include <string_view>

#include "app/messages.h"
#include "tests/support/test_support.h"

namespace {
// The log line of a renderer run, without its command: "Piping: %s".
std::string_view renderPrefix()
{
    // For "Piping: %s" this keeps "Piping: " with its blank, so that cutting it off a log line
    // leaves the bare command.
    std::string_view format = messageFormat(kPiping);
    return format.substr(0, format.find("%s"));
}
} // namespace

RunningReader::RunningReader(const std::string& workingDirectory, const std::string& document,
                             const std::string& outputName)
    : directory(workingDirectory), document(document),
      outputPath(workingDirectory + "/" + outputName)
{
}

bool RunningReader::start(const std::string& program,
                          const std::map<std::string, std::string>& environment)
{
    return process.start({program, document}, directory, environment, outputPath);
}

std::vector<std::string> RunningReader::log() const
{
    return splitLines(readFile(directory + "/log.txt"));
}

std::string RunningReader::output() const
{
    return readFile(outputPath);
}

int RunningReader::renderCount() const
{
    int count = 0;
    // rfind from position 0 can match only at the start of the line.
    for (const std::string& line : log())
        count += line.rfind(renderPrefix(), 0) == 0 ? 1 : 0;
    return count;
}

std::string RunningReader::lastRenderCommand() const
{
    // Later matches overwrite earlier ones; with no render logged the result is empty.
    std::string last;
    for (const std::string& line : log()) {
        if (line.rfind(renderPrefix(), 0) == 0)
            last = line.substr(renderPrefix().size());
    }
    return last;
}

std::string RunningReader::savedPosition() const
{
    return readFile(document + ".save");
}

bool RunningReader::idle()
{
    // Checked first, so that a reader that has ended does not count as idle.
    return process.running() && childrenOf(process.pid).empty();
}

bool isPositionFile(const std::string& content)
{
    std::vector<std::string> lines = splitLines(content);
    // The final newline is required, so a last number cut short is not taken for a whole one.
    if (lines.size() != 4 || content.empty() || content.back() != '\n')
        return false;
    for (const std::string& line : lines) {
        // Digits start after an optional minus sign; an empty line or a lone "-" has none and is
        // refused.
        size_t start = !line.empty() && line[0] == '-' ? 1 : 0;
        if (line.size() == start)
            return false;
        for (size_t i = start; i < line.size(); ++i) {
            if (!isdigit(static_cast<unsigned char>(line[i])))
                return false;
        }
        // No leading zeros: "0" passes, "07" does not.
        if (line[start] == '0' && line.size() > start + 1)
            return false;
    }
    return true;
}

std::string positionText(int page, int subsample, int x, int y)
{
    // For (12, 2, 160, 0) the text is "12\n2\n160\n0\n"; settle compares it with the saved file as
    // a whole.
    return std::to_string(page) + "\n" + std::to_string(subsample) + "\n" + std::to_string(x) +
           "\n" + std::to_string(y) + "\n";
}

std::string oneLine(std::string text)
{
    for (char& c : text)
        c = c == '\n' ? ' ' : c;
    return text;
}
