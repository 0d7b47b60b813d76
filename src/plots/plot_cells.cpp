/*
 * Turns a laid-out plot into terminal output. The drawing's lines, marks and regions are set as
 * dots in a grid, the dots of each cell are packed into one character, and the drawing's texts are
 * written over the result; ASCII output adds its major grid lines between those last two steps.
 * Layout, dots and labels take the size of a cell from one function, so a position divided by that
 * size gives its cell. Apart from that path, the cursor functions read values from the plot's
 * curves, and the sixel encoder works on RGB pixels alone.
 */
#include "plots/plot_cells.h"

#include "plots/bode_plot.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace nodlux {

namespace {

struct DotSize {
    int x = 2, y = 4;
};

// Layout, raster and label placing all scale by this size, so they must get it from here to stay
// aligned. 80 x 24 cells are 160 x 96 dots in braille and 160 x 48 in ASCII. The bit tables below
// fit these two sizes and no others.
DotSize DotsOf(PlotCellDots dots) {
    return dots == PlotCellDots::Braille ? DotSize{2, 4} : DotSize{2, 2};
}

// The dots of a picture, column x, row y.
class DotGrid {
  public:
    DotGrid(int width, int height)
        : width_(width), height_(height), dots_(static_cast<std::size_t>(width * height)) {}

    // Dots outside the picture are dropped, so shapes may run past its edges without being clipped
    // first.
    void set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_)
            dots_[static_cast<std::size_t>(y * width_ + x)] = true;
    }
    bool at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_ &&
               dots_[static_cast<std::size_t>(y * width_ + x)];
    }
    // Every `spacing`-th dot of the line from a to b.
    void line(DrawnPoint a, DrawnPoint b, int spacing = 1) {
        // The ends are rounded to whole dots. When both round to the same dot, that dot is still
        // set, which is how a mark gets its single dot.
        int x1 = static_cast<int>(std::lround(a.x)), y1 = static_cast<int>(std::lround(a.y));
        const int x2 = static_cast<int>(std::lround(b.x)), y2 = static_cast<int>(std::lround(b.y));
        // Bresenham's integer stepping: dy is kept negative so that one error term weighs both
        // axes, and a step may move along x, along y or along both.
        const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
        const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
        int error = dx + dy, step = 0;
        for (;;) {
            // With spacing 3, a line from x = 0 to x = 6 sets 0, 3 and 6. The count starts again
            // with each call, so a path of many short segments gets at least the first dot of
            // each.
            if (step++ % spacing == 0) set(x1, y1);
            if (x1 == x2 && y1 == y2) break;
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x1 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y1 += sy;
            }
        }
    }

  private:
    int width_, height_;
    // Row after row: the dot at x, y has the index y * width_ + x.
    std::vector<bool> dots_;
};

// Braille dots 1 to 8 by position in the cell: column, row.
constexpr std::array<std::array<int, 4>, 2> kBrailleBits{{{0, 1, 2, 6}, {3, 4, 5, 7}}};

// The ASCII character of a cell's quarters: bit 0 top left, 1 top right, 2
// bottom left, 3 bottom right.
char AsciiOf(int quarters) {
    static constexpr char kCharacters[16] = {' ', '\'', '\'', '-', '.', '|', '/', '+',
                                             '.', '\\', '|',  '+', '_', '+', '+', '#'};
    // The mask keeps the index inside the table. Quarters 9, top left and bottom right, give the
    // backslash; 6, the other diagonal, gives the slash.
    return kCharacters[quarters & 15];
}

// Writes text from column rightwards, one code point a cell. Characters that fall outside the row,
// and whole texts outside the rows, are dropped, so lines keep their length.
void Place(std::vector<std::u32string>& lines, int column, int row, const std::u32string& text) {
    if (row < 0 || row >= static_cast<int>(lines.size())) return;
    std::u32string& line = lines[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = column + static_cast<int>(i);
        if (c >= 0 && c < static_cast<int>(line.size()))
            line[static_cast<std::size_t>(c)] = text[i];
    }
}

std::string Number(double value) {
    // An undefined value, such as a curve's gap at the cursor, reads as a dash instead of "nan".
    if (!std::isfinite(value)) return "—";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4g", value);
    std::string text = buffer;
    // Only the sign in front becomes a true minus; that of an exponent stays ASCII. So -6.4312
    // reads "−6.431" and 0.00001 reads "1e-05".
    if (text.front() == '-') text.replace(0, 1, "−");
    return text;
}

