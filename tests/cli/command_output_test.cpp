/*
 * Checks where a command's output ends up and what is said when it cannot be written. The first
 * test calls WriteCommandOutput directly with string streams, through both of its forms: one takes
 * the finished text, the other a function that writes to a stream. The second runs the real binary
 * and names the circuit itself as the output, in each of three ways. Both start every case from a
 * clean state, by removing the output file or by making a new folder.
 */
#include "cli/command_output.h"

#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

TEST(CommandOutput, TheTextGoesToTheFileOrToStandardOutputAndFailuresAreSaid) {
    const TempDir dir;
    const std::string file = (dir / "OUT.LST").string();
    // A directory whose name looks like a listing's, so that only the file system can tell that it
    // is not one.
    std::filesystem::create_directory(dir / "DIR.LST");
    const std::string directory = (dir / "DIR.LST").string();
    // Longer than a part of the written form, which hands it over in parts.
    std::string text;
    // The size decides when to stop, not the count of lines, so the text is at least 200000
    // characters long.
    for (int i = 0; text.size() < 200000; ++i) text += "line " + std::to_string(i) + "\r\n";
    const struct {
        // No value stands for standard output.
        std::optional<std::string> file;
        bool outFails;
        int exitCode;
        std::string out, err;
    } cases[] = {
        {std::nullopt, false, 0, text, ""},
        {std::nullopt, true, 1, "", "nodlux list: cannot write the listing to standard output\n"},
        {file, true, 0, "", ""}, // standard output is not touched
        {directory, false, 1, "", "nodlux list: " + directory + " is a directory\n"},
        // A device that takes nothing: the first part fails.
        {"/dev/full", false, 1, "",
         "nodlux list: cannot write /dev/full: No space left on device\n"},
    };
    for (const bool inParts : {false, true}) {
        for (const auto& c : cases) {
            // Makes sure that a file found after the call was written by this case and not by an
            // earlier one. Removing a file that is not there is no error.
            std::filesystem::remove(file);
            std::ostringstream out, err;
            // With badbit set every insertion fails and nothing reaches the string, which stands
            // in for a standard output that cannot be written.
            if (c.outFails) out.setstate(std::ios::badbit);
            const int exitCode =
                inParts ? WriteCommandOutput(
                              "nodlux list", c.file, [&](std::ostream& stream) { stream << text; },
                              "the listing", out, err)
                        : WriteCommandOutput("nodlux list", c.file, text, "the listing", out, err);
            EXPECT_EQ(exitCode, c.exitCode) << inParts << " " << err.str();
            EXPECT_EQ(out.str(), c.out) << inParts;
            EXPECT_EQ(err.str(), c.err) << inParts;
            // An empty optional compares unequal to a string, so only the row that names this file
            // is read back.
            if (c.file == file) {
                EXPECT_EQ(ReadBytes(file), text) << inParts;
            }
        }
    }
}

// An output named as the circuit read, or as a hard or symbolic link to it,
// is refused before anything is written: the circuit stays as it was.
TEST(CommandOutput, NoCommandWritesOverTheCircuitItReads) {
    const std::vector<std::string> sweep = {"--start", "100", "--end", "10K", "--steps", "4"};
    const struct {
        std::vector<std::string> words; // the command and its own options
        // For graph this differs from the argument: the prefix G leads to G-01.svg, so the clash
        // is with a file whose name the command makes up itself.
        const char* written;            // the file the output names
        std::string refusal;            // how the output is named, {OUT} and {G} in the folder
    } commands[] = {
        {{"analyse", "--output", "OUT"}, "OUT", "--output {OUT}"},
        {{"analyse", "--format", "csv", "--output", "OUT"}, "OUT", "--output {OUT}"},
        {{"spice", "--output", "OUT"}, "OUT", "--output {OUT}"},
        {{"list", "--output", "OUT"}, "OUT", "--output {OUT}"},
        {{"plot", "--output", "OUT.svg"}, "OUT.svg", "--output {OUT}.svg"},
        {{"yield", "--mask", "M.TOML", "--passes", "3", "--output", "OUT"},
         "OUT",
         "--output {OUT}"},
        {{"yield", "--mask", "M.TOML", "--passes", "3", "--draws-output", "OUT"},
         "OUT",
         "--draws-output {OUT}"},
        {{"graph", "--svg", "G"}, "G-01.svg", "--svg {G}: its screen {G}-01.svg"},
        {{"graph", "--png", "G"}, "G-01.png", "--png {G}: its screen {G}-01.png"},
    };
    enum class Named { Itself, HardLink, SymbolicLink };
    for (const auto& command : commands)
        for (const Named named : {Named::Itself, Named::HardLink, Named::SymbolicLink}) {
            // A new folder for each combination, as the links and the renamed circuit would
            // otherwise get in each other's way.
            const TempDir dir;
            const auto circuit = dir / "X.CIR";
            const auto written = dir / command.written;
            std::filesystem::copy_file(Fixture("DIVIDER.CIR"), circuit);
            std::string read = circuit.string();
            // Here the path read and the path written are the same. In the other two cases the
            // circuit is read as X.CIR and the output is a second name for it, so comparing the
            // names alone would not find the clash.
            if (named == Named::Itself)
                std::filesystem::rename(circuit, written), read = written.string();
            else if (named == Named::HardLink)
                std::filesystem::create_hard_link(circuit, written);
            else
                std::filesystem::create_symlink(circuit, written);
            std::vector<std::string> args = {command.words[0], read};
            // The placeholders become paths in the folder and other words are passed on as they
            // are. M.TOML is not created here, so the refusal has to come although there is no
            // such mask.
            for (std::size_t i = 1; i < command.words.size(); ++i)
                args.push_back(command.words[i] == "OUT" || command.words[i] == "OUT.svg" ||
                                       command.words[i] == "G"
                                   ? (dir / command.words[i]).string()
                                   : command.words[i]);
            // The list command takes no sweep options.
            if (command.words[0] != "list") args.insert(args.end(), sweep.begin(), sweep.end());
            const auto run = RunNodlux(args);
            const std::string what = args[0] + " " + std::to_string(static_cast<int>(named));
            EXPECT_EQ(run.exitCode, 2) << what << ": " << run.err;
            std::string outputText = command.refusal;
            for (const std::string word : {"OUT", "G"})
                for (std::size_t at; (at = outputText.find("{" + word + "}")) != std::string::npos;)
                    outputText.replace(at, word.size() + 2, (dir / word).string());
            const std::string refusal =
                ": " + outputText + " is the circuit itself; name another file\n";
            EXPECT_NE(run.err.find(refusal), std::string::npos) << what << ": " << run.err;
            // Read through the path given to the command. Both kinds of link lead to the same
            // content, so anything written through the output's name would show here.
            EXPECT_EQ(ReadBytes(read), ReadBytes(Fixture("DIVIDER.CIR"))) << what;
        }
}

} // namespace
} // namespace nodlux
