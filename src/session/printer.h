#pragma once
// The printer device: "prn" and LPT1 reach the same printer. That is the
// system's print spooler `lp` when it is installed (text as text, printer
// commands raw), else the file PRINTER.PRN in the current directory, or the
// file or device named with `nodlux --printer PATH`; files and devices are
// appended to. One command's output is one job: a PrintJob collects it and
// hands it over when closed. Failures come back as a message for the status
// line and the program carries on.
#include "output/text_sink.h"
#include "session/results_channel.h"

#include <optional>
#include <string>
#include <string_view>

namespace nodlux {

// Text (listings, tables) or printer commands (the graph hard copy).
enum class PrintMode { Text, Raw };

struct PrintOutcome {
    bool ok = false;
    // Where the output went ("Sent to the printer", "Printed to PRINTER.PRN",
    // "Graph printed to PRINTER.PRN" for a raw job) or why it did not, for
    // the status line.
    std::string message;
};

class Printer {
  public:
    // The spooler when `lp` is found on the search path (a list of folders
    // separated by ':'), else PRINTER.PRN in the current directory.
    static Printer system(std::string searchPath);
    // As above with $PATH.
    static Printer system();
    // Everything appended to this file or device.
    static Printer toPath(std::string path);

    // Hands one job over; the spooler runs without a shell and gets the
    // bytes on its standard input.
    PrintOutcome submit(std::string_view bytes, PrintMode mode) const;

    // The spooler program that submit would run, if any.
    [[nodiscard]] std::optional<std::string> spooler() const;

    static constexpr const char* kDefaultFile = "PRINTER.PRN";

  private:
    Printer() = default;
    std::optional<std::string> path_;
    std::string searchPath_;
};

// The program's print jobs handed to the printer, raw ones as printer
// commands; each returns where the job went or why it did not.
PrintJobHandler PrintJobsFor(const Printer& printer);

// One print job. Bytes are collected and handed to the printer by close();
// a job that was not closed is handed over when it ends.
class PrintJob {
  public:
    PrintJob(const Printer& printer, PrintMode mode) : printer_(printer), mode_(mode) {}
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    void write(std::string_view bytes) {
        if (!outcome_) bytes_.append(bytes);
    }
    // The first call hands the job over; later calls give the same outcome.
    PrintOutcome close();
    bool closed() const { return outcome_.has_value(); }

  private:
    const Printer& printer_;
    PrintMode mode_;
    std::string bytes_;
    std::optional<PrintOutcome> outcome_;
};

// The results channel bound to the printer: one text job, CR LF line ends.
class PrinterSink : public TextSink {
  public:
    explicit PrinterSink(const Printer& printer) : job_(printer, PrintMode::Text) {}
    void write(std::string_view text) override { job_.write(text); }
    void endLine() override { job_.write("\r\n"); }
    PrintOutcome close() { return job_.close(); }

  private:
    PrintJob job_;
};

} // namespace nodlux
