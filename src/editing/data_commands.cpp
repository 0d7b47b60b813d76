// The Data menu: the circuit listing on the screen or on the printer.
#include "editing/data_commands.h"

#include "output/circuit_listing.h"
#include "session/program.h"
#include "session/screen.h"

namespace nodlux {

namespace {

void ListToChannel(Program& p) {
    SetTitle(p, "List Data");
    DrawWorkArea(p);
    ClearOutputWindow(p);
    ListCircuit(p.circuit, p.channel.sink());
}

// The listing after the banner, then two line ends so that the last line
// clears the print head. They go in the same print job as the listing: a job
// of their own would cost the spooler a page of its own.
void PrintCircuitListing(Program& p) {
    OpenPrinterOutput(p);
    ListToChannel(p);
    TextSink& printer = p.channel.sink();
    printer.endLine();
    printer.endLine();
    ClosePrinterOutput(p);
}

} // namespace

void DataCommand(Program& p, DataItem item) {
    if (item == DataItem::Display)
        ListToChannel(p);
    else if (item == DataItem::Print)
        PrintCircuitListing(p);
}

} // namespace nodlux
