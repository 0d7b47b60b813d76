#pragma once
// A text sink for tests: keeps the text with CR LF line ends and the line
// count at every page pause.
#include "output/text_sink.h"

#include <string>
#include <vector>

namespace nodlux::testing {

class RecordingSink : public TextSink {
  public:
    void write(std::string_view text) override { text_ += text; }
    void endLine() override {
        text_ += "\r\n";
        ++lineCount_;
    }
    bool pausePage() override {
        pauses_.push_back(lineCount_);
        return true;
    }

    const std::string& text() const { return text_; }
    // Lines written before each pause.
    const std::vector<int>& pauses() const { return pauses_; }
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end; (end = text_.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            result.push_back(text_.substr(start, end - start));
        return result;
    }

  private:
    std::string text_;
    int lineCount_ = 0;
    std::vector<int> pauses_;
};

} // namespace nodlux::testing