// The centre of a mark's outline: its one dot in the cells.
DrawnPoint CentreOf(const DrawnPath& path) {
    double x = 0, y = 0;
    for (const DrawnPoint& p : path.points) {
        x += p.x;
        y += p.y;
    }
    // The mean of the points is the centre because a mark's outline is evenly spaced around it.
    // The path must have points, or this divides by zero; the caller checks.
    const double n = static_cast<double>(path.points.size());
    return {x / n, y / n};
}

// A shaded region as a sparse diagonal hatch over its box (a
// mask's regions are rectangles on the panel).
void Hatch(DotGrid& grid, const DrawnPath& path) {
    // The box starts at the first point, so the path must not be empty.
    double left = path.points.front().x, right = left, top = path.points.front().y, bottom = top;
    for (const DrawnPoint& p : path.points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Only dots inside the box are visited, hence ceil at the low edges and floor at the high
    // ones. Row 0 sets x = 0, 8, 16, row 2 sets 6, 14 and row 4 sets 4, 12, so the hatch leans
    // without hiding curves.
    for (int y = static_cast<int>(std::ceil(top)); y <= static_cast<int>(std::floor(bottom)); ++y)
        for (int x = static_cast<int>(std::ceil(left)); x <= static_cast<int>(std::floor(right));
             ++x)
            if ((x + y) % 8 == 0 && y % 2 == 0) grid.set(x, y);
}

// The dots of the drawing's lines, marks and shaded regions. Minor grid lines and dashed
// lines are left out; major grid lines are dotted, and in ASCII are whole
// cells (see WithAsciiGrid).
DotGrid DotsOfDrawing(const Drawing& drawing, int columns, int rows, PlotCellDots dots) {
    const DotSize size = DotsOf(dots);
    DotGrid grid(columns * size.x, rows * size.y);
    for (const DrawnItem& item : drawing.items) {
        const auto* path = std::get_if<DrawnPath>(&item);
        if (path && path->role == DrawnRole::Region && !path->points.empty()) Hatch(grid, *path);
        // A path without a stroke has no outline to draw: bands and the white grounds of labels
        // leave no dots, and a mark shrinks to one. A region in a panel has a stroke too, so it
        // goes on and gets its edges after the hatch.
        if (!path || !path->stroke) {
            if (path && path->role == DrawnRole::Mark && !path->points.empty()) {
                const DrawnPoint centre = CentreOf(*path);
                grid.line(centre, centre);
            }
            continue;
        }
        if (path->role == DrawnRole::GridMinor || path->dashed) continue;
        if (dots == PlotCellDots::Ascii && path->role == DrawnRole::GridMajor) continue;
        // Grid lines take every third dot, so that they stay apart from the curves, which are
        // solid.
        const int spacing =
            path->role == DrawnRole::GridMajor || path->role == DrawnRole::SmithGrid ? 3 : 1;
        for (std::size_t i = 0; i + 1 < path->points.size(); ++i)
            grid.line(path->points[i], path->points[i + 1], spacing);
        // Filled outlines do not repeat their first point, so the closing edge is added here. An
        // open curve has no fill and stays open.
        if (path->fill) grid.line(path->points.back(), path->points.front(), spacing); // closed
    }
    return grid;
}

// The character of the dots of one cell.
char32_t CellCharacter(const DotGrid& grid, int column, int row, PlotCellDots dots) {
    const DotSize size = DotsOf(dots);
    int bits = 0;
    for (int dx = 0; dx < size.x; ++dx)
        for (int dy = 0; dy < size.y; ++dy) {
            if (!grid.at(column * size.x + dx, row * size.y + dy)) continue;
            // In braille, a dot at column 1, row 2 of the cell sets bit 5, which gives the
            // character 0x2820. In ASCII, the quarter at column 1, row 1 sets bit 3.
            bits |=
                dots == PlotCellDots::Braille
                    ? 1 << kBrailleBits[static_cast<std::size_t>(dx)][static_cast<std::size_t>(dy)]
                    : 1 << (dy * 2 + dx);
        }
    if (dots == PlotCellDots::Ascii) return char32_t(AsciiOf(bits));
    // A cell without dots is a plain space rather than the blank braille pattern.
    return bits ? char32_t(0x2800 + bits) : U' ';
}

PlotCells CellsOf(const DotGrid& grid, int columns, int rows, PlotCellDots dots) {
    PlotCells cells;
    cells.columns = columns;
    cells.rows = rows;
    for (int row = 0; row < rows; ++row) {
        std::u32string line;
        for (int column = 0; column < columns; ++column)
            line += CellCharacter(grid, column, row, dots);
        // There are exactly rows lines of columns characters each; the grid and label steps index
        // cells on that ground.
        cells.lines.push_back(line);
    }
    return cells;
}

// The cells from..to (exclusive) that a grid line from a to b crosses, along
// its own direction, at 2 x 2 dots a cell.
struct CellRun {
    bool vertical = false;
    int column = 0, row = 0; // where it starts
    int from = 0, to = 0;
};

CellRun RunOf(DrawnPoint a, DrawnPoint b) {
    const DotSize size = DotsOf(PlotCellDots::Ascii);
    CellRun run;
    // The tolerance absorbs rounding in the layout. A line that is not vertical is taken as
    // horizontal, which suits grid lines.
    run.vertical = std::fabs(a.x - b.x) < 1e-9;
    run.column = static_cast<int>(std::floor(a.x / size.x));
    run.row = static_cast<int>(std::floor(a.y / size.y));
    const double low = run.vertical ? std::min(a.y, b.y) : std::min(a.x, b.x);
    const double high = run.vertical ? std::max(a.y, b.y) : std::max(a.x, b.x);
    const double step = run.vertical ? size.y : size.x;
    // For a horizontal line from x = 20 to x = 60 at y = 13, the row is 6, from is 10 and to is
    // 30.
    run.from = static_cast<int>(std::floor(low / step));
    run.to = static_cast<int>(std::floor(high / step));
    return run;
}

// ASCII cells with the major grid lines as ':' and '.' in their empty cells.
PlotCells WithAsciiGrid(PlotCells cells, const Drawing& drawing) {
    for (const DrawnItem& item : drawing.items) {
        const auto* path = std::get_if<DrawnPath>(&item);
        if (!path || path->role != DrawnRole::GridMajor || path->points.size() != 2) continue;
        const CellRun run = RunOf(path->points[0], path->points[1]);
        // Both end cells are left out, since the panel's frame runs through them: a run from 10 to
        // 30 fills cells 11 to 29.
        for (int i = run.from + 1; i < run.to; ++i) {
            const int c = run.vertical ? run.column : i, r = run.vertical ? i : run.row;
            if (r < 0 || r >= cells.rows || c < 0 || c >= cells.columns) continue;
            char32_t& cell = cells.lines[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            // Only empty cells are filled, so curves and frame stay whole. Where two grid lines
            // cross, the earlier one keeps the cell; a panel's vertical lines come first in the
            // drawing, so that is ':'.
            if (cell == U' ') cell = run.vertical ? U':' : U'.';
        }
    }
    return cells;
}

// The cells that hold text: a tick label that would cover one (the ticks
// of a short panel crowd into the same rows) is left out.
class WrittenCells {
  public:
    WrittenCells(int columns, int rows)
        : columns_(columns), rows_(rows),
          written_(static_cast<std::size_t>(rows),
                   std::vector<bool>(static_cast<std::size_t>(columns))) {}

    // Whether a text there would touch one written before, or a cell beside it.
    bool taken(int column, int row, int length) const {
        if (row < 0 || row >= rows_) return false;
        // The range is one cell wider than the text on both sides, so that neighbouring labels
        // keep a space between them. A text of 3 characters at column 10 tests columns 9 to 13.
        for (int c = std::max(column - 1, 0); c < std::min(column + length + 1, columns_); ++c)
            if (written_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)]) return true;
        return false;
    }
    void mark(int column, int row, int length) {
        if (row < 0 || row >= rows_) return;
        for (int c = std::max(column, 0); c < std::min(column + length, columns_); ++c)
            written_[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = true;
    }

  private:
    int columns_, rows_;
    std::vector<std::vector<bool>> written_;
};

// A label's characters as the cells show them, cut to the room it may take.
std::u32string LabelCharacters(const DrawnLabel& text, PlotCellDots dots) {
    const DotSize size = DotsOf(dots);
    std::u32string characters =
        DecodeUtf8(dots == PlotCellDots::Ascii ? AsciiText(text.text) : text.text);
    // The room is in dots: a vertical text spends a cell's height on each character, a horizontal
    // one its width. 50 dots hold 12 braille characters vertically. The cut follows the ASCII
    // spelling, as "deg" takes more cells than "°". A room of 0 sets no limit.
    if (text.room > 0)
        characters.resize(
            std::min(characters.size(),
                     static_cast<std::size_t>(text.room / (text.vertical ? size.y : size.x))));
    return characters;
}

// The first column of a horizontal label of length characters anchored at
// column, kept on the screen.
int LabelStart(const DrawnLabel& text, int column, int length, int columns) {
    // For 5 characters at column 10, the start is 10, 8 or 6 for the three anchors; with the last,
    // the text ends on the column itself.
    const int start = text.anchor == TextAnchor::Start    ? column
                      : text.anchor == TextAnchor::Middle ? column - length / 2
                                                          : column - length + 1;
    // The inner max keeps the upper bound from falling below 0, which clamp requires. A text wider
    // than the screen starts at column 0 and loses its tail in Place.
    return std::clamp(start, 0, std::max(columns - length, 0));
}

// The cells with the drawing's texts over the dots.
PlotCells WithLabels(PlotCells cells, const Drawing& drawing, PlotCellDots dots) {
    const DotSize size = DotsOf(dots);
    WrittenCells written(cells.columns, cells.rows);
    for (const DrawnItem& item : drawing.items) {
        const auto* text = std::get_if<DrawnLabel>(&item);
        if (!text) continue;
        const std::u32string characters = LabelCharacters(*text, dots);
        const int length = static_cast<int>(characters.size());
        const int column = static_cast<int>(std::floor(text->at.x / size.x));
        // A baseline exactly on the edge between two cells belongs to the row above it. The notes'
        // baseline is 3 fonts down, 12 dots in braille: 11.99 / 4 gives row 2, where 12 / 4 would
        // give row 3.
        const int row = static_cast<int>(std::floor((text->at.y - 0.01) / size.y));
        if (text->vertical) {
            // One character a row, centred on the label's row and one column left of its point.
            // Vertical texts are not entered in written, so they do not push tick labels out.
            for (int i = 0; i < length; ++i)
                Place(cells.lines, std::max(column - 1, 0), row - length / 2 + i,
                      std::u32string(1, characters[static_cast<std::size_t>(i)]));
            continue;
        }
        const int start = LabelStart(*text, column, length, cells.columns);
        // Only tick labels give way, and only to texts earlier in the drawing; titles and other
        // labels are written regardless.
        if (text->kind == "tick" && written.taken(start, row, length)) continue;
        Place(cells.lines, start, row, characters);
        written.mark(start, row, length);
    }
    return cells;
}

} // namespace

