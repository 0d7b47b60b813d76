// The manual page: clean roff, and every option that a command's --help
// lists is described in that command's section.
#include "support/run_binary.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace nodlux::testing {
namespace {

const std::string kManual = std::string(NODLUX_BUILD_DIR) + "/doc/nodlux.1";

TEST(ManualPage, LintsClean) {
    CommandResult lint;
    if (HaveProgram("groff"))
        lint = RunShell("groff -man -ww -z " + ShellQuoted(kManual) + " 2>&1");
    else if (HaveProgram("mandoc"))
        lint = RunShell("mandoc -Tlint -Wwarning " + ShellQuoted(kManual) + " 2>&1");
    else
        GTEST_SKIP() << "neither mandoc nor groff is installed to lint the manual page";
    EXPECT_EQ(lint.exitCode, 0);
    EXPECT_EQ(lint.out, "");
}

// The source as text: "\-" as "-", font changes dropped.
std::string PlainText(const std::string& roff) {
    return std::regex_replace(std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), ""),
                              std::regex(R"(\\-)"), "-");
}

// The lines of a section, from its heading line to the next heading.
std::string Section(const std::string& text, const std::string& heading) {
    const auto start = text.find("\n" + heading + "\n");
    if (start == std::string::npos) return "";
    std::smatch match;
    const std::string rest = text.substr(start + 1 + heading.size());
    if (std::regex_search(rest, match, std::regex(R"(\n\.S[HS] )")))
        return rest.substr(0, static_cast<std::size_t>(match.position()));
    return rest;
}

// The options a help text names: "--start", "-h".
std::set<std::string> OptionsIn(const std::string& help) {
    std::set<std::string> options;
    const std::regex option(R"((^|[\s\[|,])(--?[a-z][a-z0-9-]*))");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

TEST(ManualPage, DescribesEveryOptionOfEveryCommandInItsSection) {
    const std::string manual = PlainText(ReadBytes(kManual));
    ASSERT_FALSE(manual.empty()) << kManual;
    const RunResult program = RunNodlux({"--help"});
    ASSERT_EQ(program.exitCode, 0);

    // The program's own options, in OPTIONS; the lines of the commands are theirs.
    const std::regex commandLine(R"(^(usage:)?\s+nodlux ([a-z][a-z0-9-]*))");
    std::set<std::string> commands;
    std::string ownLines;
    std::istringstream lines(program.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, commandLine))
            commands.insert(match[2]);
        else
            ownLines += line + "\n";
    }
    ASSERT_FALSE(commands.empty());
    const std::string options = Section(manual, ".SH OPTIONS");
    for (const std::string& option : OptionsIn(ownLines))
        EXPECT_NE(options.find(option), std::string::npos) << option << " of nodlux, in OPTIONS";

    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const RunResult help = RunNodlux({command, "--help"});
        ASSERT_EQ(help.exitCode, 0);
        const std::string section = Section(manual, ".SS " + command);
        ASSERT_FALSE(section.empty()) << "no section .SS " << command;
        const std::string commandsIntro = Section(manual, ".SH COMMANDS");
        for (const std::string& option : OptionsIn(help.out)) {
            // -h and --help are described once for every command.
            const std::string& where =
                option == "-h" || option == "--help" ? commandsIntro : section;
            EXPECT_NE(where.find(option), std::string::npos) << option << " of " << command;
        }
    }
}

} // namespace
} // namespace nodlux::testing
