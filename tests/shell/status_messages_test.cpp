// What the status line tells: reasons too long for it shown whole in a box,
// and where saved, stored and printed output went.
#include "editing/component_entry.h"
#include "model/circuit_file.h"
#include "model/file_io.h"
#include "model/model_file.h"
#include "session/printer.h"
#include "session/screen.h"
#include "shell/commands.h"
#include "shell/main_menu.h"
#include "support/program_harness.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::LoadAndRun;
using testing::ProgramHarness;
using testing::ReadBytes;
using testing::TempDir;

// A folder name that takes any message naming it past 80 columns.
const std::string kLongFolder = "a_folder_whose_name_alone_takes_most_of_the_status_line";

// For a text of blanks alone the first search gives npos, and npos + 1 wraps to 0, so the whole
// text is erased; the second call then works on an empty string.
std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// Wrapping puts blanks and row breaks where the message had none, so a box and its message are
// compared with the blanks taken out of both.
std::string WithoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// The text of a framed box on the screen (its rows inside the frame joined
// by blanks), empty when none is shown.
std::string BoxText(const MemoryTerminal& terminal) {
    // Finds the topmost frame with its left corner in column 5. Row 25 is left out because it is
    // the status line.
    for (int top = 2; top <= 24; ++top) {
        if (terminal.cell(5, top).ch != U'┌') continue;
        std::string text;
        for (int row = top + 1; row <= 24 && terminal.cell(5, row).ch != U'└'; ++row) {
            std::string line;
            // Narrowing each cell to one byte keeps ASCII text intact; other letters would not
            // compare equal to the message.
            for (int col = 6; col <= 75; ++col)
                line += static_cast<char>(terminal.cell(col, row).ch);
            text += Trimmed(line) + " ";
        }
        return Trimmed(text);
    }
    return {};
}

// What a command tells the user: every status line and box it waits on.
struct Told {
    std::vector<std::string> statusLines, boxes;
    std::string shownBox;
    void watch(MemoryTerminal& terminal) {
        // The callback keeps a pointer to this object, so a Told must stay where it is, and
        // outlive the reads, once it watches a terminal.
        terminal.onRead = [this](const MemoryTerminal& shown) {
            if (const std::string status = Trimmed(shown.rowText(25)); !status.empty())
                statusLines.push_back(status);
            // A wait reads again every second: a box counts once while it stays.
            const std::string box = BoxText(shown);
            // Reads that show box A, A, none, A record two boxes: the repeat is skipped, but a
            // read without a box in between makes the next one new.
            if (!box.empty() && box != shownBox) boxes.push_back(box);
            shownBox = box;
        };
    }
    bool saidOnTheStatusLine(const std::string& text) const {
        return std::find(statusLines.begin(), statusLines.end(), text) != statusLines.end();
    }
};

// A program whose file prompts propose a name in the folder.
struct InFolder {
    ProgramHarness h;
    TempDir dir;
    Told told;
    InFolder() {
        h.program->startDirectory = dir.path();
        told.watch(h.terminal);
    }
    Program& program() { return *h.program; }
    // Print jobs go to this file.
    void printTo(const std::filesystem::path& path) {
        printer = Printer::toPath(path.string());
        program().printJob = PrintJobsFor(*printer);
    }
    std::optional<Printer> printer;
    // The file prompt proposes this name, and Enter accepts it.
    void proposeName(const std::filesystem::path& name) {
        // The name is given without its extension, which the command adds: RC becomes RC.CIR on a
        // save and RC.LST for results. Call this before the command, which takes its keys from the
        // queue.
        program().screen.currentPathText = name.string();
        h.terminal.pushKey(keys::kEnter);
    }
};

