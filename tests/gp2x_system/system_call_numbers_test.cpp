/*
 * Checks the tables GP2X_SYSTEM_CALLS and GP2X_SOCKET_CALLS against a list of the gaps in Linux
 * 2.4's ARM table and against kernel headers. Both macros are expanded into arrays that the tests
 * loop over, so a new entry is covered without a change here. The ranges in the binary check
 * script are compared with the same list of gaps, number by number, so the script and the list
 * have to change together.
 */
#include "platform/gp2x_system/system_call_numbers.h"
#include "tests/gp2x_system/kernel_headers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

struct Call {
    const char* name;
    int number;
};

// #name keeps the entry's exact spelling, which later serves as the key into the header's numbers.
// X is undefined afterwards so that the socket table can define it anew.
constexpr Call kCalls[] = {
#define X(name, number) {#name, number},
    GP2X_SYSTEM_CALLS
#undef X
};

// The numbers Linux 2.4's ARM table (arch/arm/kernel/calls.S) leaves to
// sys_ni_syscall: calls it dropped or never had (old stat records, xattr,
// futex, exit_group, epoll, set_tid_address...). 238 (tkill) is its last.
constexpr int kLastImplemented = 238;
constexpr int kNotImplemented[] = {0,   7,   17,  18,  28,  31,  32,  35,  44,  48,  53,  56,
                                   58,  59,  68,  69,  84,  98,  101, 109, 110, 112, 123, 137,
                                   166, 188, 189, 222, 223, 226, 227, 228, 229, 230, 231, 232,
                                   233, 234, 235, 236, 237};

bool implementedByLinux24(int number)
{
    for (int gap : kNotImplemented)
        if (number == gap)
            return false;
    // The upper bound spares the list everything after the last call: 237 is refused as a gap, 238
    // passes, 239 is over the bound.
    return number > 0 && number <= kLastImplemented;
}

// The numbers the binary check (scripts/gp2x-binary-check) lets a device
// program call: its IMPLEMENTED ranges, "lo-hi" or one number each.
std::set<int> numbersTheBinaryCheckAllows()
{
    std::ifstream script(GP2X_BINARY_CHECK);
    std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    std::set<int> numbers;
    // The ranges are found by the literal text around them, so rewording that loop in the script
    // leaves the set empty, as does a script that cannot be opened. The test that uses the set
    // asserts that it is not empty.
    const size_t start = text.find("for r in (\"");
    const size_t end = text.find(").split()", start);
    if (start == std::string::npos || end == std::string::npos)
        return numbers;
    // The piece still begins with the loop's own words, which hold no digits and so match nothing
    // below.
    std::string ranges = text.substr(start, end - start);
    std::regex range("(\\d+)(?:-(\\d+))?");
    for (std::sregex_iterator it(ranges.begin(), ranges.end(), range), last; it != last; ++it) {
        const int low = std::stoi((*it)[1]);
        // The second group is matched for a range alone: "8-16" gives 8 to 16, while "19" gives
        // low and high 19.
        const int high = (*it)[2].matched ? std::stoi((*it)[2]) : low;
        for (int n = low; n <= high; ++n)
            numbers.insert(n);
    }
    return numbers;
}

TEST(SystemCallNumbers, EveryCallIsImplementedByLinux24)
{
    for (const Call& call : kCalls)
        EXPECT_TRUE(implementedByLinux24(call.number)) << call.name << " = " << call.number;
}

TEST(SystemCallNumbers, TheBinaryCheckAllowsExactlyLinux24sCalls)
{
    const std::set<int> allowed = numbersTheBinaryCheckAllows();
    ASSERT_FALSE(allowed.empty()) << "no IMPLEMENTED ranges in " << GP2X_BINARY_CHECK;
    // Runs well past 238, so a range in the script that reaches too far is noticed, up to 399.
    for (int number = 0; number < 400; ++number)
        EXPECT_EQ(allowed.count(number) == 1, implementedByLinux24(number)) << number;
}

// The header's name where a later kernel renamed a call (2.6 named the
// 64-bit-offset pwrite pwrite64, at the same number).
std::string headerName(const std::string& name)
{
    return name == "pwrite" ? "pwrite64" : name;
}

