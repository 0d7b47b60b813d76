#include "graphs/cell_rendering.h"

#include "graphs/stroke_font.h"
#include "text/trim.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace nodlux {

namespace {

// Braille dot bits by column and row of the dot inside its cell.
constexpr std::array<std::array<int, 4>, 2> kDotBit = {{{0, 1, 2, 6}, {3, 4, 5, 7}}};

struct CellCount {
    std::array<int, 16> colours{};
    int pixels = 0;
    std::uint8_t dots = 0;
};

std::size_t PixelIndex(const RasterDevice& raster, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(raster.width()) +
           static_cast<std::size_t>(x);
}

// The pixels of the texts' letters: texts are shown as text, so these make no dots.
std::vector<bool> TextPixels(const RasterDevice& raster) {
    const int width = raster.width(), height = raster.height();
    std::vector<bool> textPixel(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (const DrawnText& text : raster.texts())
        for (const StrokeSegment& segment :
             TextSegments(text.text, text.left, text.top, text.scale))
            ForEachLinePixel(segment.x1, segment.y1, segment.x2, segment.y2, [&](int x, int y) {
                if (x >= 0 && y >= 0 && x < width && y < height)
                    textPixel[PixelIndex(raster, x, y)] = true;
            });
    return textPixel;
}

// For each cell: its pixels, how many of them have each colour other than the
// background, and the braille dots those fall in.
std::vector<CellCount> CountCells(const RasterDevice& raster, const std::vector<bool>& textPixel,
                                  int columns, int rows) {
    const int width = raster.width(), height = raster.height();
    const int background = raster.paletteIndexOf(0);
    std::vector<CellCount> counts(static_cast<std::size_t>(columns * rows));
    for (int y = 0; y < height; ++y) {
        const int dotRow = y * 4 * rows / height;
        for (int x = 0; x < width; ++x) {
            const int dotCol = x * 2 * columns / width;
            CellCount& cell = counts[static_cast<std::size_t>((dotRow / 4) * columns + dotCol / 2)];
            ++cell.pixels;
            const int colour = raster.paletteIndexAt(x, y);
            if (colour == background || textPixel[PixelIndex(raster, x, y)]) continue;
            ++cell.colours[static_cast<std::size_t>(colour)];
            cell.dots = static_cast<std::uint8_t>(
                cell.dots | (1 << kDotBit[static_cast<std::size_t>(dotCol % 2)]
                                         [static_cast<std::size_t>(dotRow % 4)]));
        }
    }
    return counts;
}

// The quarters of a cell that its braille dots fall in.
int Quarters(std::uint8_t dots) {
    int quarters = 0;
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < 4; ++row)
            if (dots & (1 << kDotBit[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)]))
                quarters |= 1 << ((row / 2) * 2 + col);
    return quarters;
}

// The dots of one half column of a cell (0 left, 1 right), top to bottom, as
// bits 0 to 3.
int HalfColumnDots(std::uint8_t dots, int col) {
    int half = 0;
    for (int row = 0; row < 4; ++row)
        if (dots & (1 << kDotBit[static_cast<std::size_t>(col)][static_cast<std::size_t>(row)]))
            half |= 1 << row;
    return half;
}

// The ASCII character of a cell's dots. Dots in one half column only that are
// not one run from top to bottom are short lines across it (the ticks beside
// the y axis, 7 pixels apart), not a line along it.
char AsciiCharacterOfDots(std::uint8_t dots) {
    const int left = HalfColumnDots(dots, 0), right = HalfColumnDots(dots, 1);
    const int half = left == 0 ? right : right == 0 ? left : 0;
    if (half != 0) {
        const int run = half >> std::countr_zero(static_cast<unsigned>(half));
        if ((run & (run + 1)) != 0) return '-';
    }
    return AsciiCellCharacter(Quarters(dots));
}

// A cell mostly of one colour is filled with it; one with less is braille
// dots or an ASCII character in its most frequent colour; one with none
// stays background.
GraphCell ShadedCell(const CellCount& count, int background, CellDots dots) {
    GraphCell cell;
    cell.bg = static_cast<std::uint8_t>(background);
    int most = -1;
    for (int colour = 0; colour < 16; ++colour)
        if (count.colours[static_cast<std::size_t>(colour)] > 0 &&
            (most < 0 || count.colours[static_cast<std::size_t>(colour)] >
                             count.colours[static_cast<std::size_t>(most)]))
            most = colour;
    if (most < 0) return cell;
    if (2 * count.colours[static_cast<std::size_t>(most)] >= count.pixels) {
        cell.bg = static_cast<std::uint8_t>(most); // a filled area, such as the header bar
        return cell;
    }
    cell.ch = dots == CellDots::Braille ? kBrailleBlank + count.dots
                                        : static_cast<char32_t>(AsciiCharacterOfDots(count.dots));
    cell.fg = static_cast<std::uint8_t>(most);
    return cell;
}

