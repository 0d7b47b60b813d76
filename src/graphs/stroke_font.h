#pragma once
// The small stroked font: every printable ASCII character drawn as a few
// line segments on a grid of whole pixels at its natural size.
#include <string_view>
#include <vector>

namespace nodlux {

// Capitals and digits fill rows 0 to 6 of a glyph (baseline on row 6);
// lower-case letters start on row 2; descenders reach row 8.
inline constexpr int kFontCapHeight = 7;
inline constexpr int kFontHeight = 9;
// Centred text hangs from its point this many rows below the top of the
// capitals, so a label sits in the gap a layout leaves under its point.
inline constexpr int kFontCentreRow = 2;

struct StrokeSegment {
    int x1, y1, x2, y2;
};

// The advance of one character at scale 1 (glyph width plus one blank
// column); characters outside 32..126 advance like a blank.
int GlyphAdvance(char ch);
// The width in pixels of a text: its advances less the trailing blank column.
int TextWidth(std::string_view text, int scale = 1);
// The segments of a text whose top left corner is (left, top); a segment
// with equal ends is a single dot.
std::vector<StrokeSegment> TextSegments(std::string_view text, int left, int top, int scale = 1);

} // namespace nodlux
