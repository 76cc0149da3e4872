/*
 * Checks what reaches the display surface, pixel by pixel, on SDL's dummy driver. Pictures, page
 * segments and the page picker are drawn from surfaces whose colours encode their origin, so a
 * pixel read back tells which source pixel or sheet cell landed there. The fixture opens the
 * screen before each test; picker tests then swap in a coded digit sheet and switch the
 * application mode, after which a redraw draws the picker. Many checks first flood the display
 * with a marker colour to prove that the drawing really repainted it.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "app/app_context.h"
#include "display/screen.h"
#include "tests/unit/reader_fixture.h"
#include "viewer/page_picker.h"

namespace {

constexpr unsigned kRed = 0xF800;
constexpr unsigned kMarker = 0x1234;

SDL_Surface* filledSurface(int width, int height, Uint32 rgb565)
{
    // The masks describe RGB565, the display's own layout, so the colours come through without
    // rounding.
    SDL_Surface* surface =
        SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 16, 0xF800, 0x07E0, 0x001F, 0);
    SDL_FillRect(surface, nullptr, rgb565);
    return surface;
}

// A digit sheet whose every cell is one flat colour that names it, so the
// display shows which cell was drawn where.
unsigned cellColour(int column, int row)
{
    // The column steps the red bits, the row switches all blue bits on, and 0x20 keeps a little
    // green. Column 0 in row 0 gives 0x0820 and column 10 in row 1 gives 0x583F, so no cell is
    // black or equal to kMarker.
    return 0x0800u * static_cast<unsigned>(column + 1) + static_cast<unsigned>(row) * 0x1Fu + 0x20u;
}

// Paints 11 columns by 2 rows of 60-pixel cells, which need 660 x 120 to fit whole. On a smaller
// sheet SDL_FillRect clips the cells at the edge.
void writeCodedSheet(const std::string& path, int width, int height)
{
    SDL_Surface* sheet = filledSurface(width, height, 0);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 11; ++column) {
            SDL_Rect cell = {static_cast<Sint16>(60 * column), static_cast<Sint16>(60 * row), 60, 60};
            SDL_FillRect(sheet, &cell, cellColour(column, row));
        }
    }
    SDL_SaveBMP(sheet, path.c_str());
    SDL_FreeSurface(sheet);
}

class ScreenTest : public ReaderFixture {
protected:
    void SetUp() override
    {
        ReaderFixture::SetUp();
        openScreen();
    }
    void fillDisplay(unsigned colour) { SDL_FillRect(g_screen->display, nullptr, colour); }

    // The picker in Picker mode, drawn from a coded sheet of this size.
    void showPickerWithCodedSheet(int sheetWidth, int sheetHeight, int32_t value, int32_t maxPage)
    {
        writeCodedSheet(dir / "coded.bmp", sheetWidth, sheetHeight);
        // The sheet loaded by open is released before its pointer is replaced. The new one is
        // found by its bare name because the fixture has made the scratch directory the working
        // directory.
        SDL_FreeSurface(g_screen->digitSheet);
        g_screen->digitSheet = g_screen->loadBitmap("coded.bmp");
        g_picker = new PagePicker;
        g_picker->init(value, maxPage);
        // redraw goes by the mode, so without this the picker would not be drawn.
        g_app->mode = Picker;
    }
};

} // namespace

TEST_F(ScreenTest, OpenSetsTheModeTheStepsAndLogsTheMode)
{
    EXPECT_EQ(g_screen->width(), 320);
    EXPECT_EQ(g_screen->height(), 240);
    EXPECT_EQ(g_screen->display->format->BitsPerPixel, 16);
    EXPECT_EQ(g_screen->fineScroll, 0);
    // Both steps are ten pixels less than the display, 240 - 10 and 320 - 10, so successive
    // windows overlap.
    EXPECT_EQ(g_screen->vStep, 230);
    EXPECT_EQ(g_screen->hStep, 310);
    EXPECT_NE(g_screen->digitSheet, nullptr);
    EXPECT_EQ(logLines(), std::vector<std::string>{"Selected mode 320 x 240"});
}

TEST_F(ScreenTest, PresentCentresSmallerPicturesOnBlack)
{
    struct Case {
        int width, height;
        int x, y, w, h; // where the picture lands, clipped to the display
        bool filled;
    };
    const Case cases[] = {
        {320, 240, 0, 0, 320, 240, false}, {200, 240, 60, 0, 200, 240, true},
        {101, 50, 110, 95, 101, 50, true}, {400, 100, 0, 70, 320, 100, true},
        {400, 300, 0, 0, 320, 240, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // With the marker underneath, a border pixel that present failed to blacken would stand
        // out.
        fillDisplay(kMarker);
        SDL_Surface* picture = filledSurface(c.width, c.height, kRed);
        g_screen->present(picture);
        SDL_FreeSurface(picture);
        int reds = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                unsigned pixel = displayPixel(x, y);
                if (inside) {
                    // Red pixels are counted rather than asserted singly, so a misplaced picture
                    // gives one failure instead of thousands.
                    reds += pixel == kRed;
                } else {
                    ASSERT_EQ(pixel, c.filled ? 0u : kMarker) << x << "," << y;
                }
            }
        }
        EXPECT_EQ(reds, c.w * c.h);
    }
}

TEST_F(ScreenTest, APalettedBitmapComesOutInItsColours)
{
    SDL_Surface* paletted = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 8, 0, 0, 0, 0);
    // Index 1 is pure red and index 2 pure blue, which become 0xF800 and 0x001F in RGB565. Copied
    // indices without a palette lookup would show 1 and 2 instead.
    SDL_Color colours[3] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};
    SDL_SetColors(paletted, colours, 0, 3);
    SDL_FillRect(paletted, nullptr, 1);
    SDL_Rect right = {160, 0, 160, 240};
    SDL_FillRect(paletted, &right, 2);
    SDL_SaveBMP(paletted, (dir / "paletted.bmp").c_str());
    SDL_FreeSurface(paletted);

    SDL_Surface* loaded = g_screen->loadBitmap("paletted.bmp");
    EXPECT_EQ(loaded->format->BitsPerPixel, 8);
    g_screen->present(loaded);
    SDL_FreeSurface(loaded);
    EXPECT_EQ(displayPixel(10, 10), 0xF800u);
    EXPECT_EQ(displayPixel(300, 200), 0x001Fu);
}

TEST_F(ScreenTest, ASegmentShowsTheFirstTwoThirdsOfEachRow)
{
    // Each row has 300 bytes for 100 pixels: 200 bytes of 16-bit pixels and 100 bytes that must
    // stay off the display.
    const int width = 100, rows = 50, pitch = 3 * width;
    auto* pixels = static_cast<uint8_t*>(malloc(pitch * rows));
    memset(pixels, 0xFF, pitch * rows); // the last third of each row: never shown
    for (int r = 0; r < rows; ++r) {
        // Each pixel stores its own row and column, so (37, 21) must come out as 21 << 8 | 37.
        // Stepping rows by 200 bytes instead of the pitch would break this from the second row on.
        auto* row = reinterpret_cast<uint16_t*>(pixels + r * pitch);
        for (int c = 0; c < width; ++c)
            row[c] = static_cast<uint16_t>(r << 8 | c);
    }
    PageSegment segment(pixels, rows, width, pitch, 0xF800, 0x07E0, 0x001F, 0);
    g_screen->showSegment(&segment);
    // 100 x 50 centred: x 110, y 95.
    EXPECT_EQ(displayPixel(110, 95), 0u << 8 | 0u);
    EXPECT_EQ(displayPixel(209, 95), 0u << 8 | 99u);
    EXPECT_EQ(displayPixel(110 + 37, 95 + 21), 21u << 8 | 37u);
    EXPECT_EQ(displayPixel(209, 144), 49u << 8 | 99u);
    EXPECT_EQ(displayPixel(210, 95), 0u);
    EXPECT_EQ(displayPixel(109, 144), 0u);
}

namespace {

// Which sheet cell is drawn at each of the four positions (x 40 + 60 i, y 90).
struct DrawnCells {
    int column[4];
    int row[4];
};

struct PickerCase {
    const char* digits;
    int cursor;
    DrawnCells drawn; // column 10 is the blank cell
};

} // namespace

TEST_F(ScreenTest, DrawPickerFollowsTheBlankRule)
{
    showPickerWithCodedSheet(660, 120, 1, 9999);

    // A zero is blank only while it stands left of both the cursor and the first other digit. In
    // 0042 with the cursor at 1, position 0 is blank but position 1 shows its zero. The cursor's
    // digit comes from sheet row 1, the others from row 0.
    const PickerCase cases[] = {
        {"0042", 3, {{10, 10, 4, 2}, {0, 0, 0, 1}}},
        {"0042", 1, {{10, 0, 4, 2}, {0, 1, 0, 0}}},
        {"0042", 0, {{0, 0, 4, 2}, {1, 0, 0, 0}}},
        {"0007", 2, {{10, 10, 0, 7}, {0, 0, 1, 0}}},
        {"0001", 3, {{10, 10, 10, 1}, {0, 0, 0, 1}}},
        {"1000", 3, {{1, 0, 0, 0}, {0, 0, 0, 1}}},
    };
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << " cursor " << c.cursor);
        fillDisplay(kMarker);
        // set leaves the cursor alone, so the cursor is given separately for each case.
        g_picker->set(atoi(c.digits));
        g_picker->cursor = c.cursor;
        g_app->redraw();
        for (int i = 0; i < 4; ++i) {
            unsigned expected = cellColour(c.drawn.column[i], c.drawn.row[i]);
            // The first and last pixel of the 60 x 60 cell are both checked, which catches a cell
            // that is shifted or cut short.
            EXPECT_EQ(displayPixel(40 + 60 * i, 90), expected) << "position " << i;
            EXPECT_EQ(displayPixel(40 + 60 * i + 59, 149), expected) << "position " << i;
        }
        // Everything else is black.
        EXPECT_EQ(displayPixel(39, 90), 0u);
        EXPECT_EQ(displayPixel(280, 149), 0u);
        EXPECT_EQ(displayPixel(100, 89), 0u);
        EXPECT_EQ(displayPixel(100, 150), 0u);
    }
}

TEST_F(ScreenTest, TheEditsRedrawThePicker)
{
    showPickerWithCodedSheet(660, 120, 9, 20);

    g_picker->digitUp(); // 0009: a 9 stays, but the picker is drawn
    EXPECT_EQ(displayPixel(220, 90), cellColour(9, 1));
    g_picker->cursorLeft();
    EXPECT_EQ(displayPixel(160, 90), cellColour(0, 1));
    EXPECT_EQ(displayPixel(220, 90), cellColour(9, 0));
    g_picker->digitUp(); // 0019
    EXPECT_EQ(displayPixel(160, 90), cellColour(1, 1));
    g_picker->digitUp(); // 0029 is past 20: undone
    EXPECT_EQ(displayPixel(160, 90), cellColour(1, 1));
    EXPECT_EQ(g_picker->value(), 19);
    // The picture is wiped before the move, so the right colour afterwards can only come from a
    // fresh draw.
    fillDisplay(kMarker);
    g_picker->cursorRight();
    EXPECT_EQ(displayPixel(220, 90), cellColour(9, 1));
    fillDisplay(kMarker);
    g_picker->digitDown();
    EXPECT_EQ(displayPixel(220, 90), cellColour(8, 1));
}

TEST_F(ScreenTest, ASmallDigitSheetDrawsClippedCellsWithoutFailing)
{
    // A 130 x 70 sheet holds columns 0 and 1, ten pixels of column 2 and ten lines of the cursor
    // row. Digit 4 would start at x 240, beyond the sheet, so its place stays black.
    showPickerWithCodedSheet(130, 70, 1234, 9999);
    g_picker->cursor = 3;
    g_app->redraw();
    EXPECT_EQ(displayPixel(40, 90), cellColour(1, 0));   // cell 1 lies whole in the sheet
    EXPECT_EQ(displayPixel(100 + 5, 90), cellColour(2, 0)); // cell 2 only its first 10 columns
    EXPECT_EQ(displayPixel(100 + 20, 90), 0u);
    EXPECT_EQ(displayPixel(220, 90), 0u); // 4 in the cursor row: outside the sheet
}