// Each case runs a command and then works out the full reason by another route, by calling the
// reader or writer directly or by spelling the text out. The box must hold that reason whole, and
// no piece of it may show on the status line.
TEST(StatusMessages, ReasonsLongerThanTheStatusLineAreShownWholeInABox) {
    const struct {
        const char* what;
        // Runs the command and returns the reason it must give.
        std::function<std::string(InFolder&)> run;
    } cases[] = {
        {"a circuit file refused on load",
         [](InFolder& f) {
             const auto file =
                 f.dir / "A_LADDER_OF_ONE_HUNDRED_SECTIONS_CUT_SHORT_BY_A_FULL_DISK.CIR";
             // The stream is a temporary, so the file is flushed and closed at the end of this
             // statement, before the command reads it.
             std::ofstream(file, std::ios::binary) << ReadBytes(Fixture("BAD_TRUNCATED.CIR"));
             // Joining with an empty name leaves a closing slash, so the prompt gets a folder, not
             // a file, and the picker opens.
             f.program().screen.currentPathText = (f.dir / "").string();
             f.h.terminal.pushKeys({keys::kEnd, keys::kEnter}); // the file in the picker
             LoadCircuitCommand(f.program());
             // std::get throws if the file were read without an error, so the case cannot go on
             // with an empty reason.
             return std::get<CircuitFileError>(ReadCircuitFile(file)).message;
         }},
        {"a model file refused",
         [](InFolder& f) {
             const auto file =
                 f.dir / "A_TRANSISTOR_MODEL_WITH_A_TRANSIT_FREQUENCY_BEYOND_REAL6.TRN";
             std::ofstream(file) << "BIG\n1K\n0\n100\n5\n1e38\n";
             ComponentRecord& record = f.program().circuit.entry(1);
             record.setKind(ComponentKind::Transistor);
             f.program().editing.currentIndex = 1;
             f.program().screen.currentPathText = (f.dir / "").string();
             f.h.terminal.pushKeys({keys::kEnd, keys::kEnter});
             // Copied before the command runs, so that the second reading starts from the same
             // record and leaves the program's own alone.
             ComponentRecord copy = record;
             LoadModelFile(f.program());
             return ApplyModelFile(file, copy);
         }},
        {"a results file in a folder that is not there",
         [](InFolder& f) {
             LoadAndRun(f.program(), "RC_LOWPASS.CIR", 10, 100000, 4);
             // The folder is never made in this case, so creating the file inside it must fail.
             f.proposeName(f.dir / kLongFolder / "RES");
             ResultsCommand(f.program(), ResultsItem::File);
             return "Cannot create " + (f.dir / kLongFolder / "RES.LST").string();
         }},
        {"a circuit file that cannot be put in place",
         [](InFolder& f) {
             f.program().circuit = std::get<Circuit>(ReadCircuitFile(Fixture("RC_LOWPASS.CIR")));
             std::filesystem::create_directory(f.dir / kLongFolder);
             const auto path = f.dir / kLongFolder / "RC.CIR";
             // The folder exists here, so the failure comes from this hook alone: 0 lets the other
             // steps go on, and the errno value fails the rename that would put the finished file
             // in place.
             f.program().writeFault = [](ReplaceStep step) {
                 return step == ReplaceStep::Rename ? EACCES : 0;
             };
             f.proposeName(f.dir / kLongFolder / "RC");
             SaveCircuitCommand(f.program());
             // Repeats the save with the same path, circuit and fault to get the message the
             // command must have shown.
             return WriteCircuitFile(path, f.program().circuit, f.program().writeFault);
         }},
        {"a printer file in a folder that is not there",
         [](InFolder& f) {
             const auto path = (f.dir / kLongFolder / "PRINTER.PRN").string();
             f.printTo(path);
             f.program().circuit = std::get<Circuit>(ReadCircuitFile(Fixture("RC_LOWPASS.CIR")));
             DataCommand(f.program(), DataItem::Print);
             return "Printing failed: cannot open " + path + ": No such file or directory";
         }},
    };
    for (const auto& c : cases) {
        // A new program and folder for each case, so the boxes counted below come from one
        // command.
        InFolder f;
        const std::string reason = c.run(f);
        // A reason that fits in 80 columns needs no box, and the checks below would then prove
        // nothing.
        ASSERT_GT(reason.size(), 80u) << c.what << ": " << reason;
        // Checked before boxes[0] is used; a wrong count fails this case and lets the others run.
        if (f.told.boxes.size() != 1) {
            ADD_FAILURE() << c.what << ": " << f.told.boxes.size() << " boxes";
            continue;
        }
        // Wrapped at blanks and after the folders of a path: nothing is lost.
        EXPECT_EQ(WithoutBlanks(f.told.boxes[0]), WithoutBlanks(reason)) << c.what;
        // A shortened message would be found inside the full reason. Blank status lines are not
        // recorded by watch, which matters because an empty string is found in any text.
        for (const std::string& status : f.told.statusLines)
            EXPECT_EQ(reason.find(status), std::string::npos) << c.what << ": cut to " << status;
    }
}

