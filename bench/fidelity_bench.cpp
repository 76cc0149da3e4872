// How close the windows the resident decoder serves come to the page: on
// the shared books' heaviest pages, at s1 to s4 and at zoom levels beyond,
// each window as DjVuLibre renders it alone and as the decoder cuts it from
// its regions (each region rendered alone by DjVuLibre's ddjvu, with its
// margin), both
// against ddjvu's render of the whole page at that subsample, in 8-bit
// channels: the share of pixels that differ, the largest difference and
// the PSNR. The windows: the middle column's coarse windows at s1, every
// coarse window coarser.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "protocol/screen_size.h"
#include "protocol/segment_window.h"
#include "tools/held_regions.h"

namespace {

// A P6 picture of 8-bit channels, rows top first.
struct Rgb {
    int width = 0;
    int height = 0;
    std::string bytes;

    const unsigned char* at(int x, int y) const
    {
        return reinterpret_cast<const unsigned char*>(bytes.data()) + (static_cast<size_t>(y) * width + x) * 3;
    }
};

Rgb readPpm(const std::string& file)
{
    Rgb picture;
    size_t at = 0;
    auto word = [&]() {
        while (at < file.size() && (isspace(static_cast<unsigned char>(file[at])) || file[at] == '#')) {
            if (file[at] == '#')
                while (at < file.size() && file[at] != '\n')
                    ++at;
            else
                ++at;
        }
        size_t start = at;
        while (at < file.size() && !isspace(static_cast<unsigned char>(file[at])))
            ++at;
        return file.substr(start, at - start);
    };
    if (word() != "P6")
        fail("ddjvu gave no P6 picture");
    picture.width = atoi(word().c_str());
    picture.height = atoi(word().c_str());
    word(); // 255
    ++at;
    picture.bytes = file.substr(at);
    if (picture.bytes.size() != static_cast<size_t>(picture.width) * picture.height * 3)
        fail("a short P6 picture");
    return picture;
}

// ddjvu's render of `rect` (from the page's bottom; the whole page when
// its width is 0) of `page` at `subsample`.
Rgb stockRender(const Bench& bench, const std::string& document, int page, int subsample, const PixelRect& rect)
{
    std::vector<std::string> command = {"ddjvu", "-format=ppm", "-page=" + std::to_string(page),
                                        "-subsample=" + std::to_string(subsample)};
    if (rect.width > 0)
        command.push_back("-segment=" + std::to_string(rect.width) + "x" + std::to_string(rect.height) + "+" +
                          std::to_string(rect.x) + "+" + std::to_string(rect.y));
    command.push_back(document);
    return readPpm(bench.run(command).output);
}

struct Closeness {
    double share = 0; // of pixels that differ, %
    int largest = 0;
    double psnr = INFINITY;
};

// `window` (records of its rows, top first, 3 bytes a pixel) against the
// page's rows from `top`, `left`.
Closeness against(const Rgb& page, const Rgb& window, int left, int top)
{
    long differing = 0;
    double squares = 0;
    Closeness closeness;
    for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x) {
            const unsigned char* ours = window.at(x, y);
            const unsigned char* theirs = page.at(left + x, top + y);
            bool differs = false;
            for (int channel = 0; channel < 3; ++channel) {
                int difference = std::abs(ours[channel] - theirs[channel]);
                differs = differs || difference > 0;
                closeness.largest = std::max(closeness.largest, difference);
                squares += static_cast<double>(difference) * difference;
            }
            differing += differs ? 1 : 0;
        }
    double pixels = static_cast<double>(window.width) * window.height;
    closeness.share = 100.0 * differing / pixels;
    closeness.psnr = squares > 0 ? 10 * std::log10(255.0 * 255.0 * pixels * 3 / squares) : INFINITY;
    return closeness;
}

std::string closenessText(const Closeness& c)
{
    return numberText(c.share, 3) + " %, " + std::to_string(c.largest) + ", " +
           (std::isinf(c.psnr) ? std::string("identical") : numberText(c.psnr, 1) + " dB");
}

