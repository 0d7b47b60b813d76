/*
 * Sends print jobs to both kinds of destination, a file path and an "lp" spooler looked up in a
 * list of folders, and checks the bytes that arrive and the message that comes back. A Printer
 * holds the destination, a PrintJob on it takes the writes and hands them over when it is closed
 * or destroyed, and a PrinterSink adds line ends on top. The spooler is a shell script in a
 * temporary folder, so it can record its input and arguments or fail on demand.
 */
#include "session/printer.h"

#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace nodlux {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;
using testing::TempDir;

void WriteScript(const std::string& path, const std::string& body) {
    // The temporary stream closes the script here, before it is made executable; a file still open
    // for writing could not be run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
}

// Every byte value, as a graph hard copy may hold.
std::string AllBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
    return bytes;
}

TEST(PrinterTest, PathGetsExactlyTheBytesAppended) {
    const TempDir dir;
    const std::string file = dir / "out.prn";
    // Text already in the file shows that a path printer appends and does not truncate.
    std::ofstream(file) << "before\n";
    const Printer printer = Printer::toPath(file);
    PrintJob text(printer, PrintMode::Text);
    text.write("Nodlux AC Circuit Analysis V3.0\r\n");
    const PrintOutcome first = text.close();
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(first.message, "Printed to " + file);
    PrintJob raw(printer, PrintMode::Raw);
    raw.write(AllBytes());
    const PrintOutcome second = raw.close();
    EXPECT_TRUE(second.ok);
    // The raw job is the graph hard copy.
    EXPECT_EQ(second.message, "Graph printed to " + file);
    EXPECT_EQ(ReadBytes(file), "before\nNodlux AC Circuit Analysis V3.0\r\n" + AllBytes());
}

TEST(PrinterTest, WithoutSpoolerPrintsToPrinterPrnInTheCurrentDirectory) {
    const TempDir dir;
    const TempDir emptyBin;
    // An "lp" that cannot be run does not count, nor one in the working folder.
    std::ofstream(emptyBin / "lp") << "not a program";
    // Were this script run, it would leave a file "caught", whose absence is checked at the end.
    WriteScript(dir / "lp", "cat > " + (dir / "caught").string() + "\n");
    // The current directory belongs to the whole process, so it is put back before the checks and
    // before the temporary folder is removed.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    // The empty entry between the two colons would mean the current directory to a shell. Here it
    // must be passed over, or the runnable "lp" in that folder would be found.
    const Printer printer = Printer::system(emptyBin.path().string() + "::/nonexistent");
    EXPECT_FALSE(printer.spooler().has_value());
    PrintJob job(printer, PrintMode::Text);
    job.write("one\r\n");
    const PrintOutcome outcome = job.close();
    PrintJob second(printer, PrintMode::Raw);
    // The literal is split because \x takes in every hex digit that follows: unsplit, the 3 would
    // join 1b in a single escape too large for a char.
    second.write("\x1b"
                 "3\x18");
    second.close();
    fs::current_path(previous);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message, "Printed to PRINTER.PRN");
    EXPECT_EQ(ReadBytes(dir / "PRINTER.PRN"), "one\r\n\x1b"
                                              "3\x18");
    EXPECT_FALSE(fs::exists(dir / "caught"));
}

TEST(PrinterTest, SpoolerGetsTheJobOnItsStandardInput) {
    const struct {
        PrintMode mode;
        const char* arguments;
        const char* message;
    } cases[] = {{PrintMode::Text, "-s\n", "Sent to the printer"},
                 {PrintMode::Raw, "-s\n-o\nraw\n", "Graph sent to the printer"}};
    for (const auto& c : cases) {
        const TempDir bin;
        // The script stores its arguments one to a line in "args" and its input in "data". The
        // request id it prints must not show up in the outcome's message.
        WriteScript(bin / "lp", "printf '%s\\n' \"$@\" > " + (bin / "args").string() + "\ncat > " +
                                    (bin / "data").string() + "\necho 'request id is lp-1'\n");
        // A folder that does not exist does not end the search; the next entry is tried.
        const Printer printer = Printer::system("/nonexistent:" + bin.path().string());
        ASSERT_EQ(printer.spooler(), bin / "lp");
        PrintJob job(printer, c.mode);
        job.write(AllBytes());
        job.write("\r\n");
        const PrintOutcome outcome = job.close();
        EXPECT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(ReadBytes(bin / "data"), AllBytes() + "\r\n");
        EXPECT_EQ(ReadBytes(bin / "args"), c.arguments);
    }
}

