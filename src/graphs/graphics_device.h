#pragma once
// The drawing operations a graph screen needs: a small pixel screen with
// numbered colours, lines, a current point, rectangles, pixel reads and one
// stroked font. Coordinates are pixels, (0, 0) at the top left.
#include <string_view>

namespace nodlux {

class GraphicsDevice {
  public:
    virtual ~GraphicsDevice() = default;

    // Enters graphics mode (a cleared screen, the largest colour for
    // drawing, text at the top left); false when there is no screen to draw on.
    virtual bool enter() = 0;
    virtual void leave() = 0;
    // Fills the screen with the background colour; the current point
    // returns to (0, 0).
    virtual void clear() = 0;

    virtual int maxX() const = 0;
    virtual int maxY() const = 0;
    virtual int maxColour() const = 0;

    virtual void setColour(int colour) = 0;
    virtual int colour() const = 0;
    // Colour 0 shows as this colour, existing background included.
    virtual void setBackground(int colour) = 0;

    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void moveTo(int x, int y) = 0;
    // A line from the current point, which moves to (x, y).
    virtual void lineTo(int x, int y) = 0;
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    // The colour number at a pixel; 0 for background and outside the screen.
    virtual int pixel(int x, int y) const = 0;

    // The small stroked font, horizontal; size 4 is its natural size.
    virtual void selectSmallFont(int size) = 0;
    // With centring on, text is centred horizontally and vertically on its
    // point; otherwise the point is its top left corner.
    virtual void setTextCentred(bool centred) = 0;
    virtual void text(int x, int y, std::string_view text) = 0;
};

} // namespace nodlux