std::string PlotCells::text() const {
    std::string out;
    for (const std::u32string& line : lines) {
        for (const char32_t c : line) AppendUtf8(out, c);
        out += '\n';
    }
    return out;
}

std::string AsciiText(const std::string& text) {
    static constexpr std::pair<const char*, const char*> kSpellings[] = {
        {"−", "-"}, {"µ", "u"}, {"°", "deg"}, {"Ω", "ohm"}, {"∠", "<"}, {"·", "-"}, {"—", "-"},
    };
    std::string out = text;
    // The replacements are plain ASCII, so the search can go on from the same place without
    // finding its own output. The length replaced is in bytes, as these characters take several in
    // UTF-8.
    for (const auto& [from, to] : kSpellings)
        for (auto at = out.find(from); at != std::string::npos; at = out.find(from, at))
            out.replace(at, std::string_view(from).size(), to);
    std::string ascii;
    // Whatever has no spelling above becomes one '?' a character, not one a byte. "−90° ∞" ends as
    // "-90deg ?".
    for (const char32_t c : DecodeUtf8(out)) ascii += c < 0x80 ? static_cast<char>(c) : '?';
    return ascii;
}

// The metrics make the layout's font one cell high and its characters one cell wide: 4 and 0.5 in
// braille, 2 and 1 in ASCII. DrawPlot lays out at least 40 x 30 dots, so on a smaller screen the
// drawing is larger than the cells and is cut at their edge.
Drawing CellDrawing(const Plot& plot, int columns, int rows, PlotCellDots dots,
                    std::optional<double> cursor) {
    const DotSize size = DotsOf(dots);
    // A character is one cell: size.y dots high, size.x wide.
    return DrawPlot(plot, columns * size.x, rows * size.y, cursor,
                    {static_cast<double>(size.y), static_cast<double>(size.x) / size.y});
}