TEST(StatusMessages, SavedStoredAndPrintedOutputSaysWhereItWent) {
    const struct {
        const char* what;
        std::function<std::string(InFolder&)> run; // returns what must be said
    } cases[] = {
        {"File, Save",
         [](InFolder& f) {
             f.program().circuit = std::get<Circuit>(ReadCircuitFile(Fixture("RC_LOWPASS.CIR")));
             f.proposeName(f.dir / "RC");
             SaveCircuitCommand(f.program());
             // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda
             // that returns a string cannot do.
             EXPECT_TRUE(std::filesystem::exists(f.dir / "RC.CIR"));
             return "Saved " + (f.dir / "RC.CIR").string();
         }},
        {"Results, File",
         [](InFolder& f) {
             LoadAndRun(f.program(), "RC_LOWPASS.CIR", 10, 100000, 4);
             f.proposeName(f.dir / "RC");
             ResultsCommand(f.program(), ResultsItem::File);
             EXPECT_TRUE(std::filesystem::exists(f.dir / "RC.LST"));
             return "Stored " + (f.dir / "RC.LST").string();
         }},
        {"a graph hard copy",
         [](InFolder& f) {
             f.printTo(f.dir / "OUT.PRN");
             // The flag is set by hand because GraphCommand is called directly, not from a running
             // program.
             f.program().flags.graphicsAvailable = ProbeGraphics(f.program());
             LoadAndRun(f.program(), "RC_LOWPASS.CIR", 10, 100000, 4); // 11 screens
             f.h.terminal.pushKey('h');
             // Ten blanks, one fewer than the 11 screens, queued before the command starts because
             // it runs to its end within one call.
             for (int i = 0; i < 10; ++i) f.h.terminal.pushKey(' ');
             GraphCommand(f.program());
             return "Graph printed to " + (f.dir / "OUT.PRN").string();
         }},
        {"Results, Print",
         [](InFolder& f) {
             f.printTo(f.dir / "OUT.PRN");
             LoadAndRun(f.program(), "RC_LOWPASS.CIR", 10, 100000, 4);
             ResultsCommand(f.program(), ResultsItem::Print);
             return "Printed to " + (f.dir / "OUT.PRN").string();
         }},
        {"Data, Print",
         [](InFolder& f) {
             f.printTo(f.dir / "OUT.PRN");
             f.program().circuit = std::get<Circuit>(ReadCircuitFile(Fixture("RC_LOWPASS.CIR")));
             DataCommand(f.program(), DataItem::Print);
             return "Printed to " + (f.dir / "OUT.PRN").string();
         }},
    };
    for (const auto& c : cases) {
        InFolder f;
        const std::string said = c.run(f);
        // A notice stays in view under the menu that comes next, until a key.
        BuildMainMenu(f.program());
        // Read after the menu is built, so a notice that the menu wiped or replaced fails here
        // even if the command had shown it.
        EXPECT_EQ(Trimmed(f.h.terminal.rowText(25)), said) << c.what;
        EXPECT_TRUE(f.told.boxes.empty()) << c.what;
    }
}

} // namespace
} // namespace nodlux
