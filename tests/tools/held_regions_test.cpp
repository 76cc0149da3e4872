// The regions a page is held in: the cells a window lies in, a window cut
// from held cells exactly, cells wanted most kept within the room, and the
// worker that renders one ahead in a process of its own.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/render_request.h"
#include "protocol/screen_size.h"
#include "tools/ahead_worker.h"
#include "tools/held_regions.h"

namespace {

// Tests HeldRegions and AheadWorker with made-up pixels instead of a decoded page: rendered()
// writes column and row into the records, so a misplaced pixel shows as a wrong value. The region
// tests go through nextCell, adopt and serve with a list of likely windows. The worker tests hand
// start() a lambda, wait for its end in received() where they want the result, and finish with
// release(); pipes reveal whether the other process is running, stopped or gone. Rectangles count
// y from the page's bottom, while records hold the top row first.
constexpr int R = HeldRegions::kRegionRows;

TEST(HeldRegionsTest, AWindowLiesInTheCellsOfItsRowsTopFirst)
{
    struct Case {
        const char* what;
        HeldRegions::Page page;
        PixelRect window;
        std::vector<int> indices; // top first
        int x, width;
    };
    // With R at 480, the first window covers rows 300 to 539 and so crosses from cell 0 into cell
    // 1. On the 1650-row page cell 3 starts at 1440 and has only 210 rows, so a window at 1410
    // needs cell 2 as well. A window that passes an edge, as 2300 + 320 does on a width of 2550,
    // gets no cells at all.
    const Case cases[] = {
        {"s1: the window's column, two cells", {1, 1, 2550, 3300}, {930, 300, 320, 240}, {1, 0}, 930, 320},
        {"s1: on the grid, one cell", {1, 1, 2550, 3300}, {0, 2 * R, 320, 240}, {2}, 0, 320},
        {"s2: the page's width", {1, 2, 1275, 1650}, {400, 900, 320, 240}, {2, 1}, 0, 1275},
        {"the page's top cell is short", {1, 2, 1275, 1650}, {0, 1650 - 240, 320, 240}, {3, 2}, 0, 1275},
        {"s3: the whole page, one cell", {1, 3, 850, 1100}, {100, 860, 320, 240}, {0}, 0, 850},
        {"a page lower than the screen", {1, 12, 212, 275}, {0, 0, 212, 240}, {0}, 0, 212},
        {"off the page's right", {1, 1, 2550, 3300}, {2300, 0, 320, 240}, {}, 0, 0},
        {"above the page's top", {1, 2, 1275, 1650}, {0, 1500, 320, 240}, {}, 0, 0},
        {"no subsample", {1, 0, 1275, 1650}, {0, 0, 320, 240}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<HeldRegions::Cell> cells = HeldRegions::cellsOf(c.page, c.window);
        // An assertion, since the loop below indexes both lists by the same i.
        ASSERT_EQ(cells.size(), c.indices.size()) << c.what;
        for (size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].index, c.indices[i]) << c.what;
            EXPECT_EQ(cells[i].x, c.x) << c.what;
            EXPECT_EQ(cells[i].width, c.width) << c.what;
            PixelRect rect = cells[i].rect();
            int rows = HeldRegions::cellRows(c.page);
            // Coarser than s1, a page whose pixels fit in 2 MiB at two bytes each is one cell: 850
            // x 1100 takes 1,870,000 bytes and fits, 1275 x 1650 takes 4,207,500 and is cut into
            // cells of R rows.
            EXPECT_EQ(rows, c.page.subsample > 1 && c.width * c.page.height * 2 <= 2 << 20 ? c.page.height : R)
                << c.what;
            EXPECT_EQ(rect.y, c.indices[i] * rows) << c.what;
            // The top cell ends at the page's edge, so its height is what is left above its lowest
            // row.
            EXPECT_EQ(rect.height, std::min(rows, c.page.height - rect.y)) << c.what;
        }
    }
}