bool withinRule(const Closeness& c)
{
    return c.share <= 0.1 && c.largest <= 2 && c.psnr >= 80;
}

} // namespace

void fidelityRows(Bench& bench, const std::vector<std::pair<std::string, int>>& pages)
{
    const std::string figure = "Windows against the page rendered whole, 8-bit (worst window: pixels that differ, "
                               "largest difference, PSNR | the same window rendered alone)";
    for (const auto& [document, number] : pages) {
        auto [fullWidth, fullHeight] = bench.pageSizes(document).at(static_cast<size_t>(number - 1));
        for (int subsample : {1, 2, 3, 4, 6, 8, 12}) {
            HeldRegions::Page page{number, subsample, fullWidth / subsample, fullHeight / subsample};
            Rgb whole = stockRender(bench, document, number, subsample, PixelRect{});
            std::vector<int> columns = coarseOffsets(page.width, kScreenWidth, kCoarseHorizontalStep);
            if (subsample == 1)
                columns = {bench.middle(document, number, 1).first};
            std::vector<int> rows = coarseOffsets(page.height, kScreenHeight, kCoarseVerticalStep);
            std::map<std::pair<int, int>, Rgb> cells; // (x, index)
            Closeness worstCut, worstAlone;
            std::string worstPlace;
            int windows = 0;
            for (int across : columns)
                for (int down : rows) {
                    SegmentWindow segment = segmentWindow(fullWidth, fullHeight, subsample, kScreenWidth,
                                                          kScreenHeight, down);
                    PixelRect window{across, segment.bottomOffset, segment.width, segment.rows};
                    Rgb cut;
                    cut.width = window.width;
                    cut.height = window.height;
                    cut.bytes.assign(static_cast<size_t>(window.width) * window.height * 3, '\0');
                    std::vector<HeldRegions::Cell> held = HeldRegions::cellsOf(page, window);
                    if (held.empty())
                        continue;
                    for (const HeldRegions::Cell& cell : held) {
                        // Rendered with its margin; only its own rows are cut from.
                        PixelRect rect = cell.rect(), around = cell.renderedRect();
                        Rgb& region = cells[{cell.x, cell.index}];
                        if (region.width == 0)
                            region = stockRender(bench, document, number, subsample, around);
                        int top = window.y + window.height;
                        for (int y = std::max(window.y, rect.y); y < std::min(top, rect.y + rect.height); ++y)
                            std::copy_n(region.at(window.x - around.x, around.y + around.height - 1 - y),
                                        static_cast<size_t>(window.width) * 3,
                                        reinterpret_cast<unsigned char*>(&cut.bytes[static_cast<size_t>(top - 1 - y) *
                                                                                    window.width * 3]));
                    }
                    // From the top of the page as ddjvu made it, whose height
                    // may round up where the viewer's rounds down.
                    int left = window.x, top = whole.height - window.y - window.height;
                    Closeness fromCells = against(whole, cut, left, top);
                    Closeness alone = against(whole, stockRender(bench, document, number, subsample, window), left, top);
                    ++windows;
                    if (windows == 1 || fromCells.share > worstCut.share ||
                        (fromCells.share == worstCut.share && fromCells.psnr < worstCut.psnr)) {
                        worstCut = fromCells;
                        worstPlace = std::to_string(left) + "," + std::to_string(top);
                    }
                    if (windows == 1 || alone.share > worstAlone.share)
                        worstAlone = alone;
                }
            if (windows == 0)
                continue;
            bench.rows.push_back({figure,
                                  document + " p" + std::to_string(number) + ", s" + std::to_string(subsample) + " (" +
                                      std::to_string(windows) + " windows; worst at " + worstPlace + ")",
                                  closenessText(worstCut), "", closenessText(worstAlone), "", "",
                                  "<= 0.1 %, 2, >= 80 dB",
                                  withinRule(worstCut) ? "met" : "missed"});
        }
    }
}
