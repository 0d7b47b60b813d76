// The Export item of the Results menu: the latest run as a CSV table for
// spreadsheets or as a Touchstone 2-port file of its S-parameters.
#include "model/file_io.h"
#include "model/file_names.h"
#include "output/csv_writer.h"
#include "output/results_banner.h"
#include "output/touchstone_writer.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "text/trim.h"
#include "ui/popup_menu.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <string>
#include <variant>
#include <vector>

namespace nodlux {

namespace {

using namespace colour;

// Files of the program end their lines with CR LF, as RFC 4180 has it for CSV.
constexpr LineEnd kCsvLineEnd = LineEnd::CrLf;

enum class ExportFormat { Csv = 1, Touchstone };

constexpr char kTouchstoneRefused[] = " Not Exported: Touchstone Cannot Hold These Results";

constexpr int kFormatMenuRow = 7;
constexpr int kReferencePromptRow = 12;
constexpr int kReferenceFieldLength = 12;
constexpr char kReferencePrompt[] = "Enter Reference z0 In Ohms (Blank For The Run's): ";

std::optional<ExportFormat> AskFormat(Program& program) {
    const auto pick = Choose(program, ChoiceMenu(program, {"Export", "Results As"},
                                                 {"CSV         spreadsheet table (.CSV)",
                                                  "Touchstone  S-parameters (.S2P)"},
                                                 kFormatMenuRow));
    if (!pick) return std::nullopt;
    return static_cast<ExportFormat>(*pick);
}

std::optional<TouchstoneFormat> AskDataFormat(Program& program) {
    const auto pick = Choose(program, ChoiceMenu(program, {"Touchstone", "Data Format"},
                                                 {"RI  real and imaginary part",
                                                  "MA  magnitude and angle", "DB  dB and angle"},
                                                 kFormatMenuRow));
    if (!pick) return std::nullopt;
    constexpr TouchstoneFormat formats[] = {TouchstoneFormat::RealImaginary,
                                            TouchstoneFormat::MagnitudeAngle,
                                            TouchstoneFormat::DecibelAngle};
    return formats[*pick - 1];
}

// A reference in ohms above 0, read as the batch command reads --z0.
std::optional<double> ParseResistance(std::string_view text) {
    const std::optional<double> value = ReadReferenceOhms(text);
    if (!value || !(*value > 0) || !std::isfinite(*value)) return std::nullopt;
    return value;
}

struct ReferenceAnswer {
    std::optional<double> z0; // none: the run's own references
};

// One real reference for both ports, or none to keep the run's; asked again
// after a text that is not a resistance. Empty after Esc.
std::optional<ReferenceAnswer> AskReference(Program& program) {
    Toolkit& toolkit = program.toolkit;
    const int width = static_cast<int>(sizeof kReferencePrompt - 1) + kReferenceFieldLength;
    const int col = (kScreenColumns - width) / 2 + 1;
    std::string text;
    for (;;) {
        ClearStatusLine(program);
        StatusHint(program, "Esc To Cancel");
        UseWholeScreen(program);
        // Framed as the file-name prompt is.
        toolkit.OpenWindow(col - 2, kReferencePromptRow - 2, col + width + 1,
                           kReferencePromptRow + 2, kWhite, program.screen.statusColour,
                           FrameStyle::DoubleSides);
        const bool entered = toolkit.AskTextUpper(col, kReferencePromptRow, kReferenceFieldLength,
                                                  kReferencePrompt, FrameStyle::None, text, 20);
        toolkit.CloseWindow();
        DrawWorkArea(program);
        ClearStatusLine(program);
        if (!entered) return std::nullopt;
        const std::string_view typed = Trimmed(text);
        if (typed.empty()) return ReferenceAnswer{};
        if (const auto z0 = ParseResistance(typed)) return ReferenceAnswer{*z0};
        BeepThrice(program);
        StatusMessage(program,
                      "The reference " + std::string(typed) + " is not a resistance above 0 ohms");
        toolkit.WaitOrKey(2000);
    }
}

// The text in the output window, broken between words to its width.
void WriteWrapped(Program& program, std::string_view text) {
    Toolkit& toolkit = program.toolkit;
    constexpr std::size_t width = 76; // a blank on each side of the window's 78
    while (!text.empty()) {
        std::size_t cut = text.size();
        if (cut > width) {
            cut = text.rfind(' ', width);
            if (cut == std::string_view::npos || cut == 0) cut = width;
        }
        toolkit.consoleWrite(" ");
        toolkit.consoleWrite(text.substr(0, cut));
        toolkit.consoleNewLine();
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    }
}

// A refusal or failure: the whole text in the output window, on the status
// line too where it fits (else the summary), the bell, and time to read it.
void TellFailure(Program& program, const std::string& text, std::string_view summary) {
    WriteWrapped(program, text);
    BeepThrice(program);
    StatusMessage(program, text.size() <= 78 ? std::string_view(text) : summary);
    program.toolkit.WaitOrKey(2000);
}

// Where the file went: the whole path in the output window; on the status
// line its end, where the file's name is, when the whole does not fit.
void TellWritten(Program& program, const std::string& what, const std::string& path) {
    const std::string lead = what + " written to ";
    WriteWrapped(program, lead + path);
    const std::size_t room = 78 - lead.size();
    StatusMessage(program,
                  lead +
                      (path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3))));
    program.toolkit.WaitOrKey(2000);
}

