/*
 * Pins down the exact text two message helpers return, including for empty and null input.
 */
#include <gtest/gtest.h>

#include "tools/message_text.h"

namespace {

TEST(MessageText, SingleLineHidesControlCharacters)
{
    EXPECT_EQ(singleLine("plain 'text' $x `y` \xc3\xa9"), "plain 'text' $x `y` \xc3\xa9");
    // One question mark per control byte, so the adjacent \r\t gives two.
    EXPECT_EQ(singleLine("new\nline\r\ttab\x7f"), "new?line??tab?");
}

TEST(MessageText, LibraryReasonKeepsTheMessageName)
{
    // Blanks and a \003 before the name go; without a name the first line is the reason.
    const std::pair<const char*, const char*> cases[] = {
        {"** Unrecognized DjVu Message:\n\t** Message name:  EOF", "EOF"},
        {"** Unrecognized DjVu Message:\n\t** Message name:  \003ByteStream.open_fail\n\t   Parameter: x",
         "ByteStream.open_fail"},
        {"Unexpected End Of File.", "Unexpected End Of File."},
        {"first line\nsecond line", "first line"},
        {"", ""},
    };
    for (const auto& [message, reason] : cases)
        EXPECT_EQ(libraryReason(message), reason);
    EXPECT_EQ(libraryReason(nullptr), "");
}

} // namespace
