// realpath() for the device: Linux 2.4 resolves no path for a program, so
// it is walked one name at a time, following links with readlink().

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// As many links as Linux follows in one path.
constexpr int kMaxLinks = 40;

// The first name of `rest` taken off it.
std::string takeName(std::string& rest)
{
    // Leading slashes are skipped, so a run of them counts as one. "//usr/lib" yields "usr" and
    // leaves "/lib".
    size_t start = rest.find_first_not_of('/');
    // With only slashes left, the rest is emptied, which lets the loop in resolve() end.
    if (start == std::string::npos) {
        rest.clear();
        return std::string();
    }
    size_t end = rest.find('/', start);
    std::string name = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    rest = end == std::string::npos ? std::string() : rest.substr(end);
    return name;
}

// Throughout the walk, result is the resolved absolute path so far, free of links and without a
// trailing slash; the root is the empty string. On failure errno is set and result is unfinished.
bool resolve(const char* path, std::string& result)
{
    if (path == nullptr) {
        errno = EINVAL;
        return false;
    }
    if (path[0] == '\0') {
        errno = ENOENT;
        return false;
    }
    if (path[0] != '/') {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here) == nullptr)
            return false;
        result = here;
        // Kept as "/", the root would give candidates such as "//usr".
        if (result == "/")
            result.clear();
    }
    std::string rest = path;
    int links = 0;
    while (!rest.empty()) {
        std::string name = takeName(rest);
        if (name.empty() || name == ".")
            continue;
        // Cutting off the last name is enough, since result holds no links: "/usr/lib" becomes
        // "/usr". At the root it stays at the root.
        if (name == "..") {
            size_t slash = result.rfind('/');
            result.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        std::string candidate = result + "/" + name;
        struct stat status;
        // Each name must exist, the last one included.
        if (lstat(candidate.c_str(), &status) != 0)
            return false;
        if (S_ISLNK(status.st_mode)) {
            // Counted over the whole path, so links that form a circle end with ELOOP at the 41st.
            if (++links > kMaxLinks) {
                errno = ELOOP;
                return false;
            }
            char target[PATH_MAX];
            // One byte is held back for the zero that readlink() does not write.
            ssize_t length = readlink(candidate.c_str(), target, sizeof target - 1);
            if (length < 0)
                return false;
            target[length] = '\0';
            // A relative target goes on from the link's own directory, which result still names.
            if (target[0] == '/')
                result.clear();
            // The target's names come before those still waiting, and may hold links themselves.
            rest = std::string(target) + "/" + rest;
            continue;
        }
        // The slash added after a link's target is no further name, so slashes alone do not demand
        // a directory.
        if (!rest.empty() && rest.find_first_not_of('/') != std::string::npos && !S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        result = candidate;
    }
    if (result.empty())
        result = "/";
    // The path and its final zero must fit a caller's buffer of PATH_MAX bytes.
    if (result.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

} // namespace

extern "C" char* realpath(const char* __restrict path, char* __restrict resolved)
{
    std::string result;
    if (!resolve(path, result))
        return nullptr;
    // The caller owns the allocated string and releases it with free().
    if (resolved == nullptr) {
        resolved = static_cast<char*>(malloc(result.size() + 1));
        if (resolved == nullptr) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    memcpy(resolved, result.c_str(), result.size() + 1);
    return resolved;
}
