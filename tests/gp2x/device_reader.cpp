/*
 * Runs the reader as a child process and observes it through the files it leaves and through
 * /proc. The accessors read their file anew on each call, so they show the state of that moment
 * and also work after the reader has ended. The renderer's runs are recognised by their line in
 * the log.
 */
#include "tests/gp2x/device_reader.h"

#include <sstream>
#include <string_view>
#include <unistd.h>

#include "app/messages.h"
#include "tests/support/test_support.h"

namespace {
// The log line of a renderer run, without its command: "Piping: %s".
std::string_view renderPrefix()
{
    // Taking the prefix from the reader's own message format keeps the log search in step when its
    // wording changes.
    std::string_view format = messageFormat(kPiping);
    return format.substr(0, format.find("%s"));
}
} // namespace

DeviceReader::DeviceReader(const std::string& stage, const std::string& workingDirectory,
                           const std::string& devices, const std::string& document)
    : stage(stage), directory(workingDirectory), devices(devices), document(document)
{
}

bool DeviceReader::start()
{
    // The working directory is also where log() looks for log.txt.
    return process.start({stage + "/djvu320", document}, directory,
                         {{"DJVU320_DEVICE_DIR", devices},
                          {"DJVU320_MENU_RECORD", directory + "/menu-record.txt"}},
                         directory + "/reader-output.txt");
}

std::vector<std::string> DeviceReader::log() const
{
    return splitLines(readFile(directory + "/log.txt"));
}

std::string DeviceReader::output() const
{
    return readFile(directory + "/reader-output.txt");
}

int DeviceReader::renderCount() const
{
    int count = 0;
    for (const std::string& line : log())
        count += line.rfind(renderPrefix(), 0) == 0 ? 1 : 0;
    return count;
}

std::string DeviceReader::lastRenderCommand() const
{
    // Stays empty when no renderer run has been logged.
    std::string last;
    for (const std::string& line : log()) {
        if (line.rfind(renderPrefix(), 0) == 0)
            last = line.substr(renderPrefix().size());
    }
    return last;
}

std::string DeviceReader::savedPosition() const
{
    return readFile(document + ".save");
}

std::string DeviceReader::menuRecord() const
{
    return readFile(directory + "/menu-record.txt");
}

bool DeviceReader::idle()
{
    return process.running() && childrenOf(process.pid).empty();
}

double DeviceReader::processorSeconds() const
{
    const std::string text = readProcessFile("/proc/" + std::to_string(process.pid) + "/stat");
    // The process name stands in parentheses and may itself hold spaces or a ")", so the fields
    // are counted from the last one.
    size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string::npos)
        return -1;
    // After the name: state, then fields 4 to 13, then utime and stime.
    std::istringstream fields(text.substr(nameEnd + 1));
    std::string field;
    // Skips eleven fields, 3 to 13, so that the next two read are 14 and 15, the user and system
    // times.
    for (int i = 3; i <= 13; ++i)
        fields >> field;
    long user = 0, system = 0;
    fields >> user >> system;
    // The times are in clock ticks: at 100 ticks a second, 250 of them are 2.5 seconds.
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