// Records whose pixels say where they are on the page.
std::vector<unsigned char> rendered(const PixelRect& rect, int salt)
{
    // The pitch is larger than the two bytes a pixel uses; the rest of each record stays zero from
    // the vector's initialisation, and serve() is later held to the same zeros.
    size_t pitch = recordPitch(rect.width);
    std::vector<unsigned char> records(pitch * rect.height);
    for (int row = 0; row < rect.height; ++row) {
        // Record 0 is the rectangle's top row, which has the highest y: for y 480 and height 480
        // it is row 959.
        int y = rect.y + rect.height - 1 - row;
        for (int x = 0; x < rect.width; ++x) {
            // Both bytes wrap at 256, so positions 256 apart look alike. The salt tells one
            // rendering from another.
            records[row * pitch + 2 * x] = static_cast<unsigned char>(rect.x + x + salt);
            records[row * pitch + 2 * x + 1] = static_cast<unsigned char>(y);
        }
    }
    return records;
}

TEST(HeldRegionsTest, ACellIsRenderedWithItsMarginOnThePage)
{
    // The margin is given in s1 pixels; at s2 it is halved and rounded up, so an odd margin keeps
    // its last pixel covered.
    const int M1 = HeldRegions::kMarginPixels, M2 = (M1 + 1) / 2;
    struct Case {
        const char* what;
        HeldRegions::Page page;
        int x, width, index;
        PixelRect rendered;
    };
    // The margin is clipped at the page's edges. The cell at x 2230 ends at 2230 + 320 = 2550, the
    // page's width, so it gains a margin on its left only; cell 6 starts at 2880 and has 420 rows
    // up to the top, so it gains one below only.
    const Case cases[] = {
        {"s1 inside the page: the margin all round", {1, 1, 2550, 3300}, 930, 320, 1,
         {930 - M1, R - M1, 320 + 2 * M1, R + 2 * M1}},
        {"s1 at the page's bottom left corner", {1, 1, 2550, 3300}, 0, 320, 0, {0, 0, 320 + M1, R + M1}},
        {"s1 at the right, the top cell short", {1, 1, 2550, 3300}, 2230, 320, 6,
         {2230 - M1, 6 * R - M1, 320 + M1, 3300 - 6 * R + M1}},
        {"s2, the page's width: rows of margin only", {1, 2, 1275, 1650}, 0, 1275, 1,
         {0, R - M2, 1275, R + 2 * M2}},
        {"s3, the whole page: no margin", {1, 3, 850, 1100}, 0, 850, 0, {0, 0, 850, 1100}},
    };
    for (const Case& c : cases) {
        HeldRegions::Cell cell;
        cell.page = c.page;
        cell.x = c.x;
        cell.width = c.width;
        cell.index = c.index;
        PixelRect around = cell.renderedRect();
        EXPECT_EQ(around.x, c.rendered.x) << c.what;
        EXPECT_EQ(around.y, c.rendered.y) << c.what;
        EXPECT_EQ(around.width, c.rendered.width) << c.what;
        EXPECT_EQ(around.height, c.rendered.height) << c.what;
        // The rendered size counts full records with the margin, unlike the packed pixels kept
        // afterwards.
        EXPECT_EQ(HeldRegions::renderedBytesOf(cell), recordPitch(around.width) * around.height) << c.what;
        // Packed, the records keep the cell's own pixels, its top row first.
        std::vector<unsigned char> records = rendered(around, 5);
        PixelRect rect = cell.rect();
        // Packing happens in place: the margin and the unused part of each record go, and the
        // cell's pixels move to the front of the same buffer.
        HeldRegions::pack(records.data(), around, rect);
        // Steps of 7 rows and 5 columns sample the cell, which keeps the largest ones quick to
        // check.
        for (int row = 0; row < rect.height; row += 7)
            for (int x = 0; x < rect.width; x += 5) {
                // Packed rows follow each other at two bytes a pixel, so the offset uses the
                // cell's width and not recordPitch().
                const unsigned char* pixel = &records[(static_cast<size_t>(row) * rect.width + x) * 2];
                ASSERT_EQ(pixel[0], static_cast<unsigned char>(rect.x + x + 5)) << c.what << " " << row << "," << x;
                ASSERT_EQ(pixel[1], static_cast<unsigned char>(rect.y + rect.height - 1 - row)) << c.what;
            }
    }
}

