#pragma once
// Where listings and result tables are written: the output window, a results
// file or the printer. Files and the printer end lines with CR LF.
#include <string_view>

namespace nodlux {

class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view text) = 0;
    virtual void endLine() = 0;
    // A page break: on the screen a press-any-key pause, elsewhere nothing.
    // Returns whether it paused.
    virtual bool pausePage() { return false; }

    void line(std::string_view text) {
        write(text);
        endLine();
    }
};

} // namespace nodlux
