/*
 * Turns text into line segments and paints them by distance. Each glyph is a set of polylines in a
 * small design space, with curves flattened in advance; StrokeText::draw scales and places them
 * along the line and hands the segments of the whole text to drawSegments in one call. That
 * function finds each pixel's distance to the nearest segment before it blends anything, so
 * crossing strokes and joints merge without seams. width() and draw() take their advances from the
 * same glyphWidth and kLetterSpacing, which keeps measured and drawn text in step.
 */
#include "stroke_font.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Glyph design space: digits are 10 units wide and 16 high, y grows downwards,
// the baseline is at 16 and the descender of j reaches 20.
constexpr double kDesignCapHeight = 16;
// In design units, so the gap grows with the letters.
constexpr double kLetterSpacing = 4;

struct Point {
    double x;
    double y;
};
using Stroke = std::vector<Point>; // a polyline

// The width is the advance without the letter spacing. A stroke of a single point is a dot, as on
// the j.
struct StrokeGlyph {
    char character;
    double width;
    std::vector<Stroke> strokes;
};

Stroke polyline(std::initializer_list<Point> points)
{
    return Stroke(points);
}

// Elliptic arc; angles in degrees clockwise from three o'clock (y grows downwards).
Stroke arc(double centreX, double centreY, double radiusX, double radiusY, double fromDegrees,
           double toDegrees)
{
    // About one segment per 4 degrees and never fewer than 8: a full circle gets 90, its last
    // point falling back on its first. An end angle below the start runs the arc the other way.
    const int steps = std::max(8, static_cast<int>(std::abs(toDegrees - fromDegrees) / 4));
    Stroke stroke;
    for (int i = 0; i <= steps; ++i) {
        const double angle = (fromDegrees + (toDegrees - fromDegrees) * i / steps) * M_PI / 180;
        stroke.push_back({centreX + radiusX * std::cos(angle), centreY + radiusY * std::sin(angle)});
    }
    return stroke;
}

