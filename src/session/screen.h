#pragma once
// The screen layout shared by every command: the title bar with its clock on
// row 1, the framed work area on rows 2 to 24 whose inside is the output
// window, and the status line on row 25.
#include "session/output_window.h"
#include "ui/file_picker.h"
#include "ui/popup_menu.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

class Program;

inline constexpr char kProgramTitle[] = "N O D L U X  Version 3.0";

void SetTitle(Program& program, std::string_view text);
void DrawWorkArea(Program& program);
void ClearOutputWindow(Program& program);
void ClearStatusLine(Program& program);
// A text longer than the status line is shown whole instead, word-wrapped
// in a box over the work area, until a key or half a minute has passed.
void StatusMessage(Program& program, std::string_view text);
void TimedMessage(Program& program, std::string_view text);
// A notice that asks for nothing ("Saved ..."): placed as StatusMessage
// places it, but left on the status line under the main menu that follows,
// with no wait that could take the next key. A longer one is boxed as above.
void StatusNotice(Program& program, std::string_view text);
// The main menu's clearing of the status line: it keeps a notice given
// since the last one in view.
void ClearStatusLineForMenu(Program& program);
// Three bell characters when Beep is on.
void BeepThrice(Program& program);
// The pause between pages and tables on the screen (none while results go
// to a file or the printer). False when it was left with Esc: the output
// window is then stopped and the command returns to the menu.
bool PressAnyKeyPause(Program& program);
// Makes the console window the whole screen.
void UseWholeScreen(Program& program);
// Writes "Esc To Cancel" and similar hints centred on the status line.
void StatusHint(Program& program, std::string_view text);

// The answer a command leaves as the user's latest one: that of its last
// yes/no question, yes once it asked for a file name, or whether a model file
// it offered was read; none when it asked nothing of the kind. The question
// before changes are lost does not follow it: that one proposes N.
using LatestAnswer = std::optional<bool>;

// Asks for a file name until a valid one or none is given: a refused name
// is shown its message and asked for again. The name ends in "." and the
// extension; none after Esc or an empty name. A circuit file ("CIR") is
// asked for with the circuit prompts' proposal, any other with the results
// prompts' one; the first printable key replaces the name part of the
// proposal and keeps its directory.
[[nodiscard]] std::optional<std::string> AskFileName(Program& program, std::string_view extension);
// A circuit file was loaded, or named at a circuit prompt, as text (its
// directory and name): the circuit prompts propose it, the results prompts
// its name in their own directory.
void NoteCircuitPathText(Program& program, const std::string& text);
// What the results prompts propose now.
std::string ResultsPathText(const Program& program);
// The prompts' texts keep their directories and lose the name of the
// circuit before: a new circuit has no file of its own yet.
void ForgetCircuitName(Program& program);

// This circuit was loaded from the file or written to it.
void NoteOwnFile(Program& program, const std::filesystem::path& path);
// Whether the file may be written: yes when no regular file is there (a
// device is written through, not replaced); else the
// answer to "File Already Exists, Overwrite? ", which proposes Y for a file
// of this circuit's own (NoteOwnFile) and N for any other. Esc keeps the
// proposal. The work area is as it was afterwards.
bool ConfirmOverwrite(Program& program, const std::filesystem::path& path);

// The directory that CurrentPathText names (up to its last separator), where
// the file pickers start; the start directory when it names none.
std::filesystem::path DirectoryOfPathText(const Program& program);
// The file picker in the program's colours.
FilePickerOptions PickerOptions(const Program& program);

// A pop-up menu of choices in the program's colours, its top at topRow; the
// item chosen (from 1) or none after Esc.
PopUpMenuRecord ChoiceMenu(const Program& program, std::vector<std::string> titles,
                           std::vector<std::string> items, int topRow = 7);
std::optional<int> Choose(Program& program, const PopUpMenuRecord& menu);

} // namespace nodlux
