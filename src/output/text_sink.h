#pragma once
// Where listings and result tables are written: the output window, a results
// file or the printer. Files and the printer end lines with CR LF.
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view text) = 0;
    virtual void endLine() = 0;
    // Starts a section (a table, one limit of a tolerance table, a listing)
    // with its heading lines. A sink that breaks pages (the screen) shows
    // them again at the top of every page of the section; elsewhere they are
    // plain lines, written once.
    virtual void beginSection(const std::vector<std::string>& heading) {
        for (const std::string& text : heading) line(text);
    }
    // A page break: on the screen a press-any-key pause, elsewhere nothing.
    // Returns whether it paused.
    virtual bool pausePage() { return false; }
    // Whether the reader ended the output at a pause (Esc on the screen):
    // what is written after that is not shown.
    virtual bool stopped() const { return false; }

    void line(std::string_view text) {
        write(text);
        endLine();
    }
};

} // namespace nodlux