TEST(PrinterTest, FailuresComeBackAsMessages) {
    const TempDir dir;
    const struct {
        const char* what;
        std::string script; // of the spooler, or empty for a path printer
        std::string path;
        std::string message;
    } cases[] = {
        {"spooler says why", "cat >/dev/null\necho 'lp: printer on fire' >&2\nexit 1\n", "",
         "Printing failed: lp: printer on fire"},
        {"spooler fails silently", "cat >/dev/null\nexit 3\n", "",
         "Printing failed: lp ended with status 3"},
        {"spooler ends by a signal", "kill -9 $$\n", "",
         "Printing failed: lp was ended by signal 9"},
        {"spooler takes nothing but says yes", "exit 0\n", "",
         "Printing failed: lp did not take the whole job"},
        {"no such folder", "", dir / "missing/out.prn",
         "Printing failed: cannot open " + (dir / "missing/out.prn").string() +
             ": No such file or directory"},
        {"a folder", "", dir.path().string(),
         "Printing failed: cannot open " + dir.path().string() + ": Is a directory"},
    };
    // Large enough that a spooler which reads nothing closes the pipe on us.
    const std::string job(1 << 20, 'x');
    for (const auto& c : cases) {
        const TempDir bin;
        if (!c.script.empty()) WriteScript(bin / "lp", c.script);
        const Printer printer =
            c.script.empty() ? Printer::toPath(c.path) : Printer::system(bin.path().string());
        PrintJob print(printer, PrintMode::Raw);
        // A megabyte is more than a pipe normally buffers, so the script that exits with 0 unread
        // breaks the transfer. Its status alone must not count as success.
        print.write(job);
        const PrintOutcome outcome = print.close();
        EXPECT_FALSE(outcome.ok) << c.what;
        // Whole, however long the path: the status line shows a long one in a box.
        EXPECT_EQ(outcome.message, c.message) << c.what;
    }
}

TEST(PrinterTest, JobIsHandedOverOnceWhenItEnds) {
    const TempDir dir;
    const std::string file = dir / "out.prn";
    const Printer printer = Printer::toPath(file);
    {
        // This job is never closed by hand, so its destructor has to deliver the text at the end
        // of the block.
        PrintJob job(printer, PrintMode::Text);
        job.write("left open");
    }
    EXPECT_EQ(ReadBytes(file), "left open");
    PrintJob job(printer, PrintMode::Text);
    job.write("once");
    EXPECT_TRUE(job.close().ok);
    // Text written after close is dropped, and the second close reports success without printing
    // again: the file gains "once" a single time and no " more".
    job.write(" more");
    EXPECT_TRUE(job.close().ok);
    EXPECT_EQ(ReadBytes(file), "left openonce");

    PrintJob empty(printer, PrintMode::Text);
    EXPECT_EQ(empty.close().message, "Nothing to print");
}

TEST(PrinterTest, SinkWritesLinesWithCrLf) {
    const TempDir dir;
    const Printer printer = Printer::toPath(dir / "out.prn");
    PrinterSink sink(printer);
    sink.line("Nodlux AC Circuit Analysis V3.0");
    sink.endLine();
    // Only line and endLine add CR LF, so the label and the date after it share one line.
    sink.write("Time Stamp :- ");
    sink.line("Sunday December 20, 2026");
    // A printer has no page to wait at, and the call adds nothing to the bytes checked below.
    EXPECT_FALSE(sink.pausePage());
    EXPECT_TRUE(sink.close().ok);
    EXPECT_EQ(ReadBytes(dir / "out.prn"),
              "Nodlux AC Circuit Analysis V3.0\r\n\r\nTime Stamp :- Sunday December 20, 2026\r\n");
}

} // namespace
} // namespace nodlux
