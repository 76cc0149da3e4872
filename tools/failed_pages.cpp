#include "tools/failed_pages.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "protocol/document_identity.h"
#include "tools/message_text.h"

namespace {

// Far more than kMaxPages lines ever take.
constexpr size_t kMaxFileBytes = 16384;

bool documentKeyOf(const std::string& documentPath, std::string& key)
{
    struct stat status;
    if (stat(documentPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    // Without the path: the decoder names the document by its absolute
    // path, the renderer as the reader does, and the mark lies beside it.
    key = documentKey(status, std::string());
    return true;
}

// Whether `descriptor` is a plain file of this user's own.
bool ownFile(int descriptor)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid();
}

bool readMark(const std::string& path, std::string& text)
{
    text.clear();
    int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (file < 0)
        return false;
    bool good = ownFile(file);
    char bytes[4096];
    while (good && text.size() < kMaxFileBytes) {
        ssize_t got = read(file, bytes, sizeof bytes);
        if (got <= 0)
            break;
        text.append(bytes, static_cast<size_t>(got));
    }
    close(file);
    return good;
}

// Each line of `text` after the first (the key), by number and reason.
template <typename Visit>
void eachPage(const std::string& text, Visit visit)
{
    size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        size_t start = at + 1;
        at = text.find('\n', start);
        if (at == std::string::npos)
            break; // an unfinished line: a write cut short
        std::string line = text.substr(start, at - start);
        size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        char* end = nullptr;
        long number = strtol(line.c_str(), &end, 10);
        if (end != line.c_str() + tab || number < 1)
            continue;
        visit(static_cast<int>(number), line.substr(tab + 1));
    }
}

} // namespace

std::string FailedPages::coarserReason(const CoarserCut& cut)
{
    std::string reason = "coarser " + std::to_string(cut.keep) + "/" + std::to_string(cut.chunks);
    if (cut.cutsSlices())
        reason += " " + std::to_string(cut.slices) + "/" + std::to_string(cut.firstSlices);
    return reason;
}

bool FailedPages::isCoarser(const std::string& reason, CoarserCut& cut)
{
    char rest = 0;
    int kept = 0, chunks = 0, slices = 0, firstSlices = 0;
    int read = sscanf(reason.c_str(), "coarser %d/%d %d/%d%c", &kept, &chunks, &slices, &firstSlices, &rest);
    // Chunks alone, as noted before slices were ever cut.
    bool chunksAlone = read == 2 && sscanf(reason.c_str(), "coarser %d/%d%c", &kept, &chunks, &rest) == 2 &&
                       kept >= 1 && chunks > kept;
    bool slicesCut = read == 4 && kept == 1 && chunks >= 1 && slices >= 1 && firstSlices > slices;
    if (!chunksAlone && !slicesCut)
        return false;
    cut = CoarserCut{};
    cut.keep = kept;
    cut.chunks = chunks;
    if (slicesCut) {
        cut.slices = slices;
        cut.firstSlices = firstSlices;
    }
    return true;
}

std::string FailedPages::markPath(const std::string& documentPath)
{
    return documentPath + ".failed";
}

bool FailedPages::findIn(const std::string& text, const std::string& key, int page, std::string& reason)
{
    if (text.compare(0, key.size() + 1, key + "\n") != 0)
        return false;
    bool found = false;
    eachPage(text, [&](int number, const std::string& why) {
        if (number == page && !found) {
            reason = why;
            found = true;
        }
    });
    return found;
}

std::string FailedPages::withPage(const std::string& text, const std::string& key, int page,
                                  const std::string& reason)
{
    std::string kept = key + "\n";
    int pages = 0;
    bool noted = false;
    if (text.compare(0, key.size() + 1, key + "\n") == 0) {
        eachPage(text, [&](int number, const std::string& why) {
            if (number == page) {
                if (noted)
                    return;
                noted = true;
                kept += std::to_string(number) + "\t" + singleLine(reason) + "\n";
            } else {
                kept += std::to_string(number) + "\t" + why + "\n";
            }
            ++pages;
        });
    }
    if (!noted && pages < kMaxPages)
        kept += std::to_string(page) + "\t" + singleLine(reason) + "\n";
    return kept;
}

bool FailedPages::find(const std::string& documentPath, int page, std::string& reason)
{
    std::string text;
    std::string key;
    // The mark first: for almost every document there is none, and then
    // the document's identity is not needed.
    return readMark(markPath(documentPath), text) && !text.empty() && documentKeyOf(documentPath, key) &&
           findIn(text, key, page, reason);
}

void FailedPages::note(const std::string& documentPath, int page, const std::string& reason)
{
    std::string key;
    if (!documentKeyOf(documentPath, key))
        return;
    std::string path = markPath(documentPath);
    std::string text;
    readMark(path, text);
    std::string updated = withPage(text, key, page, reason);
    if (updated == text)
        return;
    // Cut short (a full card, a switch-off), a line is left unfinished and
    // does not count, nor does a key cut short.
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0600);
    if (file < 0)
        return;
    if (ownFile(file) && ftruncate(file, 0) == 0 && write(file, updated.data(), updated.size()) < 0) {
    }
    close(file);
}
