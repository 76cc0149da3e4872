/*
 * Checks the translation of kernel error numbers to newlib's from two sides. Chosen pairs and
 * unknown numbers go through newlibErrorNumber, while the GP2X_ERROR_NUMBERS list is expanded into
 * local tables, by redefining X, to compare its kernel column with the ARM headers and to look for
 * duplicates.
 */
#include "platform/gp2x_system/error_numbers.h"
#include "tests/gp2x_system/kernel_headers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct ErrorCase {
    const char* name;
    int kernel;
    int newlib;
};

// The first four numbers are the same on both sides; the others differ, so returning the kernel's
// number unchanged would fail from EDEADLK on.
constexpr ErrorCase kCases[] = {
    {"ENOENT", 2, 2},       {"EACCES", 13, 13},    {"EISDIR", 21, 21},    {"ERANGE", 34, 34},
    {"EDEADLK", 35, 45},    {"ENAMETOOLONG", 36, 91}, {"ENOSYS", 38, 88}, {"ENOTEMPTY", 39, 90},
    {"ELOOP", 40, 92},      {"EOVERFLOW", 75, 139}, {"ETIMEDOUT", 110, 116},
};

TEST(ErrorNumbers, KernelErrorsBecomeNewlibs)
{
    for (const ErrorCase& c : kCases)
        EXPECT_EQ(newlibErrorNumber(c.kernel), c.newlib) << c.name;
}

TEST(ErrorNumbers, TheKernelsNumbersAreThoseOfDebiansArmHeaders)
{
    // ARM's asm/errno.h is the generic one.
    std::map<std::string, long> kernel = kernelHeaderNumbers("asm-generic/errno-base.h", "");
    const std::map<std::string, long> more = kernelHeaderNumbers("asm-generic/errno.h", "");
    kernel.insert(more.begin(), more.end());
    ASSERT_GT(kernel.size(), 120u) << "no errno values in " << kernelHeaderPath("asm-generic/errno.h");
    struct Row {
        const char* name;
        int kernel;
    };
    const Row rows[] = {
#define X(name, kernel, newlib) {#name, kernel},
        GP2X_ERROR_NUMBERS
#undef X
    };
    for (const Row& row : rows) {
        const auto found = kernel.find(row.name);
        // An assertion rather than an expectation: it ends the test before the end iterator is
        // dereferenced below.
        ASSERT_NE(found, kernel.end()) << row.name;
        EXPECT_EQ(found->second, row.kernel) << row.name;
    }
}

TEST(ErrorNumbers, AnErrorNewlibLacksBecomesEio)
{
    EXPECT_EQ(newlibErrorNumber(15), 5); // ENOTBLK
    EXPECT_EQ(newlibErrorNumber(4000), 5);
}

TEST(ErrorNumbers, NoTwoKernelErrorsLookAlike)
{
    struct Pair {
        int kernel;
        int newlib;
    };
    const Pair pairs[] = {
#define X(name, kernel, newlib) {kernel, newlib},
        GP2X_ERROR_NUMBERS
#undef X
    };
    // Rows are told apart by address, not by value, so two rows with equal numbers are still
    // compared and fail.
    for (const Pair& a : pairs)
        for (const Pair& b : pairs)
            if (&a != &b) {
                EXPECT_NE(a.kernel, b.kernel);
                EXPECT_NE(a.newlib, b.newlib);
            }
}

} // namespace
