#pragma once
// The text stream to which listings and result tables are written: bound to
// the output window (the default), a results file, or the printer.
#include "model/file_io.h"
#include "output/text_sink.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace nodlux {

// Where the printer's output goes: the spooler, a file, or a test's capture.
// Returns an empty text on success, else the reason for the status line.
using PrintJobHandler = std::function<std::string(const std::string& bytes, bool raw)>;

class ResultsChannel {
  public:
    enum class Binding { Screen, File, Printer };

    // Writes to screen when bound to nothing else; print jobs go to printJob
    // (none when it is empty). Both outlive the channel.
    ResultsChannel(TextSink& screen, const PrintJobHandler& printJob);
    ~ResultsChannel();

    TextSink& sink();
    bool printerOutput() const { return binding_ == Binding::Printer; }
    bool fileOutput() const { return binding_ == Binding::File; }
    // The file bound to, as bindFile was given it; empty when bound to none.
    std::filesystem::path filePath() const {
        return fileOutput() ? target_ : std::filesystem::path();
    }

    // Binds to a file. What is written is kept until close, which puts it in
    // place whole (an existing file is replaced only by a complete one; a
    // write that fails leaves it as it was). Refused at once, with the
    // reason, when the file cannot be made there at all. Empty on success.
    // A fault, from a test, makes a step of putting it in place fail.
    std::string bindFile(const std::filesystem::path& path, ReplaceFault fault = {});
    void bindPrinter();
    // Back to the screen. A file is completed, a print job submitted (unless
    // a job is open); the returned text is a failure to report, or empty.
    std::string close();

    // One print job for a whole command: what the channel prints and what is
    // written straight to the printer port go out together at the end.
    void beginPrintJob();
    void writeToPrinterPort(std::string_view bytes);
    std::string endPrintJob(bool raw = false);

  private:
    TextSink& screen_;
    const PrintJobHandler& printJob_;
    Binding binding_ = Binding::Screen;
    std::unique_ptr<TextSink> other_;
    std::filesystem::path target_;
    ReplaceFault fault_;
    std::ostringstream fileText_;
    std::ostringstream printed_;
    bool jobOpen_ = false;
    std::string job_;
};

} // namespace nodlux
