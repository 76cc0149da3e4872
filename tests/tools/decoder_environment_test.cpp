// The variables that tune the resident decoder: the README's table is their
// account. The rows of tools/decoder_settings.h are held to it word for word,
// and every variable it names to what DecoderSettings::fromEnvironment makes
// of it, defaults included.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/decoder_settings.h"

namespace {

struct Row {
    std::string variable; // DJVU320_DECODER_IDLE
    std::string value;    // s, as in DJVU320_DECODER_IDLE=s
    std::string effect;   // its text, spaces run together
};

std::string oneSpaced(const std::string& text)
{
    std::string out = std::regex_replace(text, std::regex("\\s+"), " ");
    size_t first = out.find_first_not_of(' ');
    size_t last = out.find_last_not_of(' ');
    return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

// "| `DJVU320_DECODER_IDLE=s` | end after ... |" in the table after "The
// environment tunes it".
std::vector<Row> readmeRows()
{
    std::string readme = readFile(README_PATH);
    size_t at = readme.find("The environment tunes it");
    EXPECT_NE(at, std::string::npos);
    std::istringstream lines(readme.substr(at));
    std::vector<Row> rows;
    const std::regex row(R"(^\| `(DJVU320_[A-Z_]+)=([^`]*)` \| (.*) \|$)");
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, row)) {
            rows.push_back({match[1], match[2], oneSpaced(match[3])});
            inTable = true;
        } else if (inTable && line.rfind("|", 0) != 0) {
            break;
        }
    }
    return rows;
}

// "//   DJVU320_DECODER_IDLE=s     end after ..." and the comment lines that
// carry its text on, indented past the variable.
std::vector<Row> headerRows()
{
    std::istringstream lines(readFile(DECODER_SETTINGS_HEADER));
    std::vector<Row> rows;
    const std::regex row(R"(^//   (DJVU320_[A-Z_]+)=(\S*) +(.*)$)");
    const std::regex more(R"(^//      +(\S.*)$)");
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (std::regex_match(line, match, row))
            rows.push_back({match[1], match[2], match[3]});
        else if (!rows.empty() && std::regex_match(line, match, more))
            rows.back().effect += " " + match[1].str();
        else if (!rows.empty())
            break;
    }
    for (Row& r : rows)
        r.effect = oneSpaced(r.effect);
    return rows;
}

// What the test sets for a row's placeholder.
std::optional<std::string> sampleValue(const std::string& value)
{
    static const std::map<std::string, std::string> samples = {
        {"off", "off"}, {"1", "1"}, {"s", "7"}, {"n", "7"}, {"path", "/nonexistent-djvu320/folder"},
        {"file", "/nonexistent-djvu320/trace"}};
    auto found = samples.find(value);
    if (found == samples.end())
        return std::nullopt;
    return found->second;
}

// The fields of the settings that tell one from another, by name.
std::map<std::string, std::string> fieldsOf(const DecoderSettings& s)
{
    return {{"enabled", std::to_string(s.enabled)},
            {"folder", s.folder},
            {"idleSeconds", std::to_string(s.idleSeconds)},
            {"aheadMilliseconds", std::to_string(s.aheadMilliseconds)},
            {"answerMilliseconds", std::to_string(s.answerMilliseconds)},
            {"stallMilliseconds", std::to_string(s.stallMilliseconds)},
            {"tracePath", s.tracePath},
            {"marks", std::to_string(s.marks)}};
}

// Every documented variable unset for the test's time, then put back.
class DecoderEnvironment : public testing::Test {
protected:
    void SetUp() override
    {
        for (const Row& row : readmeRows()) {
            const char* value = getenv(row.variable.c_str());
            if (value != nullptr)
                saved_[row.variable] = value;
            unsetenv(row.variable.c_str());
        }
    }
    void TearDown() override
    {
        for (const auto& [variable, value] : saved_)
            setenv(variable.c_str(), value.c_str(), 1);
    }

private:
    std::map<std::string, std::string> saved_;
};

} // namespace

TEST_F(DecoderEnvironment, TheHeadersRowsAreTheReadmesTable)
{
    std::vector<Row> readme = readmeRows();
    std::vector<Row> header = headerRows();
    ASSERT_GE(readme.size(), 8u);
    ASSERT_EQ(header.size(), readme.size());
    for (size_t i = 0; i < readme.size(); ++i) {
        SCOPED_TRACE(readme[i].variable);
        EXPECT_EQ(header[i].variable, readme[i].variable);
        EXPECT_EQ(header[i].value, readme[i].value);
        EXPECT_EQ(header[i].effect, readme[i].effect);
    }
}

// Each variable set as its row shows it changes exactly one field, and a
// row's "(default n)" is that field's value without it.
TEST_F(DecoderEnvironment, EveryVariableOfTheTableTunesItsOwnSettingFromItsDefault)
{
    const std::map<std::string, std::string> defaults = fieldsOf(DecoderSettings::fromEnvironment());
    const std::regex defaultValue(R"(\(default (\d+)[;)])");
    std::map<std::string, std::string> fieldOfVariable;
    for (const Row& row : readmeRows()) {
        SCOPED_TRACE(row.variable + "=" + row.value);
        std::optional<std::string> sample = sampleValue(row.value);
        ASSERT_TRUE(sample) << "no value to try for " << row.value;
        setenv(row.variable.c_str(), sample->c_str(), 1);
        const std::map<std::string, std::string> tuned = fieldsOf(DecoderSettings::fromEnvironment());
        unsetenv(row.variable.c_str());

        std::vector<std::string> changed;
        for (const auto& [field, value] : tuned)
            if (defaults.at(field) != value)
                changed.push_back(field);
        ASSERT_EQ(changed.size(), 1u) << "fields changed: " << changed.size();
        EXPECT_TRUE(fieldOfVariable.emplace(changed[0], row.variable).second)
            << changed[0] << " is tuned by " << fieldOfVariable[changed[0]] << " as well";
        if (row.value == "path" || row.value == "file" || row.value == "s" || row.value == "n") {
            EXPECT_EQ(tuned.at(changed[0]), *sample);
        }

        std::smatch match;
        if (std::regex_search(row.effect, match, defaultValue)) {
            EXPECT_EQ(defaults.at(changed[0]), match[1].str());
        }
    }
    EXPECT_EQ(fieldOfVariable.size(), defaults.size()) << "a setting that no row of the table tunes";
}