PlotCells DrawPlotCells(const Plot& plot, int columns, int rows, PlotCellDots dots,
                        std::optional<double> cursor) {
    const Drawing drawing = CellDrawing(plot, columns, rows, dots, cursor);
    PlotCells cells = CellsOf(DotsOfDrawing(drawing, columns, rows, dots), columns, rows, dots);
    // The order matters: the grid fills only empty cells, so it needs the curves first, and the
    // labels come last because the spaces inside a text would otherwise be filled with grid
    // characters.
    if (dots == PlotCellDots::Ascii) cells = WithAsciiGrid(std::move(cells), drawing);
    return WithLabels(std::move(cells), drawing, dots);
}

std::vector<CursorValue> CursorValues(const Plot& plot, double frequency) {
    std::vector<CursorValue> values;
    for (const PlotPanel& panel : plot.panels)
        for (const PlotCurve& curve : panel.curves)
            values.push_back({panel.y.title, curve.role == CurveRole::Single ? "" : curve.label,
                              ValueAt(curve.points, frequency, plot.frequency.scale)});
    return values;
}

std::string CursorReadout(const Plot& plot, double frequency) {
    std::string text = EngineeringLabel(frequency, "Hz");
    for (const PlotPanel& panel : plot.panels) {
        // The nominal (or single) value, the limits after it in brackets.
        std::string main, lower, upper;
        for (const PlotCurve& curve : panel.curves) {
            const std::string value =
                Number(ValueAt(curve.points, frequency, plot.frequency.scale));
            // Limits are told apart by these exact labels. A limit curve named otherwise would be
            // taken as the main value, and the last such curve wins.
            if (curve.label == "upper limit")
                upper = value;
            else if (curve.label == "lower limit")
                lower = value;
            else
                main = value;
        }
        text += "  " + panel.y.title + ": " + main;
        // The brackets depend on the lower limit alone. An undefined limit still counts, because
        // its text is a dash and not empty.
        if (!lower.empty())
            text += (main.empty() ? "" : " ") + ("(" + lower + " to " + upper + ")");
    }
    return text;
}

