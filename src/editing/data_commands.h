#pragma once
// The Data menu: the circuit listing on the screen or on the printer.
namespace nodlux {

class Program;

// The Data menu's items, numbered as the menu shows them.
enum class DataItem { Display = 1, Print };

void DataCommand(Program& program, DataItem item);

} // namespace nodlux
