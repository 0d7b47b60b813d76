// The Results menu: the tables on the screen, in a results file, on the printer.
#include "model/printable_text.h"
#include "output/result_tables.h"
#include "session/output_binding.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "shell/result_screens.h"

namespace nodlux {

namespace {

void PrepareTableScreen(Program& program, const char* title) {
    SetTitle(program, title);
    DrawWorkArea(program);
    ClearOutputWindow(program);
}

// A table on the screen: results made under choices other than the default
// name them in the title bar, where no page of the table scrolls them away.
void PrepareResultScreen(Program& program, const char* title) {
    const std::string choices = ChoicesTitle(program.results.choices);
    if (choices.empty()) {
        PrepareTableScreen(program, title);
        return;
    }
    const std::string named = std::string(title) + " - " + choices;
    PrepareTableScreen(program, named.c_str());
}

// Display, file and print take their settings from this one place, so the three agree on whether
// impedance and return loss follow the transmission table.
Settings Shown(const Program& program) {
    return ShownSettings(program.circuit.settings, program.results);
}

// Esc at any pause ends the display.
void DisplayResults(Program& program) {
    if (!ShowTransmissionTable(program)) return;
    // The order of the tests matters: the setting is checked before the pause, so no key is asked
    // for when no impedance table follows, and a false from either the pause or the table ends the
    // display before return loss.
    if (Shown(program).impedances && (!PressAnyKeyPause(program) || !ShowImpedanceTable(program)))
        return;
    // Nothing follows this table, so its answer about being stopped is dropped.
    if (Shown(program).returnLoss && PressAnyKeyPause(program)) ShowReturnLossTable(program);
}

void FileResults(Program& program) {
    PrepareTableScreen(program, "Storing Transmission Results");
    OpenResultsFile(program);
    // This test stands before both the write and the close, so a run that ends up without a file
    // skips the two together.
    if (!program.channel.fileOutput()) return; // no file was opened
    WriteResultsFileBody(program.channel.sink(), program.results, Shown(program),
                         program.circuit.description);
    CloseResultsFile(program);
}

void PrintResults(Program& program) {
    PrepareTableScreen(program, "Printing Transmission Results");
    program.channel.beginPrintJob();
    const Settings shown = Shown(program);
    // Prints one table. The heading and the trailing blank lines go straight to the printer port,
    // while the table goes through the channel's sink, so the sink is fetched between the open and
    // the close and not kept from an earlier point.
    auto printTable = [&](const char* heading, auto&& writeTable) {
        program.channel.writeToPrinterPort(std::string(heading) +
                                           PrintableText(program.circuit.description) + "\r\n");
        OpenPrinterOutput(program);
        writeTable(program.channel.sink());
        ClosePrinterOutput(program);
        program.channel.writeToPrinterPort("\r\n\r\n");
    };
    printTable("Transmission Results for ",
               [&](TextSink& sink) { WriteTransmissionTable(sink, program.results); });
    if (shown.impedances)
        printTable("Impedance Results for ",
                   [&](TextSink& sink) { WriteImpedanceTable(sink, program.results); });
    if (shown.returnLoss)
        printTable("Return Loss Results for ",
                   [&](TextSink& sink) { WriteReturnLossTable(sink, program.results); });
    // One job spans the tables, from before the first heading to after the last blank lines, so a
    // single outcome is shown for them together; an empty one shows nothing.
    if (const std::string outcome = program.channel.endPrintJob(); !outcome.empty())
        StatusNotice(program, outcome);
}

} // namespace

// The table writer reports nothing itself: a stop by the user is read from the sink once the
// writer has returned. DisplayResults uses the false to leave out the tables that would follow.
bool ShowTransmissionTable(Program& program) {
    PrepareResultScreen(program, "Transmission Results");
    WriteTransmissionTable(program.channel.sink(), program.results);
    return !program.channel.sink().stopped();
}

bool ShowImpedanceTable(Program& program) {
    PrepareResultScreen(program, "Impedance Results");
    WriteImpedanceTable(program.channel.sink(), program.results);
    return !program.channel.sink().stopped();
}

bool ShowReturnLossTable(Program& program) {
    PrepareResultScreen(program, "Return Loss Results");
    WriteReturnLossTable(program.channel.sink(), program.results);
    return !program.channel.sink().stopped();
}

LatestAnswer ResultsCommand(Program& program, ResultsItem item) {
    // Other items leave before the results check, so they cause no message or beep.
    if (item != ResultsItem::Display && item != ResultsItem::File && item != ResultsItem::Print)
        return std::nullopt;
    // This check covers the three branches below; the functions they call do not repeat it.
    if (!program.results.resultsAvailable) {
        StatusMessage(program, " No Results Available");
        BeepThrice(program);
        program.toolkit.delay(2000);
        return std::nullopt;
    }
    if (item == ResultsItem::Display) DisplayResults(program);
    if (item == ResultsItem::Print) PrintResults(program);
    if (item != ResultsItem::File) return std::nullopt;
    // FileResults gives no result back, so the answer is the same whether or not a file was
    // opened.
    FileResults(program);
    return true; // a file name was asked for
}

} // namespace nodlux
