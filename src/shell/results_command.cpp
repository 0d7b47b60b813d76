// The Results menu: the tables on the screen, in a results file, on the printer.
#include "model/printable_text.h"
#include "output/result_tables.h"
#include "session/program.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "shell/result_screens.h"

namespace nodlux {

namespace {

void PrepareTableScreen(Program& p, const char* title) {
    SetTitle(p, title);
    DrawWorkArea(p);
    ClearOutputWindow(p);
}

Settings Shown(const Program& p) {
    return ShownSettings(p.circuit.settings, p.results);
}

void DisplayResults(Program& p) {
    ShowTransmissionTable(p);
    if (Shown(p).impedances) {
        PressAnyKeyPause(p);
        ShowImpedanceTable(p);
    }
    if (Shown(p).returnLoss) {
        PressAnyKeyPause(p);
        ShowReturnLossTable(p);
    }
}

void FileResults(Program& p) {
    PrepareTableScreen(p, "Storing Transmission Results");
    OpenResultsFile(p);
    if (!p.channel.fileOutput()) return; // no file was opened
    WriteResultsFileBody(p.channel.sink(), p.results, Shown(p), p.circuit.description);
    CloseResultsFile(p);
}

void PrintResults(Program& p) {
    PrepareTableScreen(p, "Printing Transmission Results");
    p.channel.beginPrintJob();
    const Settings shown = Shown(p);
    auto printTable = [&](const char* heading, auto&& writeTable) {
        p.channel.writeToPrinterPort(std::string(heading) + PrintableText(p.circuit.description) +
                                     "\r\n");
        OpenPrinterOutput(p);
        writeTable(p.channel.sink());
        ClosePrinterOutput(p);
        p.channel.writeToPrinterPort("\r\n\r\n");
    };
    printTable("Transmission Results for ",
               [&](TextSink& sink) { WriteTransmissionTable(sink, p.results); });
    if (shown.impedances)
        printTable("Impedance Results for ",
                   [&](TextSink& sink) { WriteImpedanceTable(sink, p.results); });
    if (shown.returnLoss)
        printTable("Return Loss Results for ",
                   [&](TextSink& sink) { WriteReturnLossTable(sink, p.results); });
    if (const std::string outcome = p.channel.endPrintJob(); !outcome.empty())
        StatusMessage(p, outcome);
}

} // namespace

void ShowTransmissionTable(Program& p) {
    PrepareTableScreen(p, "Transmission Results");
    WriteTransmissionTable(p.channel.sink(), p.results);
}

void ShowImpedanceTable(Program& p) {
    PrepareTableScreen(p, "Impedance Results");
    WriteImpedanceTable(p.channel.sink(), p.results);
}

void ShowReturnLossTable(Program& p) {
    PrepareTableScreen(p, "Return Loss Results");
    WriteReturnLossTable(p.channel.sink(), p.results);
}

LatestAnswer ResultsCommand(Program& p, ResultsItem item) {
    if (item != ResultsItem::Display && item != ResultsItem::File && item != ResultsItem::Print)
        return std::nullopt;
    if (!p.results.resultsAvailable) {
        StatusMessage(p, " No Results Available");
        BeepThrice(p);
        p.toolkit.delay(2000);
        return std::nullopt;
    }
    if (item == ResultsItem::Display) DisplayResults(p);
    if (item == ResultsItem::Print) PrintResults(p);
    if (item != ResultsItem::File) return std::nullopt;
    FileResults(p);
    return true; // a file name was asked for
}

} // namespace nodlux
