#include "graphs/cell_rendering.h"

#include "graphs/stroke_font.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nodlux {

namespace {

// Braille dot bits by column and row of the dot inside its cell.
constexpr std::array<std::array<int, 4>, 2> kDotBit = {{{0, 1, 2, 6}, {3, 4, 5, 7}}};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct CellCount {
    std::array<int, 16> colours{};
    int pixels = 0;
    std::uint8_t dots = 0;
};

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

std::string CellPicture::rowText(int row) const {
    std::string out;
    for (int col = 1; col <= columns; ++col) AppendUtf8(out, at(col, row).ch);
    return out;
}

CellPicture RenderCells(const RasterDevice& raster, int columns, int rows) {
    CellPicture picture{columns, rows, {}};
    picture.cells.assign(static_cast<std::size_t>(columns * rows), GraphCell{});
    const int width = raster.width(), height = raster.height();
    const int background = raster.paletteIndexOf(0);

    // Texts are shown as text, so their pixels make no dots.
    std::vector<bool> textPixel(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (const DrawnText& text : raster.texts())
        for (const StrokeSegment& s : TextSegments(text.text, text.left, text.top, text.scale))
            ForEachLinePixel(s.x1, s.y1, s.x2, s.y2, [&](int x, int y) {
                if (x >= 0 && y >= 0 && x < width && y < height)
                    textPixel[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)] = true;
            });

    std::vector<CellCount> counts(static_cast<std::size_t>(columns * rows));
    for (int y = 0; y < height; ++y) {
        const int dotRow = y * 4 * rows / height;
        for (int x = 0; x < width; ++x) {
            const int dotCol = x * 2 * columns / width;
            CellCount& cell = counts[static_cast<std::size_t>((dotRow / 4) * columns + dotCol / 2)];
            ++cell.pixels;
            const int colour = raster.paletteIndexAt(x, y);
            if (colour == background ||
                textPixel[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)])
                continue;
            ++cell.colours[static_cast<std::size_t>(colour)];
            cell.dots = static_cast<std::uint8_t>(
                cell.dots | (1 << kDotBit[static_cast<std::size_t>(dotCol % 2)]
                                         [static_cast<std::size_t>(dotRow % 4)]));
        }
    }

    for (std::size_t i = 0; i < counts.size(); ++i) {
        const CellCount& count = counts[i];
        GraphCell& cell = picture.cells[i];
        cell.bg = static_cast<std::uint8_t>(background);
        int most = -1;
        for (int c = 0; c < 16; ++c)
            if (count.colours[static_cast<std::size_t>(c)] > 0 &&
                (most < 0 || count.colours[static_cast<std::size_t>(c)] >
                                 count.colours[static_cast<std::size_t>(most)]))
                most = c;
        if (most < 0) continue;
        if (2 * count.colours[static_cast<std::size_t>(most)] >= count.pixels) {
            cell.bg = static_cast<std::uint8_t>(most); // a filled area, such as the header bar
            continue;
        }
        cell.ch = kBrailleBlank + count.dots;
        cell.fg = static_cast<std::uint8_t>(most);
    }

    // Texts, the last drawn first: it lies on top on the screen too.
    std::vector<std::vector<bool>> taken(static_cast<std::size_t>(rows),
                                         std::vector<bool>(static_cast<std::size_t>(columns)));
    auto free = [&](int row, int start, int length) {
        if (row < 0 || row >= rows || start < 0 || start + length > columns) return false;
        for (int col = std::max(0, start - 1); col <= std::min(columns - 1, start + length); ++col)
            if (taken[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]) return false;
        return true;
    };
    const auto& texts = raster.texts();
    for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
        const std::string_view text = Trimmed(it->text);
        if (text.empty() || it->inkRight < it->inkLeft) continue;
        const int length = std::min(static_cast<int>(text.size()), columns);
        const double centreCol = (it->inkLeft + it->inkRight + 1) / 2.0 * columns / width;
        const int centreY = (it->inkTop + it->inkBottom) / 2;
        const int row = std::clamp(centreY * rows / height, 0, rows - 1);
        const int start = std::clamp(static_cast<int>(std::lround(centreCol - length / 2.0)), 0,
                                     columns - length);

        static constexpr std::array<std::array<int, 2>, 17> kNearby = {{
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
        for (const auto& [dRow, dCol] : kNearby) {
            const int r = row + dRow, s = start + dCol;
            if (!free(r, s, length)) continue;
            int fg = raster.paletteIndexOf(it->colour);
            for (int k = 0; k < length; ++k) {
                GraphCell& cell = picture.at(s + k + 1, r + 1);
                // A text in its own background colour would vanish.
                if (fg == cell.bg) fg = cell.bg == 15 ? 0 : 15;
                cell.ch = static_cast<unsigned char>(text[static_cast<std::size_t>(k)]);
                cell.fg = static_cast<std::uint8_t>(fg);
                taken[static_cast<std::size_t>(r)][static_cast<std::size_t>(s + k)] = true;
            }
            break;
        }
    }
    return picture;
}

} // namespace nodlux
