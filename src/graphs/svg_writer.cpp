#include "graphs/svg_writer.h"

#include "graphs/graph_kinds.h"
#include "graphs/stroke_font.h"

#include <charconv>
#include <cstdio>

namespace nodlux {

namespace {

void AppendNumber(std::string& out, double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void AppendPoint(std::string& out, double x, double y, char separator) {
    AppendNumber(out, x);
    out += separator;
    AppendNumber(out, y);
}

// "#RRGGBB" of the palette colour a colour number shows as.
std::string ColourText(const RasterDevice& raster, int colour) {
    const RgbColour& rgb = kPcPalette[static_cast<std::size_t>(raster.paletteIndexOf(colour))];
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", rgb.r, rgb.g, rgb.b);
    return buffer;
}

// Characters the font has no glyph for show as blanks, and XML holds no
// control characters.
std::string EscapedText(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch < 32 || ch > 126)
            out += ' ';
        else
            out += ch;
    }
    return out;
}

// Lines as path data: a line that starts where the one before ended
// continues its subpath. A line of one point is a dot; square caps do not
// draw a dot everywhere, so dots are one-pixel butt-capped lines of their own.
class LinePaths {
  public:
    void add(SvgPoint from, SvgPoint to) {
        const bool continues = open_ && from.x == end_.x && from.y == end_.y;
        if (from.x == to.x && from.y == to.y) {
            if (continues) return; // the end cap covers it
            dots_ += 'M';
            AppendPoint(dots_, from.x - 0.5, from.y, ' ');
            dots_ += 'L';
            AppendPoint(dots_, from.x + 0.5, from.y, ' ');
            return;
        }
        if (!continues) {
            lines_ += 'M';
            AppendPoint(lines_, from.x, from.y, ' ');
        }
        lines_ += 'L';
        AppendPoint(lines_, to.x, to.y, ' ');
        open_ = true;
        end_ = to;
    }

    void write(std::string& out, const std::string& colour) const {
        if (!lines_.empty()) out += "<path stroke=\"" + colour + "\" d=\"" + lines_ + "\"/>\n";
        if (!dots_.empty())
            out +=
                "<path stroke=\"" + colour + "\" stroke-linecap=\"butt\" d=\"" + dots_ + "\"/>\n";
    }

  private:
    std::string lines_, dots_;
    bool open_ = false;
    SvgPoint end_;
};

void WritePolyline(std::string& out, const std::vector<SvgPoint>& points,
                   const std::string& colour) {
    bool onePoint = true;
    for (const SvgPoint& p : points)
        onePoint = onePoint && p.x == points[0].x && p.y == points[0].y;
    out += "<polyline stroke=\"" + colour + "\"";
    if (onePoint) out += " stroke-linecap=\"butt\"";
    out += " points=\"";
    if (onePoint) {
        AppendPoint(out, points[0].x - 0.5, points[0].y, ',');
        out += ' ';
        AppendPoint(out, points[0].x + 0.5, points[0].y, ',');
    } else {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (i > 0) out += ' ';
            AppendPoint(out, points[i].x, points[i].y, ',');
        }
    }
    out += "\"/>\n";
}

// The findable text over the strokes: the box of its letters, capitals from
// the top to the baseline.
void WriteTextLayerEntry(std::string& out, const DrawnText& text, const std::string& colour) {
    out += "<text x=\"" + std::to_string(text.left) + "\" y=\"" +
           std::to_string(text.top + (kFontCapHeight - 1) * text.scale + 1) + "\" font-size=\"" +
           std::to_string(10 * text.scale) + "\" textLength=\"" +
           std::to_string(TextWidth(text.text, text.scale)) +
           "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + colour + "\">" +
           EscapedText(text.text) + "</text>\n";
}

constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Marks the screens this program wrote, which a later, shorter set may remove.
constexpr std::string_view kSvgMark = "<!-- NODLUX graph screen -->";

} // namespace

bool IsMarkedSvg(std::string_view start) {
    return start.substr(0, kXmlDeclaration.size() + kSvgMark.size()) ==
           std::string(kXmlDeclaration) + std::string(kSvgMark);
}

std::string EncodeSvg(const SvgDevice& device) {
    const RasterDevice& raster = device.raster();
    const std::string width = std::to_string(raster.width());
    const std::string height = std::to_string(raster.height());
    std::string out = std::string(kXmlDeclaration) + std::string(kSvgMark) + "\n" +
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width +
                      "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
                      "\">\n";
    out += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"" +
           ColourText(raster, 0) + "\"/>\n";
    // Pixel (x, y) is the unit square from (x, y); lines go through the
    // centres, and square caps reach the edges of the end pixels.
    out += "<g transform=\"translate(0.5 0.5)\" fill=\"none\" stroke-width=\"1\" "
           "stroke-linecap=\"square\" stroke-linejoin=\"miter\" stroke-miterlimit=\"1.5\">\n";
    std::string textLayer;
    for (const SvgShape& shape : device.shapes()) {
        const std::string colour = ColourText(raster, shape.colour);
        switch (shape.kind) {
        case SvgShape::Kind::Segments: {
            LinePaths paths;
            for (std::size_t i = 0; i + 1 < shape.points.size(); i += 2)
                paths.add(shape.points[i], shape.points[i + 1]);
            paths.write(out, colour);
            break;
        }
        case SvgShape::Kind::Polyline:
            WritePolyline(out, shape.points, colour);
            break;
        case SvgShape::Kind::Text: {
            const DrawnText& drawn = shape.text;
            LinePaths paths;
            for (const StrokeSegment& segment :
                 TextSegments(drawn.text, drawn.left, drawn.top, drawn.scale))
                paths.add({segment.x1, segment.y1}, {segment.x2, segment.y2});
            paths.write(out, colour);
            WriteTextLayerEntry(textLayer, drawn, colour);
            break;
        }
        }
    }
    out += "</g>\n";
    if (!textLayer.empty())
        out += "<g font-family=\"sans-serif\" fill-opacity=\"0\" xml:space=\"preserve\">\n" +
               textLayer + "</g>\n";
    out += "</svg>\n";
    return out;
}

std::vector<std::string> SvgScreens(const ResultStore& store, const Settings& settings) {
    SvgDevice device;
    std::vector<std::string> screens;
    RunGraphSequence(
        device, store, settings,
        [&] {
            screens.push_back(EncodeSvg(device));
            return ' ';
        },
        [](const std::vector<std::uint8_t>&) {});
    return screens;
}

} // namespace nodlux
