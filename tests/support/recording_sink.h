#pragma once
// A text sink for tests: keeps the text with CR LF line ends, the line
// count at every page pause and the heading of every section.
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
    void beginSection(const std::vector<std::string>& heading) override {
        sections_.push_back(heading);
        TextSink::beginSection(heading);
    }
    bool pausePage() override {
        pauses_.push_back(lineCount_);
        return true;
    }

    const std::string& text() const { return text_; }
    // Lines written before each pause.
    const std::vector<int>& pauses() const { return pauses_; }
    // The heading lines of each section, in order.
    const std::vector<std::vector<std::string>>& sections() const { return sections_; }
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
    std::vector<std::vector<std::string>> sections_;
};

} // namespace nodlux::testing
