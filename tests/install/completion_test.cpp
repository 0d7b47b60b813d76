// The bash completion, driven in bash as readline drives it: COMP_WORDS and
// COMP_CWORD set, the completion function called, COMPREPLY read back.
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace nodlux::testing {
namespace {

const std::string kCompletion = std::string(NODLUX_SOURCE_DIR) + "/completion/nodlux";

// A directory of files to complete: circuits in three cases, a netlist, others.
struct CompletionDirectory {
    CompletionDirectory() {
        for (const char* name : {"lowpass.cir", "LADDER.CIR", "Stage.Cir", "notch.sp", "FILTER.NET",
                                 "notes.txt", "circuit"})
            WriteBytes(dir / name, "");
        std::filesystem::create_directory(dir / "more");
    }
    TempDir dir;
};

// The completions of the words, the last one being completed, as bash's
// readline would ask for them, sorted; the program is the word before them.
std::vector<std::string> Complete(const CompletionDirectory& files, const std::string& program,
                                  const std::vector<std::string>& words) {
    std::string array = ShellQuoted(program);
    for (const std::string& word : words) array += " " + ShellQuoted(word);
    const std::string script = "source " + ShellQuoted(kCompletion) + " || exit 3\n" + "cd " +
                               ShellQuoted(files.dir.path().string()) + " || exit 3\n" +
                               "COMP_WORDS=(" + array + ")\n" +
                               "COMP_CWORD=" + std::to_string(words.size()) + "\n" +
                               "_nodlux\n"
                               "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    const CommandResult run = RunShell("bash --norc --noprofile -c " + ShellQuoted(script));
    EXPECT_EQ(run.exitCode, 0);
    std::vector<std::string> completions;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) completions.push_back(line);
    std::sort(completions.begin(), completions.end());
    return completions;
}

using Words = std::vector<std::string>;

bool Contains(const Words& completions, const Words& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& word) {
        return std::find(completions.begin(), completions.end(), word) != completions.end();
    });
}

TEST(BashCompletion, CompletesCommandsOptionsValuesAndFiles) {
    if (!HaveProgram("bash")) GTEST_SKIP() << "bash is not installed";
    CompletionDirectory files;
    struct Case {
        Words words;
        Words expected;
        bool exact; // or only these among others (commands and options other commands add)
    };
    const Case cases[] = {
        {{""}, {"analyse", "graph", "list"}, false},
        {{"an"}, {"analyse"}, true},
        {{"-"}, {"--help", "--printer", "--version"}, false},
        {{"analyse", "--for"}, {"--format"}, true},
        {{"analyse", "--format", ""}, {"csv", "text", "touchstone"}, true},
        {{"analyse", "--touchstone-format", "m"}, {"ma"}, true},
        // --format=c: bash breaks the word at "=".
        {{"analyse", "--format", "=", "c"}, {"csv"}, true},
        {{"analyse", "--format", "="}, {"csv", "text", "touchstone"}, true},
        // And as one word, where "=" is no word break.
        {{"analyse", "--format=t"}, {"--format=text", "--format=touchstone"}, true},
        // Circuit files without regard to case, and directories to go into.
        {{"analyse", ""}, {"LADDER.CIR", "Stage.Cir", "lowpass.cir", "more/"}, true},
        {{"list", "L"}, {"LADDER.CIR"}, true},
        // An option already given is not offered again.
        {{"graph", "lowpass.cir", "--start", "10", "--st"}, {"--steps"}, true},
        {{"list", "lowpass.cir", "-"}, {"--help", "--output"}, true},
        // No words for a number.
        {{"analyse", "lowpass.cir", "--steps", ""}, {}, true},
        {{"graph", "--png", "n"}, {"notch.sp", "notes.txt"}, true},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.words) line += word + " ";
        SCOPED_TRACE("nodlux " + line);
        const Words completions = Complete(files, NODLUX_BINARY, c.words);
        if (c.exact)
            EXPECT_EQ(completions, c.expected);
        else
            EXPECT_TRUE(Contains(completions, c.expected)) << ::testing::PrintToString(completions);
    }
}

// A command with a netlist operand, as a program's help describes it: the
// completion takes every command and option from the help it is given.
TEST(BashCompletion, TakesNewCommandsFromTheHelpAndCompletesNetlists) {
    if (!HaveProgram("bash")) GTEST_SKIP() << "bash is not installed";
    CompletionDirectory files;
    const std::filesystem::path program = files.dir / "program";
    WriteBytes(program, R"(#!/bin/sh
if [ "$1" = convert ]; then
  echo "usage: nodlux convert NETLIST --output CIRCUIT.CIR [--kind a|b]"
  echo
  echo "  NETLIST               the netlist"
  echo "  --output CIRCUIT.CIR  the circuit file to write"
  echo "  --kind a|b            a or b"
  echo "  --quiet               say nothing"
  echo "  -h, --help            show this help"
else
  echo "usage: nodlux [--printer PATH]      the interactive analyser"
  echo "       nodlux convert NETLIST --output CIRCUIT.CIR [--kind a|b]"
  echo "       nodlux --help | --version"
fi
)");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::pair<Words, Words> cases[] = {
        {{"co"}, {"convert"}},
        {{"convert", ""},
         {"FILTER.NET", "LADDER.CIR", "Stage.Cir", "lowpass.cir", "more/", "notch.sp"}},
        {{"convert", "notch.sp", "--output", ""},
         {"LADDER.CIR", "Stage.Cir", "lowpass.cir", "more/"}},
        {{"convert", "--kind", ""}, {"a", "b"}},
        {{"convert", "--q"}, {"--quiet"}},
    };
    for (const auto& [words, expected] : cases) {
        SCOPED_TRACE(words.back());
        EXPECT_EQ(Complete(files, program.string(), words), expected);
    }
}

} // namespace
} // namespace nodlux::testing
