// The structure tool the viewer runs once per document:
//
//     .tools/djvudump <path>
//
// writes the document's directory line and one page-information line per
// page, in page order (see dump_lines.h), for a bundled document, a single
// page and an indirect one alike. The only argument is the path, whatever
// it begins with. A file that is missing, unreadable or not DjVu: nothing on
// standard output, one line on standard error, exit 1.
//
// The library opens the document and says which component is which page;
// each page's size then comes straight from the INFO chunk at the head of
// its component, since asking the library for it builds a whole page object
// per page, several times the cost of the rest of the dump. Whatever that
// quick reading does not recognise is left to the library. A page of an
// indirect document whose file is missing is listed all the same, with the
// size of a page beside it (fillMissingPages): the document opens, and that
// page is delivered white.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tools/document_directory.h"
#include "tools/dump_lines.h"
#include "tools/info_chunk.h"
#include "tools/library_session.h"
#include "tools/mapped_file.h"
#include "tools/message_text.h"

namespace {

[[noreturn]] void die(const std::string& complaint)
{
    fprintf(stderr, "djvudump: %s\n", singleLine(complaint).c_str());
    endTool(1);
}

// The page component of each page, found through the library's file list:
// a slice of the document itself, or a file beside an indirect index.
struct PageComponents {
    const LibrarySession& session;
    DocumentDirectory directory;
    bool directoryRead = false;
    std::vector<int> fileOfPage;

    explicit PageComponents(LibrarySession& session, int pageCount) : session(session), fileOfPage(pageCount, -1)
    {
        directoryRead = readDocumentDirectory(session.file.data, session.file.size, directory);
        int fileCount = ddjvu_document_get_filenum(session.document);
        for (int fileNumber = 0; fileNumber < fileCount; ++fileNumber) {
            ddjvu_fileinfo_t info;
            if (ddjvu_document_get_fileinfo(session.document, fileNumber, &info) != DDJVU_JOB_OK)
                continue;
            if (info.type == 'P' && info.pageno >= 0 && info.pageno < pageCount)
                fileOfPage[info.pageno] = fileNumber;
        }
    }

    // Whether page `index` is a component of an indirect document whose
    // file is not there: the library cannot say its size either.
    bool componentMissing(int index) const
    {
        int fileNumber = fileOfPage[index];
        if (ddjvu_document_get_type(session.document) != DDJVU_DOCTYPE_INDIRECT || fileNumber < 0)
            return false;
        ddjvu_fileinfo_t fileInfo;
        if (ddjvu_document_get_fileinfo(session.document, fileNumber, &fileInfo) != DDJVU_JOB_OK ||
            fileInfo.name == nullptr)
            return false;
        struct stat status;
        return stat((session.folder + fileInfo.name).c_str(), &status) != 0;
    }

    // Reads page `index`'s INFO chunk; false when the library should say.
    bool readInfo(int index, InfoChunk& info)
    {
        ddjvu_document_type_t type = ddjvu_document_get_type(session.document);
        if (type == DDJVU_DOCTYPE_SINGLEPAGE)
            return readInfoChunk(session.file.data, session.file.size, info);
        int fileNumber = fileOfPage[index];
        if (fileNumber < 0 || !directoryRead || directory.fileCount != ddjvu_document_get_filenum(session.document))
            return false;
        if (type == DDJVU_DOCTYPE_BUNDLED && directory.bundled) {
            size_t offset = directory.offsets[fileNumber];
            return readInfoChunk(session.file.data + offset, session.file.size - offset, info);
        }
        if (type == DDJVU_DOCTYPE_INDIRECT && !directory.bundled) {
            ddjvu_fileinfo_t fileInfo;
            if (ddjvu_document_get_fileinfo(session.document, fileNumber, &fileInfo) != DDJVU_JOB_OK ||
                fileInfo.name == nullptr)
                return false;
            MappedFile component;
            std::string ignored;
            return component.open(session.folder + fileInfo.name, ignored) &&
                   readInfoChunk(component.data, component.size, info);
        }
        return false;
    }
};

// The library's own answer, for pages the quick reading left alone. It
// states the size after rotation and neither gamma, which then is the
// decoder's default, nor the chunk's size, shown as 0.
bool askLibrary(LibrarySession& session, int index, InfoChunk& info)
{
    ddjvu_pageinfo_t pageInfo;
    if (!session.pageInfo(index, pageInfo))
        return false;
    info = InfoChunk();
    info.rotation = pageInfo.rotation & 3;
    info.width = (info.rotation & 1) ? pageInfo.height : pageInfo.width;
    info.height = (info.rotation & 1) ? pageInfo.width : pageInfo.height;
    info.version = pageInfo.version;
    info.dpi = pageInfo.dpi;
    return true;
}

// A page whose file is missing is delivered white by the renderer; the dump
// gives it the size, resolution and version of the nearest page before it
// that is there (else the nearest after it): a book's pages nearly all share
// one size, so the view keeps its subsample and place across the gap, and
// the white page looks like one of the book's. False when no page is there.
bool fillMissingPages(std::vector<InfoChunk>& pages, const std::vector<bool>& missing)
{
    int present = -1;
    for (size_t index = 0; index < pages.size(); ++index)
        if (!missing[index]) {
            present = static_cast<int>(index);
            break;
        }
    if (present < 0)
        return pages.empty();
    for (size_t index = 0; index < pages.size(); ++index) {
        if (!missing[index]) {
            present = static_cast<int>(index);
            continue;
        }
        pages[index] = InfoChunk();
        pages[index].width = pages[present].renderedWidth();
        pages[index].height = pages[present].renderedHeight();
        pages[index].dpi = pages[present].dpi;
        pages[index].version = pages[present].version;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        die("expected exactly one argument, the document path");
    const char* path = argv[1];

    LibrarySession session(argv[0]);
    std::string reason;
    if (!session.open(path, reason))
        die(std::string("cannot open '") + path + "': " + reason);

    int pageCount = ddjvu_document_get_pagenum(session.document);
    int fileCount = ddjvu_document_get_filenum(session.document);
    PageComponents components(session, pageCount);
    std::string dump = directoryLine(components.directoryRead ? components.directory.chunkSize : 0, fileCount, pageCount);
    std::vector<InfoChunk> pages(static_cast<size_t>(pageCount));
    std::vector<bool> missing(static_cast<size_t>(pageCount), false);
    int firstMissing = 0;
    for (int index = 0; index < pageCount; ++index) {
        InfoChunk& info = pages[index];
        if (components.readInfo(index, info))
            continue;
        // Before the library is asked: it would wait for its complaint at each.
        if (components.componentMissing(index)) {
            missing[index] = true;
            firstMissing = firstMissing != 0 ? firstMissing : index + 1;
            continue;
        }
        if (!askLibrary(session, index, info))
            die("cannot read the size of page " + std::to_string(index + 1) + " of '" + path + "'" +
                (session.firstError.empty() ? "" : " (" + session.firstError + ")"));
    }
    if (!fillMissingPages(pages, missing))
        die("cannot read the size of page " + std::to_string(firstMissing) + " of '" + path +
            "': none of its pages' files is there");
    for (const InfoChunk& info : pages)
        dump += pageLine(info);
    // All of it at the end, in one write where the output takes it: a tool
    // killed before then leaves an empty dump, never a plausible part of one.
    if (!writeToOutput(dump.data(), dump.size()))
        die("cannot write the dump");
    endTool(0);
}
