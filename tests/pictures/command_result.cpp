/*
 * Runs shell command lines through popen, collecting merged output and exit status, and quotes
 * single words for them.
 */
#include "command_result.h"

#include <sys/wait.h>

#include <cstdio>

CommandResult runCommand(const std::string& commandLine)
{
    CommandResult result{-1, ""};
    // The exec redirects stderr for the whole line, where a 2>&1 at its end would cover just the
    // last command of a list.
    std::FILE* pipe = popen(("exec 2>&1; " + commandLine).c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

std::string quoteForShell(const std::string& text)
{
    std::string quoted = "'";
    // A quote closes the word, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