// One polyline through both: the gap from the end of first to the start of
// second becomes a straight stroke.
Stroke joined(Stroke first, const Stroke& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The same strokes turned half a turn about the centre of a digit.
std::vector<Stroke> halfTurned(std::vector<Stroke> strokes)
{
    // The constants 10 and 16 fit glyphs of digit width only. The bowl of the 6, centred at (5,
    // 10.8), lands at (5, 5.2) for the 9.
    for (Stroke& stroke : strokes)
        for (Point& point : stroke)
            point = {10 - point.x, kDesignCapHeight - point.y};
    return strokes;
}

// Two bowls, the upper one smaller, meeting in a short bar.
std::vector<Stroke> threeStrokes()
{
    // Angles past 360 carry the sweep on through three o'clock. The upper arc ends, the lower one
    // starts and the bar ends at the same point, (5, 8.4); moving a bowl means moving all three.
    return {arc(5, 4.2, 4.6, 4.2, 205, 450), arc(5, 12.2, 5, 3.8, 270, 518), polyline({{3, 8.4}, {5, 8.4}})};
}

std::vector<Stroke> uStrokes()
{
    // The arc runs from 180 down to 0, which passes through the bottom because y grows downwards.
    // It starts at (0, 11.5), where the left stem ends, and finishes on the right stem.
    return {joined(polyline({{0, 6}, {0, 11.5}}), arc(4.7, 11.5, 4.7, 4.5, 180, 0)),
            polyline({{9.4, 6}, {9.4, 16}})};
}

std::vector<Stroke> sixStrokes()
{
    return {arc(5, 10.8, 5, 5.2, 0, 360), arc(10.4, 11, 10.4, 11, 180, 250)};
}

const std::vector<StrokeGlyph>& strokeGlyphs()
{
    // Built on the first call and constant afterwards, so the pointers that glyphFor returns stay
    // valid.
    static const std::vector<StrokeGlyph> glyphs = {
        {'0', 10, {arc(5, 8, 5, 8, 0, 360)}},
        {'1', 10, {polyline({{2.2, 3.4}, {5.8, 0}, {5.8, 16}}), polyline({{2.4, 16}, {9.2, 16}})}},
        {'2', 10, {joined(arc(5, 4.7, 4.8, 4.7, 192, 398), polyline({{0, 16}, {10, 16}}))}},
        {'3', 10, threeStrokes()},
        {'4', 10, {polyline({{7.4, 16}, {7.4, 0}, {0, 11}, {10, 11}})}},
        {'5', 10, {joined(polyline({{9.4, 0}, {1.5, 0}}), arc(5, 10.9, 5, 5.1, 216, 502))}},
        {'6', 10, sixStrokes()},
        {'7', 10, {polyline({{0, 0}, {10, 0}, {3.6, 16}})}},
        {'8', 10, {arc(5, 4, 4.3, 4, 0, 360), arc(5, 11.9, 5, 4.1, 0, 360)}},
        {'9', 10, halfTurned(sixStrokes())},
        {'d', 9.4, {arc(4.7, 11, 4.7, 5, 0, 360), polyline({{9.4, 0}, {9.4, 16}})}},
        {'j', 6, {polyline({{6, 1.4}}), joined(polyline({{6, 6}, {6, 17}}), arc(3, 17, 3, 3, 0, 150))}},
        {'u', 9.4, uStrokes()},
        {'v', 10, {polyline({{0, 6}, {5, 16}, {10, 6}})}},
    };
    return glyphs;
}

// Returns null for a character without a glyph; glyphWidth then falls back to a digit's width and
// draw() adds no strokes.
const StrokeGlyph* glyphFor(char character)
{
    for (const StrokeGlyph& glyph : strokeGlyphs())
        if (glyph.character == character)
            return &glyph;
    return nullptr;
}

double glyphWidth(char character)
{
    const StrokeGlyph* glyph = glyphFor(character);
    return glyph ? glyph->width : 10;
}

double squaredDistanceToSegment(Point p, Point a, Point b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // The position of the nearest point along the segment, 0 at a and 1 at b. A segment of no
    // length takes 0, so the distance is measured to its one point and a dot comes out round.
    double t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    // Holding the nearest point to the segment's ends is what makes the caps round. From (0, 0) to
    // (10, 0), the point (13, 4) gives t = 1.3, held to 1, and a squared distance of 25.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx);
    const double ey = p.y - (a.y + t * dy);
    return ex * ex + ey * ey;
}

struct Segment {
    Point from;
    Point to;
};

// Coverage of each pixel is taken from its centre's distance to the nearest
// stroke centre line: one pixel of soft edge, the rest solid. Each segment
// visits only the pixels it can reach, which keeps large glyphs cheap even
// where floating point is emulated.
void drawSegments(Raster& raster, const std::vector<Segment>& segments, double radius, Colour colour)
{
    // Coverage falls to zero at radius + 0.5, so this leaves half a pixel to spare.
    const double reach = radius + 1;
    const auto reachBox = [&](const Segment& segment, int& left, int& top, int& right, int& bottom) {
        left = std::max(0, static_cast<int>(std::floor(std::min(segment.from.x, segment.to.x) - reach)));
        top = std::max(0, static_cast<int>(std::floor(std::min(segment.from.y, segment.to.y) - reach)));
        right = std::min(raster.width - 1,
                         static_cast<int>(std::ceil(std::max(segment.from.x, segment.to.x) + reach)));
        bottom = std::min(raster.height - 1,
                          static_cast<int>(std::ceil(std::max(segment.from.y, segment.to.y) + reach)));
    };

    // Starts inside out, so that with no segments, or none that touch the raster, the box stays
    // empty and the function returns before it sizes the buffer.
    int boxLeft = raster.width, boxTop = raster.height, boxRight = -1, boxBottom = -1;
    for (const Segment& segment : segments) {
        int left, top, right, bottom;
        reachBox(segment, left, top, right, bottom);
        boxLeft = std::min(boxLeft, left);
        boxTop = std::min(boxTop, top);
        boxRight = std::max(boxRight, right);
        boxBottom = std::max(boxBottom, bottom);
    }
    if (boxRight < boxLeft || boxBottom < boxTop)
        return;

    const int boxWidth = boxRight - boxLeft + 1;
    const double unreached = reach * reach;
    // One squared distance per pixel of the box. The starting value marks pixels that no segment
    // came near, which the last loop skips.
    std::vector<double> nearest(static_cast<std::size_t>(boxWidth) * (boxBottom - boxTop + 1), unreached);
    for (const Segment& segment : segments) {
        int left, top, right, bottom;
        reachBox(segment, left, top, right, bottom);
        for (int row = top; row <= bottom; ++row) {
            double* line = nearest.data() + static_cast<std::size_t>(row - boxTop) * boxWidth;
            for (int column = left; column <= right; ++column)
                line[column - boxLeft] =
                    std::min(line[column - boxLeft],
                             squaredDistanceToSegment({column + 0.5, row + 0.5}, segment.from, segment.to));
        }
    }
    // Blending waits until the nearest distance is final, so each pixel is blended once. Blending
    // per segment would thicken the soft edge wherever segments meet. It also leaves one square
    // root per pixel.
    for (int row = boxTop; row <= boxBottom; ++row) {
        const double* line = nearest.data() + static_cast<std::size_t>(row - boxTop) * boxWidth;
        for (int column = boxLeft; column <= boxRight; ++column) {
            // With a radius of 3, a distance of 2.5 or less is solid, 3 is half covered and 3.5
            // gets nothing.
            const double squared = line[column - boxLeft];
            if (squared < unreached)
                raster.blendPixel(column, row, colour,
                                  std::clamp(radius + 0.5 - std::sqrt(squared), 0.0, 1.0));
        }
    }
}

} // namespace

double StrokeText::width() const
{
    double units = 0;
    // Spacing goes between characters only: two digits make 10 + 4 + 10 = 24 units, or 48 pixels
    // at a cap height of 32. Empty text is 0 wide.
    for (std::size_t i = 0; i < text.size(); ++i)
        units += glyphWidth(text[i]) + (i + 1 < text.size() ? kLetterSpacing : 0);
    return units * capHeight / kDesignCapHeight;
}

void StrokeText::draw(Raster& raster, double x, double top, Colour colour, double halo) const
{
    const double scale = capHeight / kDesignCapHeight;
    std::vector<Segment> segments;
    double originX = x;
    for (char character : text) {
        if (const StrokeGlyph* glyph = glyphFor(character)) {
            const auto placed = [&](Point point) {
                return Point{originX + point.x * scale, top + point.y * scale};
            };
            for (const Stroke& stroke : glyph->strokes) {
                // The loop below needs two points for a segment, so a dot is added as a segment of
                // no length.
                if (stroke.size() == 1) // a dot
                    segments.push_back({placed(stroke[0]), placed(stroke[0])});
                for (std::size_t i = 0; i + 1 < stroke.size(); ++i)
                    segments.push_back({placed(stroke[i]), placed(stroke[i + 1])});
            }
        }
        // Outside the glyph test, so that characters without a glyph still take up their room.
        originX += (glyphWidth(character) + kLetterSpacing) * scale;
    }
    drawSegments(raster, segments, strokeWidth / 2 + std::max(halo, 0.0), colour);
}