// The places tried for a text, in order: where it belongs, then up to three
// columns either way, then the rows above and below.
constexpr std::array<std::array<int, 2>, 17> kNearby = {{
    {0, 0},
    {0, 1},
    {0, -1},
    {0, 2},
    {0, -2},
    {0, 3},
    {0, -3},
    {1, 0},
    {-1, 0},
    {1, 1},
    {1, -1},
    {-1, 1},
    {-1, -1},
    {1, 2},
    {1, -2},
    {-1, 2},
    {-1, -2},
}};

// The cells texts already hold, from 0.
class TakenCells {
  public:
    TakenCells(int columns, int rows)
        : columns_(columns), rows_(rows),
          taken_(static_cast<std::size_t>(rows),
                 std::vector<bool>(static_cast<std::size_t>(columns))) {}

    // Whether a text of length fits at (start, row) on the picture with a free
    // cell, or the edge, on either side.
    bool fits(int row, int start, int length) const {
        if (row < 0 || row >= rows_ || start < 0 || start + length > columns_) return false;
        for (int col = std::max(0, start - 1); col <= std::min(columns_ - 1, start + length); ++col)
            if (taken_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]) return false;
        return true;
    }
    void take(int row, int col) {
        taken_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = true;
    }

  private:
    int columns_, rows_;
    std::vector<std::vector<bool>> taken_;
};

// Writes one text at the first free place near where its letters were drawn;
// a text with no free place nearby is left out.
void PlaceText(const RasterDevice& raster, const DrawnText& drawn, CellPicture& picture,
               TakenCells& taken) {
    const std::string_view text = Trimmed(drawn.text);
    if (text.empty() || drawn.inkRight < drawn.inkLeft) return;
    const int columns = picture.columns, rows = picture.rows;
    const int length = std::min(static_cast<int>(text.size()), columns);
    const double centreCol = (drawn.inkLeft + drawn.inkRight + 1) / 2.0 * columns / raster.width();
    const int centreY = (drawn.inkTop + drawn.inkBottom) / 2;
    const int row = std::clamp(centreY * rows / raster.height(), 0, rows - 1);
    const int start =
        std::clamp(static_cast<int>(std::lround(centreCol - length / 2.0)), 0, columns - length);
    for (const auto& [rowOffset, colOffset] : kNearby) {
        const int placeRow = row + rowOffset, placeStart = start + colOffset;
        if (!taken.fits(placeRow, placeStart, length)) continue;
        int fg = raster.paletteIndexOf(drawn.colour);
        for (int i = 0; i < length; ++i) {
            GraphCell& cell = picture.at(placeStart + i + 1, placeRow + 1);
            // A text in its own background colour would vanish.
            if (fg == cell.bg) fg = cell.bg == 15 ? 0 : 15;
            cell.ch = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
            cell.fg = static_cast<std::uint8_t>(fg);
            taken.take(placeRow, placeStart + i);
        }
        return;
    }
}

} // namespace

char AsciiCellCharacter(int quarters) {
    // Index: the quarters' bits. A line along the top or bottom half is - or
    // _, along a side |, across (also with a third quarter) / or \, a corner
    // (a tick on a line, the axes' corner) +.
    static constexpr char kCharacters[] = " ''-.|//.\\|\\_++#";
    return kCharacters[quarters & 15];
}

std::string CellPicture::rowText(int row) const {
    std::string out;
    for (int col = 1; col <= columns; ++col) AppendUtf8(out, at(col, row).ch);
    return out;
}

CellPicture RenderCells(const RasterDevice& raster, int columns, int rows, CellDots dots) {
    const std::vector<CellCount> counts = CountCells(raster, TextPixels(raster), columns, rows);
    CellPicture picture{columns, rows, {}};
    const int background = raster.paletteIndexOf(0);
    for (const CellCount& count : counts)
        picture.cells.push_back(ShadedCell(count, background, dots));
    // Texts, the last drawn first: it lies on top on the screen too.
    TakenCells taken(columns, rows);
    const std::vector<DrawnText>& texts = raster.texts();
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) PlaceText(raster, *it, picture, taken);
    return picture;
}

} // namespace nodlux
