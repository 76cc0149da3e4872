/*
 * Reads numeric definitions out of the ARM kernel headers, line by line, into a map from name to
 * number.
 */
#include "tests/gp2x_system/kernel_headers.h"

#include <fstream>
#include <regex>

std::string kernelHeaderPath(const std::string& header)
{
    return std::string(ARM_KERNEL_HEADERS) + "/" + header;
}

std::map<std::string, long> kernelHeaderNumbers(const std::string& header, const std::string& prefix)
{
    std::map<std::string, long> numbers;
    std::ifstream file(kernelHeaderPath(header));
    // The whole line must match, so a name defined as another name is skipped. The prefix is
    // matched but left out of the key.
    const std::regex definition("#define\\s+" + prefix + "(\\w+)\\s+(?:\\(__NR_SYSCALL_BASE\\s*\\+\\s*)?(0x[0-9a-fA-F]+|\\d+)\\)?\\s*(?:/\\*.*)?");
    std::string line;
    std::smatch match;
    while (std::getline(file, line))
        if (std::regex_match(line, match, definition))
            numbers[match[1]] = std::stol(match[2], nullptr, 0);
    return numbers;
}
