// Scan cost against document size: structure dumps of many sizes, written
// here in the shape DjVuLibre's djvudump gives a bundled document (a shared
// dictionary, then five lines a page), are read by the viewer's own
// Document construction, the way a later start reads a reused dump. Each
// measurement runs in a fresh child process, so its memory figures start
// from the same place.
//
//     scan_bench REPEAT PAGES...
//
// Run in a scratch directory: the dumps and the log are written there.
// Prints table rows.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/app_context.h"
#include "bench/child_run.h"
#include "bench/samples.h"
#include "bench/table_row.h"
#include "document/document.h"

namespace {

constexpr double kTargetMilliseconds = 1000;
constexpr int kTargetPages = 100000;
// Per page, the largest size may cost this much more than the middle one
// and still count as growing linearly.
constexpr double kLinearSlack = 1.5;

[[noreturn]] void fail(const std::string& message)
{
    fprintf(stderr, "scan_bench: %s\n", message.c_str());
    exit(1);
}

std::string documentName(int pages)
{
    return "scan-" + std::to_string(pages) + ".djvu";
}

// Page sizes vary a little, as in a real book with a few landscape pages.
void writeDocumentAndDump(int pages)
{
    std::string name = documentName(pages);
    FILE* document = fopen(name.c_str(), "w");
    FILE* dump = fopen((name + ".dump").c_str(), "w");
    if (document == nullptr || dump == nullptr)
        fail("cannot write " + name);
    fputs("AT&TFORM", document);
    fclose(document);

    fprintf(dump, "  FORM:DJVM [%d] \n", 7000 * pages);
    fprintf(dump, "    DIRM [%d]        Document directory (bundled, %d files %d pages)\n",
            9 * pages, pages + 1, pages);
    fputs("    NAVM [2118] \n", dump);
    fputs("    FORM:DJVI [8547] {dict0020.iff} [I]\n", dump);
    fputs("      Djbz [8535]       JB2 shared dictionary\n", dump);
    for (int page = 1; page <= pages; ++page) {
        bool landscape = page % 25 == 0;
        fprintf(dump, "    FORM:DJVU [%d] {p%04d.djvu} [P%d]\n", 6000 + page % 997, page, page);
        fprintf(dump, "      INFO [10]         DjVu %dx%d, v21, 300 dpi, gamma=2.2\n",
                landscape ? 3300 : 2550, landscape ? 2550 : 3300);
        fputs("      INCL [12]         Indirection chunk --> {dict0020.iff}\n", dump);
        fprintf(dump, "      Sjbz [%d]       JB2 bilevel data\n", 3000 + page % 991);
        fprintf(dump, "      TXTz [%d]       Hidden text (text, etc.)\n", 2000 + page % 983);
    }
    fclose(dump);
}

long fileBytes(const std::string& path)
{
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr)
        return 0;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fclose(file);
    return size;
}

long peakKilobytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Everything malloc has handed out, the large blocks it maps by themselves too.
size_t heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct ScanResult {
    double milliseconds;
    double heapBytes;      // held by the document after its construction
    double peakKilobytes;  // growth of the process's peak resident memory
    int pageCount;
};

// In the child: the context, as main makes it, then the document alone.
ScanResult scanInChild(int pages)
{
    auto* app = new AppContext;
    app->init();
    g_app = app;
    std::string name = documentName(pages);
    long peakBefore = peakKilobytes();
    size_t heapBefore = heapInUse();
    int64_t start = monotonicNanoseconds();
    g_document = new Document(name.c_str());
    ScanResult result;
    result.milliseconds = (monotonicNanoseconds() - start) / 1e6;
    result.heapBytes = static_cast<double>(heapInUse() - heapBefore);
    result.peakKilobytes = static_cast<double>(peakKilobytes() - peakBefore);
    result.pageCount = g_document->pageCount();
    return result;
}

