#pragma once
// The results channel bound to a results file or to the printer, and the
// banner that starts what is written there.
namespace nodlux {

class Program;

// Asks for the results file's name and binds the channel to it; nothing is
// bound after Esc or when the file cannot be made, which is said.
void OpenResultsFile(Program& program);
// Puts the file in place and says where ("Stored ..."), or why not.
void CloseResultsFile(Program& program);
void OpenPrinterOutput(Program& program);
// Hands the job over and leaves where it went on the status line.
void ClosePrinterOutput(Program& program);
void WriteBanner(Program& program);

} // namespace nodlux
