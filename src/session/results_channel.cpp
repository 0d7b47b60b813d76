/*
 * Collects text for a file or the printer in memory and delivers it only when the binding is
 * closed; unbound text goes straight to the screen sink. Each bind closes the previous binding
 * first. An open print job gathers both printed text and port bytes until endPrintJob submits them
 * together.
 */
#include "session/results_channel.h"

#include "model/file_io.h"
#include "output/stream_sink.h"

#include <system_error>
#include <utility>

namespace nodlux {

ResultsChannel::ResultsChannel(TextSink& screen, const PrintJobHandler& printJob)
    : screen_(screen), printJob_(printJob) {}

ResultsChannel::~ResultsChannel() = default;

TextSink& ResultsChannel::sink() {
    return other_ ? *other_ : screen_;
}

std::string ResultsChannel::bindFile(const std::filesystem::path& path, ReplaceFault fault) {
    close();
    std::error_code ec;
    // A bare name such as "out.lst" has an empty parent path, which is_directory would refuse, so
    // "." stands for it.
    const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
    if (!std::filesystem::is_directory(directory, ec) || std::filesystem::is_directory(path, ec))
        return "Cannot create " + path.string();
    target_ = path;
    fault_ = std::move(fault);
    fileText_.str({});
    other_ = std::make_unique<StreamSink>(fileText_);
    binding_ = Binding::File;
    return {};
}

void ResultsChannel::bindPrinter() {
    close();
    printed_.str({});
    other_ = std::make_unique<StreamSink>(printed_);
    binding_ = Binding::Printer;
}

std::string ResultsChannel::close() {
    std::string outcome;
    if (binding_ == Binding::File) {
        if (!ReplaceFileContents(target_, fileText_.str(), fault_).empty())
            outcome = "Could not write " + target_.string();
        fileText_.str({});
    } else if (binding_ == Binding::Printer) {
        if (jobOpen_)
            job_ += printed_.str();
        else if (printJob_)
            outcome = printJob_(printed_.str(), false);
        printed_.str({});
    }
    // This destroys the sink that sink() returned while bound; callers must ask for it again after
    // a close.
    other_.reset();
    binding_ = Binding::Screen;
    return outcome;
}

void ResultsChannel::beginPrintJob() {
    jobOpen_ = true;
    job_.clear();
}

void ResultsChannel::writeToPrinterPort(std::string_view bytes) {
    if (jobOpen_) {
        job_ += bytes;
    } else if (printJob_) {
        printJob_(std::string(bytes), true);
    }
}

std::string ResultsChannel::endPrintJob(bool raw) {
    // With jobOpen_ still set, this close adds the pending text to job_ instead of submitting it
    // as a job of its own.
    if (binding_ == Binding::Printer) close();
    jobOpen_ = false;
    std::string bytes = std::move(job_);
    job_.clear();
    if (bytes.empty() || !printJob_) return {};
    return printJob_(bytes, raw);
}

} // namespace nodlux