std::string TodayText(Program& program) {
    const std::time_t t = Terminal::Clock::to_time_t(program.toolkit.now());
    std::tm local{};
    localtime_r(&t, &local);
    return DateText(local);
}

// A file to write: its text, its extension and what it is called.
struct ExportText {
    std::string bytes;
    const char* extension;
    const char* what;
};

// The Touchstone text with the data format and reference asked for; none
// after Esc or a refusal, which was shown.
std::optional<ExportText> ComposeTouchstone(Program& program) {
    // A tolerance run is refused before anything is asked that could not help.
    if (const auto early = TouchstoneText(program.results, {});
        std::holds_alternative<TouchstoneRefusal>(early)) {
        const TouchstoneRefusal& refusal = std::get<TouchstoneRefusal>(early);
        if (refusal.reason == TouchstoneRefusal::Reason::ToleranceRun ||
            refusal.reason == TouchstoneRefusal::Reason::NoResults) {
            TellFailure(program, refusal.message, kTouchstoneRefused);
            return std::nullopt;
        }
    }
    const std::optional<TouchstoneFormat> format = AskDataFormat(program);
    if (!format) return std::nullopt;
    const std::optional<ReferenceAnswer> reference = AskReference(program);
    if (!reference) return std::nullopt;
    const std::string date = TodayText(program);
    TouchstoneOptions options;
    options.format = *format;
    options.z0 = reference->z0;
    options.description = program.circuit.description;
    options.dateText = date;
    auto text = TouchstoneText(program.results, options);
    if (const auto* refusal = std::get_if<TouchstoneRefusal>(&text)) {
        TellFailure(program, refusal->message, kTouchstoneRefused);
        return std::nullopt;
    }
    return ExportText{std::move(std::get<std::string>(text)), "S2P", "Touchstone file"};
}

} // namespace

LatestAnswer ExportCommand(Program& program) {
    if (!program.results.resultsAvailable) {
        StatusMessage(program, " No Results Available");
        BeepThrice(program);
        program.toolkit.delay(2000);
        return std::nullopt;
    }
    SetTitle(program, "Export Results");
    DrawWorkArea(program);
    ClearOutputWindow(program);
    const std::optional<ExportFormat> format = AskFormat(program);
    if (!format) return std::nullopt;
    std::optional<ExportText> text;
    if (*format == ExportFormat::Csv)
        text = ExportText{CsvText(program.results, kCsvLineEnd), "CSV", "CSV file"};
    else
        text = ComposeTouchstone(program);
    if (!text) return std::nullopt;

    const std::optional<std::string> name = AskFileName(program, text->extension);
    DrawWorkArea(program);
    if (!name) return true; // a file name was asked for: none given, nothing written
    const std::filesystem::path path = ResolveUserPath(*name, program.startDirectory);
    if (!ConfirmOverwrite(program, path)) return true;
    if (const std::string failure = ReplaceFileContents(path, text->bytes, program.writeFault);
        !failure.empty()) {
        TellFailure(program, "Not exported: " + failure,
                    " Not Exported: The File Could Not Be Written");
        return true;
    }
    NoteOwnFile(program, path);
    TellWritten(program, text->what, path.string());
    return true;
}

} // namespace nodlux
