// The Data menu: the circuit listing on the screen or on the printer.
#include "editing/data_commands.h"

#include "output/circuit_listing.h"
#include "session/output_binding.h"
#include "session/program.h"
#include "session/screen.h"

namespace nodlux {

namespace {

void ListToChannel(Program& program) {
    SetTitle(program, "List Data");
    DrawWorkArea(program);
    ClearOutputWindow(program);
    ListCircuit(program.circuit, program.channel.sink());
}

// The listing after the banner, then two line ends so that the last line
// clears the print head. They go in the same print job as the listing: a job
// of their own would cost the spooler a page of its own.
void PrintCircuitListing(Program& program) {
    OpenPrinterOutput(program);
    ListToChannel(program);
    TextSink& printer = program.channel.sink();
    printer.endLine();
    printer.endLine();
    ClosePrinterOutput(program);
}

} // namespace

void DataCommand(Program& program, DataItem item) {
    if (item == DataItem::Display)
        ListToChannel(program);
    else if (item == DataItem::Print)
        PrintCircuitListing(program);
}

} // namespace nodlux