std::string EncodePlotSixel(const PlotPixels& pixels) {
    // Rounds to the nearest of the levels 0 to 5: 127 gives 762 / 255 = 2, 128 gives 767 / 255 =
    // 3, and 255 gives 5.
    const auto level = [](std::uint8_t channel) { return (channel * 5 + 127) / 255; };
    std::vector<int> colour(static_cast<std::size_t>(pixels.width) *
                            static_cast<std::size_t>(pixels.height));
    std::array<bool, 216> used{};
    for (std::size_t i = 0; i < colour.size(); ++i) {
        // The three levels form one number in base 6, from 0 to 215, which serves as the colour
        // register too. The pixels must hold 3 bytes for each of width * height.
        const int c = level(pixels.rgb[i * 3]) * 36 + level(pixels.rgb[i * 3 + 1]) * 6 +
                      level(pixels.rgb[i * 3 + 2]);
        colour[i] = c;
        used[static_cast<std::size_t>(c)] = true;
    }
    std::string out =
        "\x1bPq\"1;1;" + std::to_string(pixels.width) + ";" + std::to_string(pixels.height);
    for (int c = 0; c < 216; ++c) {
        if (!used[static_cast<std::size_t>(c)]) continue;
        // Colour registers take percentages.
        out += "#" + std::to_string(c) + ";2;" + std::to_string(c / 36 * 20) + ";" +
               std::to_string(c / 6 % 6 * 20) + ";" + std::to_string(c % 6 * 20);
    }
    // A sixel character covers six rows, so the image goes out in bands of six, each drawn once
    // for every colour that occurs in it. The last band may be shorter.
    for (int band = 0; band < pixels.height; band += 6) {
        bool first = true;
        for (int c = 0; c < 216; ++c) {
            if (!used[static_cast<std::size_t>(c)]) continue;
            std::string row;
            bool any = false;
            // Runs of the same sixel as !COUNT CHARACTER.
            char previous = 0;
            int run = 0;
            const auto flush = [&] {
                // A run of 4 takes three characters as "!4x"; up to 3, the plain characters are no
                // longer than the count.
                if (run > 3)
                    row += "!" + std::to_string(run) + previous;
                else
                    row.append(static_cast<std::size_t>(run), previous);
            };
            for (int x = 0; x < pixels.width; ++x) {
                int bits = 0;
                for (int dy = 0; dy < 6 && band + dy < pixels.height; ++dy)
                    if (colour[static_cast<std::size_t>((band + dy) * pixels.width + x)] == c)
                        bits |= 1 << dy;
                any |= bits != 0;
                // Bit 0 is the top row, and 63 shifts the six bits into the printable range from
                // '?' to '~'. A '?' leaves its pixels to the other colours.
                const char ch = static_cast<char>(63 + bits);
                if (run > 0 && ch == previous) {
                    ++run;
                } else {
                    if (run > 0) flush();
                    previous = ch;
                    run = 1;
                }
            }
            // A colour used elsewhere in the image but not in this band is skipped; otherwise the
            // last run, which the loop leaves open, is written.
            if (!any) continue;
            flush();
            // "$" returns to the left edge so that the next colour overlays the same band; the "-"
            // after the loop moves on to the next band.
            out += (first ? "" : "$") + ("#" + std::to_string(c)) + row;
            first = false;
        }
        out += "-";
    }
    out += "\x1b\\";
    return out;
}

} // namespace nodlux
