/*
 * Draws a laid-out Drawing with Cairo and returns it as PNG or PDF bytes or as raw RGB pixels; SVG
 * is handed on to PlotSvg. PNG and raw pixels share ImageOf, which paints an image surface at one
 * pixel per drawing unit, while PDF scales the same drawing to points. Draw does the painting in
 * both cases, taking the items in order so that later ones cover earlier ones. Cairo records
 * failures in the surface, so its status is read after drawing.
 */
#include "plots/plot_cairo.h"

#include "plots/plot_svg.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace nodlux {

namespace {

// Lets a unique_ptr give back the Cairo reference on every way out of a function.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

void SetColour(cairo_t* cr, const Colour& colour) {
    // Cairo takes channels from 0 to 1, so the divisor maps 255 to full intensity.
    cairo_set_source_rgb(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0);
}

// Fills before stroking, so the outline lies on top of its own fill. An empty path returns early
// because front() needs a point.
void DrawPath(cairo_t* cr, const DrawnPath& path) {
    if (path.points.empty()) return;
    cairo_new_path(cr);
    cairo_move_to(cr, path.points.front().x, path.points.front().y);
    for (std::size_t i = 1; i < path.points.size(); ++i)
        cairo_line_to(cr, path.points[i].x, path.points[i].y);
    if (path.fill) {
        cairo_close_path(cr);
        if (path.fillOpacity < 1)
            cairo_set_source_rgba(cr, path.fill->r / 255.0, path.fill->g / 255.0,
                                  path.fill->b / 255.0, path.fillOpacity);
        else
            SetColour(cr, *path.fill);
        // cairo_fill discards the path, so it is preserved when a stroke is still to follow.
        if (path.stroke)
            cairo_fill_preserve(cr);
        else
            cairo_fill(cr);
    }
    if (path.stroke) {
        SetColour(cr, *path.stroke);
        cairo_set_line_width(cr, path.width);
        const double dashes[] = {4, 3};
        // The dash setting stays in the context between paths. A count of 0 turns it off, so a
        // solid line does not inherit the dashes of the one before.
        cairo_set_dash(cr, dashes, path.dashed ? 2 : 0, 0);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

void DrawText(cairo_t* cr, const DrawnLabel& text) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           text.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, text.size);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.text.c_str(), &extents);
    // For a text 60 units wide the shift is 0, 30 or 60, for start, middle or end anchoring.
    const double shift = text.anchor == TextAnchor::Start    ? 0
                         : text.anchor == TextAnchor::Middle ? extents.x_advance / 2
                                                             : extents.x_advance;
    cairo_save(cr);
    // Moving the origin to the anchor first makes the rotation turn about it, and the shift then
    // runs along the text. The y axis points down, so the negative angle makes vertical text read
    // upwards. The saved state keeps all this from the next item.
    cairo_translate(cr, text.at.x, text.at.y);
    if (text.vertical) cairo_rotate(cr, -std::numbers::pi / 2);
    SetColour(cr, text.colour);
    cairo_move_to(cr, -shift, 0);
    cairo_show_text(cr, text.text.c_str());
    cairo_restore(cr);
}

void Draw(cairo_t* cr, const Drawing& drawing) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (const DrawnItem& item : drawing.items) {
        if (const auto* path = std::get_if<DrawnPath>(&item))
            DrawPath(cr, *path);
        else
            DrawText(cr, std::get<DrawnLabel>(item));
    }
}

// Cairo may deliver the output in several pieces, so each is appended. The closure must be the
// std::string that receives them.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string StatusText(cairo_status_t status) {
    return std::string("the plot could not be drawn: ") + cairo_status_to_string(status);
}

// If creation fails, Cairo returns a surface in an error state rather than null, and drawing on it
// does nothing. The callers therefore check the status afterwards.
Surface ImageOf(const Drawing& drawing) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24,
                                               static_cast<int>(std::lround(drawing.width)),
                                               static_cast<int>(std::lround(drawing.height))));
    const Context cr(cairo_create(surface.get()));
    Draw(cr.get(), drawing);
    // Pending drawing must be completed before the pixel memory is read directly.
    cairo_surface_flush(surface.get());
    return surface;
}

} // namespace

std::optional<PlotFormat> PlotFormatOf(std::string_view fileName) {
    // The last dot counts, so "run.v2.PNG" is a PNG.
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::string extension(fileName.substr(dot + 1));
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (extension == "svg") return PlotFormat::Svg;
    if (extension == "png") return PlotFormat::Png;
    if (extension == "pdf") return PlotFormat::Pdf;
    return std::nullopt;
}

// On failure the error is set and the bytes are empty, so partial output is not handed out. The
// resolution does not affect PNG.
RenderedPlot RenderPlot(const Drawing& drawing, PlotFormat format, double dpi) {
    RenderedPlot rendered;
    if (format == PlotFormat::Svg) {
        rendered.bytes = PlotSvg(drawing, dpi);
        return rendered;
    }
    if (format == PlotFormat::Png) {
        const Surface surface = ImageOf(drawing);
        cairo_status_t status = cairo_surface_status(surface.get());
        if (status == CAIRO_STATUS_SUCCESS)
            status = cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &rendered.bytes);
        if (status != CAIRO_STATUS_SUCCESS) rendered = {{}, StatusText(status)};
        return rendered;
    }
    // A PDF point is 1/72 inch. At 96 dpi the factor is 0.75, so a drawing 960 wide becomes 720
    // points. The resolution must not be zero.
    const double points = 72 / dpi;
    {
        Surface surface(cairo_pdf_surface_create_for_stream(
            AppendBytes, &rendered.bytes, drawing.width * points, drawing.height * points));
        const Context cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), points, points);
        Draw(cr.get(), drawing);
        cairo_show_page(cr.get());
        // Finishing writes the rest of the document to the stream, so it comes before the status
        // is read.
        cairo_surface_finish(surface.get());
        if (const cairo_status_t status = cairo_surface_status(surface.get());
            status != CAIRO_STATUS_SUCCESS)
            rendered.error = StatusText(status);
    }
    if (!rendered.error.empty()) rendered.bytes.clear();
    return rendered;
}

// A failed surface gives back the pixels as default-constructed.
PlotPixels RenderPixels(const Drawing& drawing) {
    const Surface surface = ImageOf(drawing);
    PlotPixels pixels;
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return pixels;
    pixels.width = cairo_image_surface_get_width(surface.get());
    pixels.height = cairo_image_surface_get_height(surface.get());
    // Rows may be padded, so they are stepped by the stride rather than by width times 4.
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    pixels.rgb.reserve(static_cast<std::size_t>(pixels.width) * pixels.height * 3);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            std::uint32_t value = 0;
            // An RGB24 pixel is a 32-bit number in native byte order with red in bits 16 to 23.
            // Reading it whole makes the shifts right on either byte order: 0x00FF8040 gives FF,
            // 80, 40.
            std::memcpy(&value, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
            pixels.rgb.push_back(static_cast<std::uint8_t>(value >> 16));
            pixels.rgb.push_back(static_cast<std::uint8_t>(value >> 8));
            pixels.rgb.push_back(static_cast<std::uint8_t>(value));
        }
    return pixels;
}

void ReleasePlotFonts() {
    // Cairo's caches hold fontconfig objects, so they are dropped before fontconfig is shut down.
    // No Cairo object may still be in use.
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace nodlux