TEST(HeldRegionsTest, AWindowIsCutFromHeldCellsOnlyWhenAllAreHeld)
{
    HeldRegions held;
    HeldRegions::Page page{1, 2, 1275, 1650};
    // Rows 900 to 1139 cross the border at 960 between cells 1 and 2, so serving needs both.
    PixelRect window{401, 900, 320, 240};
    std::vector<HeldRegions::Likely> likely = {{page, window}};
    // Filled with a value other than zero, so that both a stray write and a byte left unwritten
    // can be noticed.
    std::vector<unsigned char> served(recordPitch(window.width) * window.height, 0xEE);
    EXPECT_FALSE(held.serve(page, window, served.data()));
    HeldRegions::Cell cell;
    ASSERT_TRUE(held.nextCell(likely, cell));
    EXPECT_EQ(cell.index, 2) << "the top cell first";
    // The records are a temporary that dies with this statement, so adopt() must take what it
    // needs during the call. It expects the rendered rectangle, margin included, not just the
    // cell.
    held.adopt(cell, rendered(cell.renderedRect(), 0).data(), likely);
    EXPECT_FALSE(held.serve(page, window, served.data())) << "one of two cells held";
    EXPECT_EQ(served[0], 0xEE) << "nothing written";
    ASSERT_TRUE(held.nextCell(likely, cell));
    EXPECT_EQ(cell.index, 1);
    held.adopt(cell, rendered(cell.renderedRect(), 0).data(), likely);
    EXPECT_FALSE(held.nextCell(likely, cell)) << "every cell wanted is held";
    ASSERT_TRUE(held.serve(page, window, served.data()));
    size_t pitch = recordPitch(window.width);
    for (int row = 0; row < window.height; ++row) {
        int y = window.y + window.height - 1 - row;
        for (int x = 0; x < window.width; ++x) {
            ASSERT_EQ(served[row * pitch + 2 * x], static_cast<unsigned char>(window.x + x)) << row << "," << x;
            ASSERT_EQ(served[row * pitch + 2 * x + 1], static_cast<unsigned char>(y)) << row << "," << x;
        }
        // These bytes held 0xEE before, so serve() must write the zeros itself.
        for (size_t at = 2 * window.width; at < pitch; ++at)
            ASSERT_EQ(served[row * pitch + at], 0) << "the records' zero third";
    }
    // Another subsample, another page, another column: other cells.
    EXPECT_FALSE(held.serve({1, 3, 850, 1100}, {0, 0, 320, 240}, served.data()));
    EXPECT_FALSE(held.serve({2, 2, 1275, 1650}, window, served.data()));
}

