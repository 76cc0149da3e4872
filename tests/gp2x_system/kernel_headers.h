#pragma once
// Debian's headers of the ARM kernel (package linux-libc-dev-armel-cross,
// under ARM_KERNEL_HEADERS): the old ABI's call numbers and the errno
// values, which the layer's own tables are held to.

#include <map>
#include <string>

// Every "#define <prefix><NAME> <number>" of the header (a path under the
// headers' folder), the number written in decimal or hex, or as
// "(__NR_SYSCALL_BASE + n)", which gives n. Empty when the header cannot be read.
std::map<std::string, long> kernelHeaderNumbers(const std::string& header, const std::string& prefix);

// Where the headers are, for a message that names the missing one.
std::string kernelHeaderPath(const std::string& header);
