/*
 * Passes each drawing call to a raster copy and records it as a shape as well. The raster owns
 * colour, font and centring; the current point is kept in both, so moveTo and lineTo update both.
 * Lines gather in a Segments shape and lineTo calls in a Polyline, while chainOpen_ tells whether
 * the last shape can still be extended by lineTo.
 */
#include "graphs/svg_device.h"

namespace nodlux {

SvgDevice::SvgDevice(int width, int height, int colours) : raster_(width, height, colours) {}

bool SvgDevice::enter() {
    raster_.enter();
    shapes_.clear();
    currentX_ = currentY_ = 0;
    chainOpen_ = false;
    return true;
}

void SvgDevice::clear() {
    raster_.clear();
    shapes_.clear();
    currentX_ = currentY_ = 0;
    // Must go with emptying shapes_: lineTo reads the last shape when a chain is open.
    chainOpen_ = false;
}

// Reduces the colour as the raster does when plotting: 17 becomes 1 with 16 colours, and any
// non-zero number becomes 1 on a monochrome screen.
int SvgDevice::keptColour() const {
    return raster_.maxColour() == 1 ? (raster_.colour() != 0 ? 1 : 0) : raster_.colour() & 15;
}

// Lines of one colour drawn one after another share a shape.
void SvgDevice::addSegment(int x1, int y1, int x2, int y2) {
    chainOpen_ = false;
    if (shapes_.empty() || shapes_.back().kind != SvgShape::Kind::Segments ||
        shapes_.back().colour != keptColour())
        shapes_.push_back({SvgShape::Kind::Segments, keptColour(), {}, {}});
    shapes_.back().points.insert(shapes_.back().points.end(), {{x1, y1}, {x2, y2}});
}

void SvgDevice::line(int x1, int y1, int x2, int y2) {
    raster_.line(x1, y1, x2, y2);
    addSegment(x1, y1, x2, y2);
}

void SvgDevice::moveTo(int x, int y) {
    raster_.moveTo(x, y);
    currentX_ = x;
    currentY_ = y;
    chainOpen_ = false;
}

void SvgDevice::lineTo(int x, int y) {
    raster_.lineTo(x, y);
    // A colour change in mid-chain starts a new polyline at the current point, so the two still
    // meet.
    if (!chainOpen_ || shapes_.back().colour != keptColour()) {
        shapes_.push_back({SvgShape::Kind::Polyline, keptColour(), {{currentX_, currentY_}}, {}});
        chainOpen_ = true;
    }
    shapes_.back().points.push_back({x, y});
    currentX_ = x;
    currentY_ = y;
}

void SvgDevice::rectangle(int x1, int y1, int x2, int y2) {
    raster_.rectangle(x1, y1, x2, y2);
    addSegment(x1, y1, x2, y1);
    addSegment(x2, y1, x2, y2);
    addSegment(x2, y2, x1, y2);
    addSegment(x1, y2, x1, y1);
}

void SvgDevice::text(int x, int y, std::string_view text) {
    const std::size_t before = raster_.texts().size();
    raster_.text(x, y, text);
    // The raster skips an empty text, and its last record would then belong to an earlier one or
    // not exist.
    if (raster_.texts().size() == before) return; // nothing drawn
    chainOpen_ = false;
    shapes_.push_back({SvgShape::Kind::Text, keptColour(), {}, raster_.texts().back()});
}

} // namespace nodlux
