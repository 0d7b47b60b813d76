#pragma once
// A graphics device that keeps its screen in memory: the pixels and a record
// of every text drawn, so hard copies, image files and terminals can read it.
#include "graphs/graphics_device.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace nodlux {

struct RgbColour {
    std::uint8_t r, g, b;
};

// The 16 colours of the PC text and EGA screens, by colour number.
inline constexpr std::array<RgbColour, 16> kPcPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// One text as it was drawn: the point and alignment it was given, where its
// letters went (top left corner and font scale, for TextSegments) and the box
// of its visible letters (leading and trailing blanks excluded).
struct DrawnText {
    int x = 0, y = 0;
    std::string text;
    int colour = 0; // colour number as drawn
    bool centred = false;
    int left = 0, top = 0, scale = 1;
    int inkLeft = 0, inkTop = 0, inkRight = -1, inkBottom = -1;
};

// Calls plot(x, y) for every pixel of the line from (x1, y1) to (x2, y2),
// both ends included, in the order they are drawn.
template <class Plot> void ForEachLinePixel(int x1, int y1, int x2, int y2, Plot&& plot) {
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(x1, y1);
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

class RasterDevice final : public GraphicsDevice {
  public:
    // 640 x 350 with 16 colours by default; 2 colours make a monochrome
    // screen, on which every colour but 0 draws as 1.
    explicit RasterDevice(int width = 640, int height = 350, int colours = 16);

    bool enter() override;
    void leave() override;
    void clear() override;
    int maxX() const override { return width_ - 1; }
    int maxY() const override { return height_ - 1; }
    int maxColour() const override { return colours_ - 1; }
    void setColour(int colour) override;
    int colour() const override { return colour_; }
    void setBackground(int colour) override;
    void line(int x1, int y1, int x2, int y2) override;
    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    int pixel(int x, int y) const override;
    void selectSmallFont(int size) override;
    void setTextCentred(bool centred) override { centred_ = centred; }
    void text(int x, int y, std::string_view text) override;

    int width() const { return width_; }
    int height() const { return height_; }
    bool inGraphics() const { return inGraphics_; }
    int background() const { return background_; }
    // The colour of the PC palette (0 to 15) that a colour number shows as:
    // 0 is the background colour; on a monochrome screen 1 is white.
    int paletteIndexOf(int colour) const;
    // The PC palette colour shown at a pixel.
    int paletteIndexAt(int x, int y) const { return paletteIndexOf(pixel(x, y)); }
    const std::vector<DrawnText>& texts() const { return texts_; }

  private:
    void plot(int x, int y);

    int width_, height_, colours_;
    std::vector<std::uint8_t> pixels_;
    std::vector<DrawnText> texts_;
    int colour_ = 0;
    int background_ = 0;
    int currentX_ = 0, currentY_ = 0;
    int fontScale_ = 1;
    bool centred_ = false;
    bool inGraphics_ = false;
};

} // namespace nodlux
