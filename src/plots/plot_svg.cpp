/*
 * Turns a laid-out drawing into SVG text by appending to one string from front to back. The
 * document function writes the header and a white background, then hands each item to the path or
 * the text writer according to the variant's type. Both writers share the helpers for numbers,
 * colours and escaping, and nothing is kept between calls. Items are written in the drawing's
 * order, which SVG paints from the bottom up, so reordering them would change what covers what.
 */
#include "plots/plot_svg.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace nodlux {

namespace {

void AppendNumber(std::string& out, double value) {
    // Hundredths of a pixel are finer than any renderer shows.
    const double rounded = std::round(value * 100) / 100;
    char buffer[32];
    // The shortest form is written, with a point whatever the locale: 3.14159 gives 3.14 and 5.0
    // gives 5. The comparison also catches negative zero, so -0.001 gives 0 and not -0.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded).ptr;
    out.append(buffer, end);
}

std::string ColourText(const Colour& colour) {
    // Exactly room for the hash, six hex digits and the terminating null.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return buffer;
}

// Makes text fit for element content and for attributes in double quotes; a single quote can stay
// as it is in both.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '"')
            out += "&quot;";
        else if (static_cast<unsigned char>(ch) < 32)
            out += ' ';
        else
            out += ch;
    }
    return out;
}

const char* RoleClass(DrawnRole role) {
    switch (role) {
    case DrawnRole::Frame:
        return "frame";
    case DrawnRole::GridMajor:
        return "grid-major";
    case DrawnRole::GridMinor:
        return "grid-minor";
    case DrawnRole::Region:
        return "region";
    case DrawnRole::Band:
        return "band";
    case DrawnRole::LimitCurve:
        return "limit";
    case DrawnRole::Curve:
        return "curve";
    case DrawnRole::Mark:
        return "mark";
    case DrawnRole::SmithGrid:
        return "smith-grid";
    case DrawnRole::SmithLocus:
        return "smith-locus";
    case DrawnRole::Cursor:
        return "cursor";
    case DrawnRole::Text:
        return "text";
    }
    return "";
}

void AppendPath(std::string& out, const DrawnPath& path) {
    out += "<path class=\"";
    out += RoleClass(path.role);
    out += "\"";
    if (!path.label.empty()) out += " data-label=\"" + Escaped(path.label) + "\"";
    if (path.role == DrawnRole::GridMajor || path.role == DrawnRole::GridMinor ||
        path.role == DrawnRole::SmithGrid || path.role == DrawnRole::Cursor) {
        out += " data-value=\"";
        // Written unrounded, unlike coordinates: a grid value of 0.001 would otherwise become 0.
        char buffer[32];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, path.value).ptr);
        out += "\"";
    }
    out += " d=\"";
    // Two points give "M1,2 L3,4"; a fill then closes the outline with Z.
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        out += i == 0 ? "M" : " L";
        AppendNumber(out, path.points[i].x);
        out += ',';
        AppendNumber(out, path.points[i].y);
    }
    if (path.fill) out += " Z";
    // "none" has to be spelled out, since SVG fills a path with black by default. A missing stroke
    // needs no attribute.
    out += "\" fill=\"" + (path.fill ? ColourText(*path.fill) : std::string("none")) + "\"";
    if (path.fill && path.fillOpacity < 1) {
        out += " fill-opacity=\"";
        AppendNumber(out, path.fillOpacity);
        out += "\"";
    }
    if (path.stroke) {
        out += " stroke=\"" + ColourText(*path.stroke) + "\" stroke-width=\"";
        AppendNumber(out, path.width);
        out += "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
        if (path.dashed) out += " stroke-dasharray=\"4,3\"";
    }
    out += "/>\n";
}

void AppendText(std::string& out, const DrawnLabel& text) {
    out += "<text class=\"" + text.kind + "\" x=\"";
    AppendNumber(out, text.at.x);
    out += "\" y=\"";
    AppendNumber(out, text.at.y);
    out += "\" font-size=\"";
    AppendNumber(out, text.size);
    out += "\"";
    if (text.anchor != TextAnchor::Start)
        out +=
            text.anchor == TextAnchor::Middle ? " text-anchor=\"middle\"" : " text-anchor=\"end\"";
    if (text.bold) out += " font-weight=\"bold\"";
    out += " fill=\"" + ColourText(text.colour) + "\"";
    // The turn is about the anchor point itself, so x, y and text-anchor keep their meaning; -90
    // degrees makes the text read upwards.
    if (text.vertical) {
        out += " transform=\"rotate(-90 ";
        AppendNumber(out, text.at.x);
        out += ' ';
        AppendNumber(out, text.at.y);
        out += ")\"";
    }
    out += ">" + Escaped(text.text) + "</text>\n";
}

} // namespace

std::string PlotSvg(const Drawing& drawing, double dpi) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";
    // Pixels to millimetres: 960 pixels at 96 dpi are 10 inches, or 254 mm. The viewBox stays in
    // pixels, so item coordinates need no conversion. dpi is a divisor and must not be zero.
    AppendNumber(out, drawing.width / dpi * 25.4);
    out += "mm\" height=\"";
    AppendNumber(out, drawing.height / dpi * 25.4);
    out += "mm\" viewBox=\"0 0 ";
    AppendNumber(out, drawing.width);
    out += ' ';
    AppendNumber(out, drawing.height);
    out += "\" font-family=\"DejaVu Sans, sans-serif\">\n<rect class=\"background\" width=\"100%\" "
           "height=\"100%\" fill=\"#ffffff\"/>\n";
    for (const DrawnItem& item : drawing.items) {
        if (const auto* path = std::get_if<DrawnPath>(&item))
            AppendPath(out, *path);
        else
            AppendText(out, std::get<DrawnLabel>(item));
    }
    out += "</svg>\n";
    return out;
}

} // namespace nodlux
