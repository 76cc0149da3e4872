/*
 * Proves the quoting of paths by handing the quoted words to a real shell and comparing what comes
 * back byte for byte.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "protocol/shell_word.h"

namespace {

// What /bin/sh makes of the quoted word: printf prints it back unchanged.
std::string throughShell(const std::string& word)
{
    std::string command = "printf '%s' " + word;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    size_t n;
    // A pipe may deliver its data in pieces, so reading goes on until nothing is left.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

} // namespace

TEST(ShellWord, TheShellPassesEveryPathOnLiterally)
{
    const std::string paths[] = {
        "plain.djvu",
        "with blanks  and\ttabs.djvu",
        "it's \"quoted\".djvu",
        "'''",
        "$HOME $(echo no) `echo no` ${x:-y}.djvu",
        "back\\slash\\n.djvu",
        "new\nline.djvu",
        "-leading-dash.djvu",
        "glob*?[a].djvu; rm -rf nothing &",
        "\xff\xfe not utf-8 \xc3(.djvu",
        "",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string word = quoteForShell(path.c_str());
        // Even the empty path must yield a quoted word, since a bare empty string would vanish
        // from the command line.
        EXPECT_EQ(word.front(), '\'');
        EXPECT_EQ(throughShell(word), path);
    }
}

TEST(ShellWord, QuotesEachQuoteMarkInPlace)
{
    // A quote mark cannot be escaped inside single quotes, so the word is closed, an escaped mark
    // added and the word reopened.
    EXPECT_EQ(quoteForShell("a'b"), "'a'\\''b'");
}
