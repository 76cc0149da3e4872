/*
 * Gathers the paths of documents from folders and from a list of recent books. collectDocuments
 * makes each folder absolute, lets findDocuments append to one shared list, adds the recent paths
 * after them, and then drops repeats. The order of the result is therefore the order of finding,
 * with folders before recent books.
 */
#include "shelf/book_search.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only the name is folded, so `tail` must be in lower case. A name equal to the tail does not
// match, as nothing would be left before the ending.
bool endsWithFolded(const std::string& name, const std::string& tail)
{
    if (name.size() <= tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[name.size() - tail.size() + i]);
        if (std::tolower(c) != tail[i])
            return false;
    }
    return true;
}

bool isReadableFile(const std::string& path)
{
    struct stat status;
    // stat follows links, so a link to a readable document counts as one, unlike a link to a
    // folder below.
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(path.c_str(), R_OK) == 0;
}

// A folder itself, not a link to one.
bool isPlainFolder(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> entryNames(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return names;
    while (const dirent* entry = readdir(directory)) {
        // This also drops "." and "..", which would otherwise lead the search back into the same
        // folder or up out of it.
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    }
    closedir(directory);
    // readdir promises no order, so sorting is what makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

bool isDocumentName(const std::string& name)
{
    // A path is handed on as one line: a name with a line break in it could
    // not be.
    if (name.empty() || name[0] == '.' || name.find('\n') != std::string::npos)
        return false;
    return endsWithFolded(name, ".djvu") || endsWithFolded(name, ".djv");
}

// Works on the text alone, without asking the file system: "../x//y.djvu" against "/mnt/books"
// gives "/mnt/x/y.djvu". A ".." at the root stays at the root.
std::string absolutePath(const std::string& path, const std::string& workingFolder)
{
    const std::string whole = !path.empty() && path[0] == '/' ? path : workingFolder + "/" + path;
    std::vector<std::string> parts;
    size_t start = 0;
    // `start` may equal the size after a trailing slash; substr then gives an empty part, which is
    // skipped, and the next `start` ends the loop.
    while (start <= whole.size()) {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string part = whole.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

void findDocuments(const std::string& folder, int32_t depth, std::vector<std::string>* found)
{
    // Folders are put aside until the loop ends, so a folder's own documents come before those of
    // the folders below it.
    std::vector<std::string> folders;
    for (const std::string& name : entryNames(folder)) {
        if (found->size() >= kMaxDocuments)
            return;
        const std::string path = joined(folder, name);
        if (isDocumentName(name) && isReadableFile(path))
            found->push_back(path);
        else if (depth > 0 && isPlainFolder(path))
            folders.push_back(path);
    }
    for (const std::string& below : folders)
        findDocuments(below, depth - 1, found);
}

std::vector<std::string> readRecentList(const std::string& path)
{
    std::vector<std::string> paths;
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return paths;
    std::string line;
    // An int, so that EOF stays distinct from the byte 0xFF.
    int c;
    do {
        c = fgetc(file);
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        // The end of the file comes through here like a line break, so a last line without one
        // still counts. The name's ending is not checked.
        if (!line.empty() && line[0] == '/' && isReadableFile(line) && paths.size() < kMaxDocuments)
            paths.push_back(line);
        line.clear();
    } while (c != EOF);
    fclose(file);
    return paths;
}

std::vector<std::string> collectDocuments(const std::vector<std::string>& folders,
                                          const std::string& recentList,
                                          const std::string& workingFolder)
{
    std::vector<std::string> found;
    for (const std::string& folder : folders)
        findDocuments(absolutePath(folder, workingFolder), kSearchDepth, &found);
    if (!recentList.empty()) {
        // The paths are rewritten plainly so that "/mnt/a/../b.djvu" and "/mnt/b.djvu" are
        // recognised as the same entry below.
        for (const std::string& path : readRecentList(recentList))
            found.push_back(absolutePath(path, workingFolder));
    }
    std::vector<std::string> documents;
    std::set<std::string> seen;
    for (const std::string& path : found) {
        // insert reports true only for a path not seen before, so the first occurrence keeps its
        // place.
        if (documents.size() < kMaxDocuments && seen.insert(path).second)
            documents.push_back(path);
    }
    return documents;
}
