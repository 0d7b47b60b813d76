#pragma once
// A graphics device that records the screen as vector shapes for an SVG
// picture. It draws everything on a raster copy as well, so pixel reads (the
// hard copy) answer as they do on the raster screen.
#include "graphs/graphics_device.h"
#include "graphs/raster_device.h"

#include <vector>

namespace nodlux {

struct SvgPoint {
    int x = 0, y = 0;
};

// One shape, in drawing order. The colour is the colour number as the raster
// keeps it (0 to 15, or 0 and 1 on a monochrome screen); 0 shows as the
// background colour at the time the picture is made.
struct SvgShape {
    enum class Kind {
        Segments, // separate lines: points taken in pairs (rectangles are four lines)
        Polyline, // one chain of lines from the current point
        Text,
    };
    Kind kind = Kind::Segments;
    int colour = 0;
    std::vector<SvgPoint> points;
    DrawnText text; // Text: as the raster drew it
};

class SvgDevice final : public GraphicsDevice {
  public:
    // The size and colours of the raster screen it stands for.
    explicit SvgDevice(int width = 640, int height = 350, int colours = 16);

    bool enter() override;
    void leave() override { raster_.leave(); }
    void clear() override;
    int maxX() const override { return raster_.maxX(); }
    int maxY() const override { return raster_.maxY(); }
    int maxColour() const override { return raster_.maxColour(); }
    void setColour(int colour) override { raster_.setColour(colour); }
    int colour() const override { return raster_.colour(); }
    void setBackground(int colour) override { raster_.setBackground(colour); }
    void line(int x1, int y1, int x2, int y2) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    int pixel(int x, int y) const override { return raster_.pixel(x, y); }
    void selectSmallFont(int size) override { raster_.selectSmallFont(size); }
    void setTextCentred(bool centred) override { raster_.setTextCentred(centred); }
    void text(int x, int y, std::string_view text) override;

    // The raster copy: the same pixels, colours and texts.
    const RasterDevice& raster() const { return raster_; }
    const std::vector<SvgShape>& shapes() const { return shapes_; }

  private:
    // The colour number the raster keeps for the drawing colour.
    int keptColour() const;
    void addSegment(int x1, int y1, int x2, int y2);

    RasterDevice raster_;
    std::vector<SvgShape> shapes_;
    int currentX_ = 0, currentY_ = 0;
    bool chainOpen_ = false; // the last shape is a polyline ending at the current point
};

} // namespace nodlux
