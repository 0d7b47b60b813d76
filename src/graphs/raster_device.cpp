/*
 * Drawing calls end in plot, which clips and stores a colour number in a row-by-row pixel buffer;
 * rectangles, chained lines and text strokes all reach it through line. Stored numbers become PC
 * colours only when read through paletteIndexOf, so the background can change after drawing. Text
 * also leaves a DrawnText record, and clear discards pixels and records together.
 */
#include "graphs/raster_device.h"

#include "graphs/stroke_font.h"

#include <algorithm>

namespace nodlux {

// Sizes below 1 become 1, and a colour count above 2 becomes 16. The buffer is sized from the
// clamped members, which are declared before it and so are initialised first.
RasterDevice::RasterDevice(int width, int height, int colours)
    : width_(std::max(1, width)), height_(std::max(1, height)), colours_(colours <= 2 ? 2 : 16),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

bool RasterDevice::enter() {
    inGraphics_ = true;
    background_ = 0;
    colour_ = maxColour();
    centred_ = false;
    fontScale_ = 1;
    clear();
    return true;
}

void RasterDevice::leave() {
    inGraphics_ = false;
}

// Colour, background, font scale and centring survive a clear; enter resets those itself.
void RasterDevice::clear() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    texts_.clear();
    currentX_ = currentY_ = 0;
}

void RasterDevice::setColour(int colour) {
    colour_ = colour;
}

// Pixels holding 0 take the new background at once, since they are looked up when read. The number
// wraps to 0 to 15, so 17 gives 1.
void RasterDevice::setBackground(int colour) {
    if (colours_ == 16) background_ = colour & 15;
}

int RasterDevice::paletteIndexOf(int colour) const {
    if (colours_ == 2) return colour == 0 ? 0 : 15;
    return colour == 0 ? background_ : colour & 15;
}

// Clipping happens here for each pixel, so callers may pass points off the screen. With 16
// colours, number 16 is stored as 0 and shows as the background.
void RasterDevice::plot(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const int value = colours_ == 2 ? (colour_ != 0 ? 1 : 0) : (colour_ & 15);
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(value);
}

void RasterDevice::line(int x1, int y1, int x2, int y2) {
    // Nothing to draw when both ends lie beyond the same edge.
    if ((x1 < 0 && x2 < 0) || (y1 < 0 && y2 < 0) || (x1 >= width_ && x2 >= width_) ||
        (y1 >= height_ && y2 >= height_))
        return;
    // A line partly off the screen is still walked from its true start, so its visible pixels are
    // the same as those of the unclipped line.
    ForEachLinePixel(x1, y1, x2, y2, [this](int x, int y) { plot(x, y); });
}

void RasterDevice::moveTo(int x, int y) {
    currentX_ = x;
    currentY_ = y;
}

// The current point moves even when the line is wholly off the screen; line and rectangle leave it
// alone.
void RasterDevice::lineTo(int x, int y) {
    line(currentX_, currentY_, x, y);
    moveTo(x, y);
}

void RasterDevice::rectangle(int x1, int y1, int x2, int y2) {
    line(x1, y1, x2, y1);
    line(x2, y1, x2, y2);
    line(x2, y2, x1, y2);
    line(x1, y2, x1, y1);
}

int RasterDevice::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

// Integer division: sizes up to 7 give scale 1, 8 to 11 give 2.
void RasterDevice::selectSmallFont(int size) {
    fontScale_ = std::max(1, size / 4);
}

void RasterDevice::text(int x, int y, std::string_view text) {
    if (text.empty()) return;
    // A centred text 11 pixels wide starts at x - 5. At scale 2 its top lies 4 rows above y.
    const int left = centred_ ? x - TextWidth(text, fontScale_) / 2 : x;
    const int top = centred_ ? y - kFontCentreRow * fontScale_ : y;
    // The ink box starts with right and bottom at -1, less than left and top, and stays that way
    // for a text of blanks, which is still recorded.
    DrawnText record{x,  y, std::string(text), colour_, centred_, left, top, fontScale_, 0, 0,
                     -1, -1};
    bool any = false;
    for (const StrokeSegment& segment : TextSegments(text, left, top, fontScale_)) {
        line(segment.x1, segment.y1, segment.x2, segment.y2);
        const int leftmost = std::min(segment.x1, segment.x2);
        const int rightmost = std::max(segment.x1, segment.x2);
        const int topmost = std::min(segment.y1, segment.y2);
        const int bottommost = std::max(segment.y1, segment.y2);
        // The first segment sets the box and later ones widen it. Starting from the zeros in the
        // record would wrongly pull in the screen's corner. The box is not clipped to the screen.
        if (!any) {
            record.inkLeft = leftmost;
            record.inkRight = rightmost;
            record.inkTop = topmost;
            record.inkBottom = bottommost;
            any = true;
        } else {
            record.inkLeft = std::min(record.inkLeft, leftmost);
            record.inkRight = std::max(record.inkRight, rightmost);
            record.inkTop = std::min(record.inkTop, topmost);
            record.inkBottom = std::max(record.inkBottom, bottommost);
        }
    }
    texts_.push_back(std::move(record));
}

} // namespace nodlux