TEST(HeldRegionsTest, TheCellsWantedMostStayAndTheRoomIsNeverExceeded)
{
    HeldRegions held;
    HeldRegions::Page page{1, 2, 1275, 1650}; // a full-width cell: 1,224,000 bytes
    std::vector<HeldRegions::Likely> likely;
    // Seven windows, from y 0 to 1380, each sharing 10 rows with the next; one at 1610 would pass
    // the page's top.
    for (int y = 0; y + 240 <= 1650; y += 230)
        likely.push_back({page, {0, y, 320, 240}});
    // Far more cells wanted than the room holds: only the first ones are.
    std::vector<HeldRegions::Cell> adopted;
    HeldRegions::Cell cell;
    while (held.nextCell(likely, cell)) {
        held.adopt(cell, rendered(cell.renderedRect(), 1).data(), likely);
        adopted.push_back(cell);
        ASSERT_LE(held.bytesHeld(), HeldRegions::kMostBytes);
        // Were adopt() to drop a cell still wanted, nextCell() would ask for it again and the loop
        // would go round forever; this bound ends it.
        ASSERT_LT(adopted.size(), 20u) << "the wanted cells never end";
    }
    // The first window, rows 0 to 239, lies in cell 0, which has its full height, so the division
    // counts full-size cells.
    size_t most = HeldRegions::kMostBytes / HeldRegions::bytesOf(adopted[0]);
    EXPECT_EQ(held.count(), std::min<size_t>(most, 7));
    EXPECT_TRUE(HeldRegions::wanted(likely, adopted[0]));
    // The reader moved on: new cells push out those no longer wanted, least
    // recently used first, never one wanted now.
    std::vector<HeldRegions::Likely> now = {{page, {0, 0, 320, 240}}, {{1, 3, 850, 1100}, {0, 0, 320, 240}}};
    while (held.nextCell(now, cell))
        held.adopt(cell, rendered(cell.renderedRect(), 2).data(), now);
    std::vector<unsigned char> served(recordPitch(320) * 240);
    EXPECT_TRUE(held.serve(page, {0, 0, 320, 240}, served.data()));
    EXPECT_TRUE(held.serve({1, 3, 850, 1100}, {0, 0, 320, 240}, served.data()));
    EXPECT_LE(held.bytesHeld(), HeldRegions::kMostBytes);
}

// The worker's work of rendering `cell`.
AheadWorker::Work cellWork(const HeldRegions::Cell& cell)
{
    AheadWorker::Work work;
    work.cell = cell;
    return work;
}

// A cell of a page the screen's size, and the bytes of its records.
HeldRegions::Cell screenCell()
{
    HeldRegions::Cell cell;
    cell.page = {1, 1, kScreenWidth, kScreenHeight};
    cell.width = kScreenWidth;
    return cell;
}
const size_t kScreenRecords = recordPitch(kScreenWidth) * kScreenHeight;

// What the worker sent once it is done, within a few seconds; null when
// it ended without all of it.
RecordBuffer* received(AheadWorker& worker)
{
    // A quiet poll takes 10 ms, so 500 of them make about five seconds; a poll that finds data
    // returns at once but still counts.
    for (int polls = 0; polls < 500; ++polls) {
        pollfd watched{worker.descriptor(), POLLIN, 0};
        // poll() also reports a hang-up, though only POLLIN is asked for, so receive() gets its
        // turn when the other end closes too.
        if (poll(&watched, 1, 10) == 1 && worker.receive())
            return worker.records();
    }
    // Null is also the expected answer for a worker that failed, so a timeout is recorded as a
    // failure of its own.
    ADD_FAILURE() << "the worker did not end";
    return nullptr;
}

TEST(AheadWorkerTest, RendersInAProcessOfItsOwnWhoseWorkComesBack)
{
    AheadWorker worker;
    HeldRegions::Cell cell;
    cell.page = {1, 1, 320, 480};
    cell.width = 320;
    std::vector<unsigned char> expected = rendered(cell.rect(), 3);
    pid_t self = getpid();
    // The lambda can capture by reference because the worker has its own copy of this process's
    // memory; only what it writes to records comes back. Run in this process, it would use salt 99
    // and the comparison below would fail.
    bool ran = worker.start(cellWork(cell), expected.size(), expected.size(), [&](unsigned char* records) {
        // In the worker: another process, the decoder's memory copied.
        std::vector<unsigned char> made = rendered(cell.rect(), getpid() != self ? 3 : 99);
        std::copy(made.begin(), made.end(), records);
        return true;
    }, {});
    ASSERT_TRUE(ran);
    EXPECT_TRUE(worker.busy());
    RecordBuffer* records = received(worker);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(records->size, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), records->data()));
    EXPECT_FALSE(worker.busy()) << "the worker ended";
    worker.release();
    EXPECT_FALSE(worker.busy());
    EXPECT_EQ(worker.descriptor(), -1);
}