TEST(SystemCallNumbers, EveryCallHasTheOldAbisNumberInDebiansHeader)
{
    // The map's keys lack the prefix __NR_, which is why bare names are looked up below.
    const std::map<std::string, long> oldAbi = kernelHeaderNumbers("asm/unistd-oabi.h", "__NR_");
    ASSERT_GT(oldAbi.size(), 300u) << "no call numbers in " << kernelHeaderPath("asm/unistd-oabi.h");
    for (const Call& call : kCalls) {
        const auto found = oldAbi.find(headerName(call.name));
        // Ends the test at the first missing name, because the next line reads through the
        // iterator.
        ASSERT_NE(found, oldAbi.end()) << call.name << " is not in " << kernelHeaderPath("asm/unistd-oabi.h");
        EXPECT_EQ(found->second, call.number) << call.name;
    }
    // The table's numbers are offsets from this base: read, number 3, is called as 0x900000 + 3 =
    // 0x900003 under the old ABI. The base therefore needs a check of its own.
    const std::map<std::string, long> base = kernelHeaderNumbers("asm/unistd.h", "__NR_");
    ASSERT_EQ(base.count("OABI_SYSCALL_BASE"), 1u) << kernelHeaderPath("asm/unistd.h");
    EXPECT_EQ(base.at("OABI_SYSCALL_BASE"), GP2X_OLD_ABI_BASE);
}

TEST(SystemCallNumbers, NoTwoCallsShareANumber)
{
    for (const Call& a : kCalls) {
        for (const Call& b : kCalls) {
            // Compares addresses rather than contents, so an entry is skipped against itself but
            // the same call listed twice is still reported.
            if (&a != &b) {
                EXPECT_NE(a.number, b.number) << a.name << " and " << b.name;
            }
        }
    }
}

TEST(SystemCallNumbers, KnownNumbersOfTheOldAbi)
{
    // Literal values, so these checks hold without reading any header or script.
    EXPECT_EQ(GP2X_SYS_exit, 1);
    EXPECT_EQ(GP2X_SYS_read, 3);
    EXPECT_EQ(GP2X_SYS_open, 5);
    EXPECT_EQ(GP2X_SYS_brk, 45);
    EXPECT_EQ(GP2X_SYS_sigreturn, 119);
    EXPECT_EQ(GP2X_SYS_mmap2, 192);
    EXPECT_EQ(GP2X_SYS_fstat64, 197);
    EXPECT_EQ(GP2X_SYS_getdents64, 217);
    EXPECT_EQ(GP2X_OLD_ABI_BASE, 0x900000);
}

constexpr Call kSocketCalls[] = {
#define X(name, number) {#name, number},
    GP2X_SOCKET_CALLS
#undef X
};

TEST(SystemCallNumbers, SocketOperationsAreSocketcallsOwnNumbers)
{
    // One system call carries all socket operations; the numbers below are its first argument, not
    // system calls themselves.
    EXPECT_EQ(GP2X_SYS_socketcall, 102);
    // include/linux/net.h in Linux 2.4: SYS_SOCKET 1 to SYS_RECVMSG 17.
    for (const Call& a : kSocketCalls) {
        EXPECT_GE(a.number, 1) << a.name;
        EXPECT_LE(a.number, 17) << a.name;
        for (const Call& b : kSocketCalls) {
            if (&a != &b) {
                EXPECT_NE(a.number, b.number) << a.name << " and " << b.name;
            }
        }
    }
    EXPECT_EQ(GP2X_SOCKET_socket, 1);
    EXPECT_EQ(GP2X_SOCKET_accept, 5);
    EXPECT_EQ(GP2X_SOCKET_socketpair, 8);
    EXPECT_EQ(GP2X_SOCKET_recv, 10);
    EXPECT_EQ(GP2X_SOCKET_getsockopt, 15);
}

TEST(SystemCallNumbers, SocketOperationsHaveTheNumbersOfDebiansHeader)
{
    // SYS_SOCKET, SYS_BIND...: the operation's name in capitals.
    const std::map<std::string, long> operations = kernelHeaderNumbers("linux/net.h", "SYS_");
    // A lower bound, since later kernels added operations after the seventeenth.
    ASSERT_GE(operations.size(), 17u) << "no socketcall operations in " << kernelHeaderPath("linux/net.h");
    for (const Call& call : kSocketCalls) {
        std::string name = call.name;
        // Works on a copy, so the table keeps its lower case: "socketpair" is looked up as
        // "SOCKETPAIR". The cast is needed because toupper is undefined for negative char values.
        for (char& c : name)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        const auto found = operations.find(name);
        ASSERT_NE(found, operations.end()) << call.name;
        EXPECT_EQ(found->second, call.number) << call.name;
    }
}

} // namespace
