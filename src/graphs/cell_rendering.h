#pragma once
// A raster screen drawn in character cells, for terminals without pixel
// graphics: lines as braille dots (2 x 4 per cell) or, where the terminal
// shows no braille, as ASCII characters (2 x 2 parts per cell: - _ | / \ and
// the like), solid areas as coloured cells, and the texts of the screen as
// text.
#include "graphs/raster_device.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nodlux {

struct GraphCell {
    char32_t ch = U' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool operator==(const GraphCell&) const = default;
};

struct CellPicture {
    int columns = 0;
    int rows = 0;
    std::vector<GraphCell> cells; // row by row

    // Columns and rows from 1.
    const GraphCell& at(int col, int row) const {
        return cells.at(static_cast<std::size_t>((row - 1) * columns + (col - 1)));
    }
    GraphCell& at(int col, int row) {
        return cells.at(static_cast<std::size_t>((row - 1) * columns + (col - 1)));
    }
    // The characters of one row as UTF-8.
    std::string rowText(int row) const;
};

// The braille character with the given dots: bit 0 to 7 are dots 1 to 8.
inline constexpr char32_t kBrailleBlank = U'\u2800';

enum class CellDots { Braille, Ascii };

// The whole screen in columns x rows cells (80 x 25 by default). A cell
// mostly covered by one colour is filled with it; otherwise each dot shows
// whether any of its pixels differs from the background, in the cell's most
// frequent colour. Texts are written over that, later texts first where two
// would collide; one that finds no free place nearby is left out.
CellPicture RenderCells(const RasterDevice& raster, int columns = 80, int rows = 25,
                        CellDots dots = CellDots::Braille);

// The ASCII character of the quarters of a cell that hold ink: bit 0 top
// left, 1 top right, 2 bottom left, 3 bottom right.
char AsciiCellCharacter(int quarters);

} // namespace nodlux