ScanResult measureOnce(int pages)
{
    int channel[2];
    if (pipe(channel) != 0)
        fail("no pipe");
    fflush(stdout);
    pid_t child = fork();
    if (child < 0)
        fail("no fork");
    if (child == 0) {
        close(channel[0]);
        ScanResult result = scanInChild(pages);
        ssize_t written = write(channel[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(channel[1]);
    ScanResult result = {};
    ssize_t got = read(channel[0], &result, sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the scan of " + std::to_string(pages) + " pages failed; see log.txt");
    if (result.pageCount != pages)
        fail("the scan found " + std::to_string(result.pageCount) + " pages, not " +
             std::to_string(pages));
    return result;
}

std::string pagesText(int pages)
{
    std::string digits = std::to_string(pages);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

std::string sizeText(double bytes)
{
    if (bytes >= 1024 * 1024)
        return numberText(bytes / (1024 * 1024), 1) + " MiB";
    if (bytes >= 1024)
        return numberText(bytes / 1024, 1) + " KiB";
    return numberText(bytes, 0) + " B";
}

struct Scanned {
    int pages;
    Samples time;
    Samples heap; // KiB
    Samples peak; // KiB
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: scan_bench REPEAT PAGES...\n");
        return 2;
    }
    int repeat = std::max(1, atoi(argv[1]));
    std::vector<Scanned> sizes;
    for (int i = 2; i < argc; ++i) {
        Scanned scanned;
        scanned.pages = atoi(argv[i]);
        writeDocumentAndDump(scanned.pages);
        measureOnce(scanned.pages); // reads the dump into the page cache
        for (int round = 0; round < repeat; ++round) {
            ScanResult result = measureOnce(scanned.pages);
            scanned.time.add(result.milliseconds);
            scanned.heap.add(result.heapBytes / 1024);
            scanned.peak.add(result.peakKilobytes);
        }
        sizes.push_back(scanned);
    }

    // Linear growth: the largest dump costs per page what the next smaller
    // one does (the smallest is all fixed cost). Judged on the fastest runs:
    // a busy machine moves the medians of a 25 MiB read by more than that.
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Scanned& scanned = sizes[i];
        double timePerPage = scanned.time.median() * 1000 / scanned.pages;
        double heapPerPage = scanned.heap.median() * 1024 / scanned.pages;
        std::string dumpSize = sizeText(static_cast<double>(
            fileBytes(documentName(scanned.pages) + ".dump")));
        bool largest = i + 1 == sizes.size() && i > 0;
        const Scanned& smaller = largest ? sizes[i - 1] : scanned;
        double smallerHeapPerPage = smaller.heap.median() * 1024 / smaller.pages;

        TableRow time;
        time.figure = "Scan cost of a reused dump (the document's construction, in-process)";
        time.caseName = pagesText(scanned.pages) + " pages (" + dumpSize + " dump): time, ms";
        time.value = medianText(scanned.time);
        time.valueRange = rangeText(scanned.time);
        time.ratio = numberText(timePerPage, 2) + " us/page";
        if (largest) {
            double growth = (scanned.time.min() / scanned.pages) / (smaller.time.min() / smaller.pages);
            bool fast = scanned.pages < kTargetPages ||
                        scanned.time.median() < kTargetMilliseconds;
            time.target = "linear (fastest)";
            if (scanned.pages >= kTargetPages)
                time.target += ", < " + numberText(kTargetMilliseconds, 0) + " ms";
            std::string shortfall;
            if (growth > kLinearSlack)
                shortfall = "x" + numberText(growth, 2) + " per page";
            if (!fast)
                shortfall += (shortfall.empty() ? "" : ", ") +
                             numberText(scanned.time.median() - kTargetMilliseconds, 0) + " ms";
            time.verdict = verdictText(shortfall.empty(), shortfall);
        }
        time.print();

        TableRow memory;
        memory.figure = time.figure;
        memory.caseName =
            pagesText(scanned.pages) + " pages: memory, KiB (heap held | peak RSS growth)";
        memory.value = medianText(scanned.heap);
        memory.valueRange = rangeText(scanned.heap);
        memory.beside = medianText(scanned.peak);
        memory.besideRange = rangeText(scanned.peak);
        memory.ratio = numberText(heapPerPage, 1) + " B/page";
        if (largest) {
            double growth = heapPerPage / smallerHeapPerPage;
            memory.target = "linear";
            memory.verdict =
                verdictText(growth <= kLinearSlack, "x" + numberText(growth, 2) + " per page");
        }
        memory.print();
    }
    return 0;
}
