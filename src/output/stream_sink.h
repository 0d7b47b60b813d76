#pragma once
// A text sink over a stream, with the CR LF line ends of files and the printer.
#include "output/text_sink.h"

#include <ostream>

namespace nodlux {

class StreamSink : public TextSink {
  public:
    explicit StreamSink(std::ostream& out) : out_(out) {}
    void write(std::string_view text) override { out_ << text; }
    void endLine() override { out_ << "\r\n"; }

  private:
    std::ostream& out_;
};

} // namespace nodlux
