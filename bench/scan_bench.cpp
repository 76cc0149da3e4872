// Scan cost against document size: structure dumps of many sizes, written
// here in the shape DjVuLibre's djvudump gives a bundled document (a shared
// dictionary, then five lines a page), are read by the viewer's own Document
// construction, the way a later start reads a reused dump. Each measurement
// runs in a fresh process (this program in its scan mode), so its memory
// figures start from the same place.

#include <cstdio>
#include <malloc.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include "app/app_context.h"
#include "bench/bench.h"
#include "document/document.h"

namespace {

constexpr double kTargetMilliseconds = 1000;
constexpr int kTargetPages = 100000;
// Per page, the largest size may cost this much more than the next smaller
// one and still count as growing linearly.
constexpr double kLinearSlack = 1.5;

std::string documentName(int pages)
{
    return "scan-" + std::to_string(pages) + ".djvu";
}

// Page sizes vary a little, as in a real book with a few landscape pages.
void writeDocumentAndDump(int pages)
{
    writeFile(documentName(pages), "AT&TFORM");
    std::ofstream dump(documentName(pages) + ".dump");
    dump << "  FORM:DJVM [" << 7000 * pages << "] \n    DIRM [" << 9 * pages
         << "]        Document directory (bundled, " << pages + 1 << " files " << pages << " pages)\n"
         << "    NAVM [2118] \n    FORM:DJVI [8547] {dict0020.iff} [I]\n      Djbz [8535]       JB2 shared dictionary\n";
    for (int page = 1; page <= pages; ++page) {
        bool landscape = page % 25 == 0;
        char name[16];
        snprintf(name, sizeof name, "p%04d", page);
        dump << "    FORM:DJVU [" << 6000 + page % 997 << "] {" << name << ".djvu} [P" << page << "]\n"
             << "      INFO [10]         DjVu " << (landscape ? 3300 : 2550) << "x" << (landscape ? 2550 : 3300)
             << ", v21, 300 dpi, gamma=2.2\n      INCL [12]         Indirection chunk --> {dict0020.iff}\n"
             << "      Sjbz [" << 3000 + page % 991 << "]       JB2 bilevel data\n      TXTz [" << 2000 + page % 983
             << "]       Hidden text (text, etc.)\n";
    }
}

long peakKilobytes()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Everything malloc has handed out, the large blocks it maps by themselves too.
double heapInUse()
{
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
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
    Samples time, heap, peak; // ms, KiB, KiB
};

} // namespace

// In the fresh process: the context, as main makes it, then the document
// alone: its time, the heap it holds, the growth of the peak and its pages.
int scanOnce(int pages)
{
    auto* app = new AppContext;
    app->init();
    g_app = app;
    std::string name = documentName(pages);
    long peakBefore = peakKilobytes();
    double heapBefore = heapInUse();
    double start = monotonicSeconds();
    g_document = new Document(name.c_str());
    double milliseconds = millisecondsSince(start);
    printf("%f %f %ld %d\n", milliseconds, heapInUse() - heapBefore, peakKilobytes() - peakBefore,
           g_document->pageCount());
    return 0;
}

void scanRows(Bench& bench, const std::vector<int>& pageCounts)
{
    std::vector<Scanned> sizes;
    for (int pages : pageCounts) {
        Scanned scanned{pages, {}, {}, {}};
        writeDocumentAndDump(pages);
        for (int round = 0; round <= bench.repeat; ++round) { // the first reads the dump into the page cache
            double time = 0, heap = 0, peak = 0;
            int found = 0;
            std::string line = bench.run({bench.self, "scan", std::to_string(pages)}).output;
            if (sscanf(line.c_str(), "%lf %lf %lf %d", &time, &heap, &peak, &found) != 4 || found != pages)
                fail("the scan of " + std::to_string(pages) + " pages found " + std::to_string(found));
            if (round == 0)
                continue;
            scanned.time.add(time);
            scanned.heap.add(heap / 1024);
            scanned.peak.add(peak);
        }
        sizes.push_back(scanned);
    }

    // Linear growth: the largest dump costs per page what the next smaller
    // one does (the smallest is all fixed cost). Judged on the fastest runs:
    // a busy machine moves the medians of a 25 MiB read by more than that.
    const std::string figure = "Scan cost of a reused dump (the document's construction, in-process)";
    for (size_t i = 0; i < sizes.size(); ++i) {
        const Scanned& scanned = sizes[i];
        bool largest = i + 1 == sizes.size() && i > 0;
        const Scanned& smaller = largest ? sizes[i - 1] : scanned;
        double heapPerPage = scanned.heap.median() * 1024 / scanned.pages;
        std::string dumpSize = sizeText(static_cast<double>(std::filesystem::file_size(documentName(scanned.pages) + ".dump")));
        TableRow time = {figure, pagesText(scanned.pages) + " pages (" + dumpSize + " dump): time, ms",
                         medianText(scanned.time), rangeText(scanned.time), "", "",
                         numberText(scanned.time.median() * 1000 / scanned.pages, 2) + " us/page", "", ""};
        TableRow memory = {figure, pagesText(scanned.pages) + " pages: memory, KiB (heap held | peak RSS growth)",
                           medianText(scanned.heap), rangeText(scanned.heap), medianText(scanned.peak),
                           rangeText(scanned.peak), numberText(heapPerPage, 1) + " B/page", "", ""};
        if (largest) {
            double growth = (scanned.time.min() / scanned.pages) / (smaller.time.min() / smaller.pages);
            bool fast = scanned.pages < kTargetPages || scanned.time.median() < kTargetMilliseconds;
            time.target = "linear (fastest)";
            if (scanned.pages >= kTargetPages)
                time.target += ", < " + numberText(kTargetMilliseconds, 0) + " ms";
            std::string shortfall = growth > kLinearSlack ? "x" + numberText(growth, 2) + " per page" : "";
            if (!fast)
                shortfall += (shortfall.empty() ? "" : ", ") +
                             numberText(scanned.time.median() - kTargetMilliseconds, 0) + " ms";
            time.verdict = verdictText(shortfall.empty(), shortfall);
            double heapGrowth = heapPerPage / (smaller.heap.median() * 1024 / smaller.pages);
            memory.target = "linear";
            memory.verdict = verdictText(heapGrowth <= kLinearSlack, "x" + numberText(heapGrowth, 2) + " per page");
        }
        bench.rows.push_back(time);
        bench.rows.push_back(memory);
    }
}
