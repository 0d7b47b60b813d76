#pragma once
// The Data menu: the circuit listing on the screen or on the printer.
namespace nodlux {

class Program;

// item 1 Display, 2 Print.
void DataCommand(Program& p, int item);

} // namespace nodlux