TEST(AheadWorkerTest, AStoppedWorkerDoesNoWorkAndACancelledOneEnds)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    AheadWorker worker;
    HeldRegions::Cell cell = screenCell();
    // The worker's work: a byte on the pipe every few milliseconds, for a second.
    ASSERT_TRUE(worker.start(cellWork(cell), kScreenRecords, kScreenRecords, [&](unsigned char*) {
        // Some 200 writes 5 ms apart, long enough for the pause, the silence and the resume to
        // fall within the work.
        for (int i = 0; i < 200; ++i) {
            if (write(ends[1], "w", 1) != 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }, {}));
    // Closed only after start(), so that the worker has inherited it. From here the worker holds
    // the last writing end, and the end of file further down proves it is gone.
    close(ends[1]);
    char byte;
    // Blocks until the first byte, so the pause meets a worker already inside its work.
    ASSERT_EQ(read(ends[0], &byte, 1), 1) << "the worker works";
    worker.pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Drain what it wrote before it stopped; then nothing comes.
    pollfd watched{ends[0], POLLIN, 0};
    // With a timeout of zero the loop stops as soon as the pipe is empty, instead of blocking in
    // read().
    while (poll(&watched, 1, 0) == 1 && read(ends[0], &byte, 1) == 1) {
    }
    // A running worker would write about 20 bytes in these 100 ms.
    EXPECT_EQ(poll(&watched, 1, 100), 0) << "a stopped worker wrote";
    worker.resume();
    EXPECT_EQ(poll(&watched, 1, 1000), 1) << "a resumed worker goes on";
    // Stopped again on purpose: release() has to end a worker that is paused, too.
    worker.pause();
    worker.release();
    EXPECT_FALSE(worker.busy());
    // Its end of the pipe went with it.
    while (read(ends[0], &byte, 1) == 1) {
    }
    // Zero means end of file, where -1 would be an error that also ends the loop above.
    EXPECT_EQ(read(ends[0], &byte, 1), 0);
    close(ends[0]);
}

TEST(AheadWorkerTest, AWorkerThatDiesOrFailsGivesNoRecords)
{
    AheadWorker worker;
    HeldRegions::Cell cell = screenCell();
    // _exit() leaves at once, without running the exit handlers of the test program copied into
    // the worker.
    ASSERT_TRUE(
        worker.start(cellWork(cell), kScreenRecords, kScreenRecords, [](unsigned char*) -> bool { _exit(3); }, {}));
    EXPECT_EQ(received(worker), nullptr);
    // After release() the same object can start another worker, as the next lines do.
    worker.release();
    // One whose render fails sends nothing.
    ASSERT_TRUE(
        worker.start(cellWork(cell), kScreenRecords, kScreenRecords, [](unsigned char*) { return false; }, {}));
    EXPECT_EQ(received(worker), nullptr);
    worker.release();
}

TEST(AheadWorkerTest, TheDescriptorsItIsGivenAreClosedInTheWorker)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    AheadWorker worker;
    HeldRegions::Cell cell = screenCell();
    ASSERT_TRUE(worker.start(cellWork(cell), kScreenRecords, kScreenRecords,
                             [](unsigned char*) {
                                 // Keeps the worker alive while the test reads from the pipe.
                                 std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                 return true;
                             },
                             {ends[1]}));
    close(ends[1]);
    // With the worker still at work, the pipe's writing end is closed everywhere.
    char byte;
    // read() returns 0 only when no process has the writing end open; a copy left in the worker
    // would hold it up until the worker ended, some 300 ms later.
    EXPECT_EQ(read(ends[0], &byte, 1), 0);
    EXPECT_TRUE(worker.busy());
    close(ends[0]);
    // Releases a worker whose records were never received.
    worker.release();
}

} // namespace
