/*
 * Holds the glyphs as strings of coordinate digits and turns text into line segments for a caller
 * to draw. FindGlyph maps a character to its table entry; TextSegments decodes the strokes, scales
 * them and moves a pen along by GlyphAdvance. TextWidth sums the same advances, so measured and
 * drawn widths agree. There is no shared mutable state, and characters without a glyph take up a
 * blank's space but give no segments.
 */
#include "graphs/stroke_font.h"

#include <array>
#include <cstddef>

namespace nodlux {

namespace {

// One glyph: its width in pixels and its strokes. A stroke is a polyline
// written as digit pairs "xy" (x to the right, y down from the top of the
// capitals); strokes are separated by blanks; a stroke of one pair is a dot.
struct Glyph {
    // Leaves out the blank column between letters, which GlyphAdvance adds.
    int width;
    // Views a string literal, so pieces cut from it stay valid without copying. For '!', "0004 06"
    // is a line from (0, 0) to (0, 4) and a dot at (0, 6).
    std::string_view strokes;
};

// Entries stand in character code order from 32 to 126 and are found by position, so one inserted
// or moved shifts the glyphs after it. A coordinate is a single digit, which limits a glyph to
// columns and rows 0 to 9.
constexpr std::array<Glyph, 95> kGlyphs = {{
    {3, ""},                                    // ' '
    {1, "0004 06"},                             // !
    {3, "0001 2021"},                           // "
    {5, "1016 3036 0242 0444"},                 // #
    {5, "413010010213334445361605 2027"},       // $
    {5, "0010110100 3545463635 4105"},          // %
    {5, "46130201102031220405162644"},          // &
    {1, "0001"},                                // '
    {3, "20020527"},                            // (
    {3, "00222507"},                            // )
    {5, "2125 1234 3214 0343"},                 // *
    {5, "2125 0343"},                           // +
    {2, "151607"},                              // ,
    {4, "0333"},                                // -
    {2, "0515 0616"},                           // .
    {4, "3006"},                                // /
    {5, "103041453616050110 3214"},             // 0
    {5, "112026 1636"},                         // 1
    {5, "01103041420646"},                      // 2
    {5, "0110304142334445361605 2333"},         // 3
    {5, "30030444 3036"},                       // 4
    {5, "400002324345361605"},                  // 5
    {5, "413010010516364543321203"},            // 6
    {5, "0040412426"},                          // 7
    {5, "103041423313020110 1304051636454433"}, // 8
    {5, "051636454130100103143443"},            // 9
    {2, "0212 0313 0515 0616"},                 // :
    {2, "0212 0313 151607"},                    // ;
    {4, "300336"},                              // <
    {4, "0232 0434"},                           // =
    {4, "003306"},                              // >
    {5, "0110304142332324 26"},                 // ?
    {6, "4616050110405154 5444 4222244442"},    // @
    {5, "0602204246 0444"},                     // A
    {5, "06003041423344453606 0333"},           // B
    {5, "4130100105163645"},                    // C
    {5, "00304145360600"},                      // D
    {5, "40000646 0333"},                       // E
    {5, "400006 0333"},                         // F
    {5, "41301001051636454323"},                // G
    {5, "0006 4046 0343"},                      // H
    {3, "0020 1016 0626"},                      // I
    {5, "4045361605"},                          // J
    {5, "0006 401346 0313"},                    // K
    {5, "000646"},                              // L
    {7, "0600336066"},                          // M
    {5, "06004640"},                            // N
    {5, "103041453616050110"},                  // O
    {5, "06003041423303"},                      // P
    {5, "103041453616050110 2446"},             // Q
    {5, "06003041423303 2346"},                 // R
    {5, "413010010213334445361605"},            // S
    {5, "0040 2026"},                           // T
    {5, "000516364540"},                        // U
    {5, "0002264240"},                          // V
    {7, "0006336660"},                          // W
    {5, "00014546 40410506"},                   // X
    {5, "0001224140 2226"},                     // Y
    {5, "004041050646"},                        // Z
    {3, "20000727"},                            // [
    {4, "0036"},                                // backslash
    {3, "00202707"},                            // ]
    {5, "022042"},                              // ^
    {5, "0747"},                                // _
    {2, "0011"},                                // `
    {5, "12324346 441405163645"},               // a
    {5, "00063645433202"},                      // b
    {5, "421203051646"},                        // c
    {5, "40461605031242"},                      // d
    {5, "044443321203051646"},                  // e
    {4, "30201116 0222"},                       // f
    {5, "421203041545 4247381807"},             // g
    {5, "0006 0312324346"},                     // h
    {1, "0206 00"},                             // i
    {3, "22271808 20"},                         // j
    {4, "0006 321436 0414"},                    // k
    {2, "000516"},                              // l
    {7, "0206 0312223336 3342526366"},          // m
    {5, "0206 0312324346"},                     // n
    {5, "123243453616050312"},                  // o
    {5, "0208 023243453606"},                   // p
    {5, "4248 421203051646"},                   // q
    {4, "0206 03122233"},                       // r
    {5, "4212031434453606"},                    // s
    {4, "10152636 0232"},                       // t
    {5, "0205163645 4246"},                     // u
    {5, "0203264342"},                          // v
    {7, "020516263546566562 3335"},             // w
    {5, "0246 4206"},                           // x
    {5, "02041545 4247381807"},                 // y
    {5, "02420646"},                            // z
    {3, "20111203141627"},                      // {
    {1, "0007"},                                // |
    {3, "00111223141607"},                      // }
    {5, "0312223342"},                          // ~
}};

// Returns a pointer into the static table, or null outside 32 to 126. 'A' is code 65 and so entry
// 33. The cast makes bytes above 127 read as large codes whether or not char is signed.
const Glyph* FindGlyph(char ch) {
    const int code = static_cast<unsigned char>(ch);
    if (code < 32 || code > 126) return nullptr;
    return &kGlyphs[static_cast<std::size_t>(code - 32)];
}

// Does not check its argument: it relies on strokes holding nothing but digits once the blanks are
// split off.
int Digit(char c) {
    return c - '0';
}

} // namespace

// 'A' advances 5 + 1 = 6 pixels, and a character without a glyph 3 + 1 = 4, like a blank.
int GlyphAdvance(char ch) {
    const Glyph* glyph = FindGlyph(ch);
    return (glyph ? glyph->width : kGlyphs[0].width) + 1;
}

// For "Hi" at scale 2 the advances are 6 and 2, so the width is (8 - 1) * 2 = 14. An empty text
// has no trailing column to take off and must return 0, or the result would be negative.
int TextWidth(std::string_view text, int scale) {
    int width = 0;
    for (const char ch : text) width += GlyphAdvance(ch);
    return text.empty() ? 0 : (width - 1) * scale;
}

// Segments come out in text order and, within a glyph, in stroke order. Nothing is clipped, so
// coordinates may be negative or beyond a screen.
std::vector<StrokeSegment> TextSegments(std::string_view text, int left, int top, int scale) {
    std::vector<StrokeSegment> segments;
    // The pen: the left edge of the current glyph, already in scaled pixels.
    int x = left;
    for (const char ch : text) {
        if (const Glyph* glyph = FindGlyph(ch)) {
            std::string_view rest = glyph->strokes;
            // Takes one stroke off the front on each turn. The blank character has no strokes and
            // skips the loop.
            while (!rest.empty()) {
                const std::size_t blank = rest.find(' ');
                const std::string_view stroke = rest.substr(0, blank);
                // The last stroke has no blank after it and must empty rest explicitly: npos + 1
                // wraps to 0, so substr would return the same stroke again and the loop would
                // never end.
                rest =
                    blank == std::string_view::npos ? std::string_view{} : rest.substr(blank + 1);
                // k is the position of a pair's x digit, with y right after it. Only the offset
                // inside the glyph is scaled, because x and top are already in pixels.
                auto px = [&](std::size_t k) { return x + Digit(stroke[k]) * scale; };
                auto py = [&](std::size_t k) { return top + Digit(stroke[k + 1]) * scale; };
                // A lone pair has no second point and the loop below would skip it, so the dot is
                // added here as a segment with equal ends.
                if (stroke.size() == 2) segments.push_back({px(0), py(0), px(0), py(0)});
                // Steps one pair at a time so that neighbouring segments share a point. 'L',
                // "000646", gives (0, 0) to (0, 6) and then (0, 6) to (4, 6). Adding 3 to k, not
                // subtracting from the unsigned size, avoids wrapping on short strokes.
                for (std::size_t k = 0; k + 3 < stroke.size(); k += 2)
                    segments.push_back({px(k), py(k), px(k + 2), py(k + 2)});
            }
        }
        // Stands outside the glyph test so that an unknown character still leaves its gap, as
        // TextWidth counts it.
        x += GlyphAdvance(ch) * scale;
    }
    return segments;
}

} // namespace nodlux
