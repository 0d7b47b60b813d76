// make install's rules: everything lands under DESTDIR and PREFIX, the
// installed program runs on an installed example, the installed manual page
// renders, and uninstalling removes it all, with the directories it made.
#include "support/example_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace nodlux::testing {
namespace {

// The files of NODLUX under a directory.
std::vector<std::string> NodluxFiles(const std::filesystem::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory() && entry.path().string().find("nodlux") != std::string::npos)
            files.push_back(std::filesystem::relative(entry.path(), root).string());
    return files;
}

TEST(Install, InstallsARunningProgramItsManualExamplesAndCompletionAndUninstalls) {
    TempDir destination;
    const std::string destdir = "DESTDIR=" + ShellQuoted(destination.path().string()) + " ";
    // Under the prefix the build was configured with, which the manual page names.
    const std::string prefix = destination.path().string() + NODLUX_INSTALL_PREFIX;
    const CommandResult install = RunShell(destdir + ShellQuoted(NODLUX_CMAKE) + " --install " +
                                           ShellQuoted(NODLUX_BUILD_DIR) + " 2>&1");
    ASSERT_EQ(install.exitCode, 0) << install.out;

    for (const char* file :
         {"bin/nodlux", "share/man/man1/nodlux.1.gz", "share/bash-completion/completions/nodlux",
          "share/doc/nodlux/examples/README.md", "share/doc/nodlux/examples/RC_LOWPASS.CIR",
          "share/doc/nodlux/examples/BC547B.TRN"})
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/" + file)) << file;
    // The examples the README lists and nothing else: the key scripts that
    // entered them are the sources' business.
    std::set<std::string> examples;
    for (const auto& entry :
         std::filesystem::directory_iterator(prefix + "/share/doc/nodlux/examples"))
        examples.insert(entry.path().filename().string());
    std::set<std::string> listed = ListedExamples();
    listed.insert("README.md");
    EXPECT_EQ(examples, listed);

    const std::string program = ShellQuoted(prefix + "/bin/nodlux");
    const CommandResult version = RunShell(program + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "nodlux " NODLUX_VERSION "\n");

    const CommandResult analysis = RunShell(
        program + " analyse " + ShellQuoted(prefix + "/share/doc/nodlux/examples/RC_LOWPASS.CIR") +
        " --start 10 --end 100K --steps 4 2>&1");
    EXPECT_EQ(analysis.exitCode, 0) << analysis.out;
    EXPECT_NE(analysis.out.find("Transmission Results for RC low-pass"), std::string::npos)
        << analysis.out;

    if (HaveProgram("man")) {
        const std::string page = ShellQuoted(prefix + "/share/man/man1/nodlux.1.gz");
        const CommandResult manual =
            RunShell("MANWIDTH=80 man -l " + page + " 2>/dev/null | col -b");
        EXPECT_EQ(manual.exitCode, 0);
        EXPECT_NE(manual.out.find("NODLUX(1)"), std::string::npos) << manual.out;
        EXPECT_NE(manual.out.find("nodlux " NODLUX_VERSION), std::string::npos);
        // The page names the examples where they were installed.
        EXPECT_NE(manual.out.find(NODLUX_INSTALL_PREFIX "/share/doc/nodlux/examples"),
                  std::string::npos);
        EXPECT_EQ(RunShell("MANWIDTH=80 man -l " + page + " 2>&1 >/dev/null").out, "");
    } else {
        std::cout << "man is not installed: the installed manual page was not rendered\n";
    }

    const CommandResult uninstall =
        RunShell(destdir + ShellQuoted(NODLUX_CMAKE) + " -P " +
                 ShellQuoted(std::string(NODLUX_BUILD_DIR) + "/cmake/Uninstall.cmake") + " 2>&1");
    EXPECT_EQ(uninstall.exitCode, 0) << uninstall.out;
    EXPECT_EQ(NodluxFiles(destination.path()), std::vector<std::string>{});
    // Nor the directories the install made, down to DESTDIR itself.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(destination.path()))
        left.push_back(std::filesystem::relative(entry.path(), destination.path()).string());
    EXPECT_EQ(left, std::vector<std::string>{});

    // Under a prefix whose bin and share exist already (and hold a file of
    // someone else's), only what the install made goes again. (In the same
    // test: both install from the one build directory.)
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(prefix + "/share/man");
    std::ofstream(prefix + "/share/man/other") << "not NODLUX's\n";
    ASSERT_EQ(RunShell(destdir + ShellQuoted(NODLUX_CMAKE) + " --install " +
                       ShellQuoted(NODLUX_BUILD_DIR) + " >/dev/null 2>&1")
                  .exitCode,
              0);
    ASSERT_EQ(RunShell(destdir + ShellQuoted(NODLUX_CMAKE) + " -P " +
                       ShellQuoted(std::string(NODLUX_BUILD_DIR) + "/cmake/Uninstall.cmake") +
                       " >/dev/null 2>&1")
                  .exitCode,
              0);
    left.clear();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix))
        left.push_back(std::filesystem::relative(entry.path(), prefix).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"bin", "share", "share/man", "share/man/other"}));
}

// The install takes the files that the examples' README lists, whatever else
// a user has saved beside them, and refuses a README that lists a missing one.
TEST(Install, TakesTheExamplesTheReadmeLists) {
    TempDir dir;
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
    };
    write("README.md",
          "- `A_B.CIR`, a circuit of `M1.TRN`; `nodlux analyse A_B.CIR`, `keys/A.keys`\n");
    for (const char* name :
         {"A_B.CIR", "M1.TRN", "MYFILTER.CIR", "PRINTER.PRN", "RES1.CSV", "RES1.LST", "RES1.S2P"})
        write(name, "x\n");
    std::ofstream(dir / "list.cmake")
        << "include(\"" NODLUX_SOURCE_DIR "/cmake/ExampleFiles.cmake\")\n"
        << "nodlux_example_files(\"${dir}\" files)\n"
        << "message(\"${files}\")\n";
    const std::string list = ShellQuoted(NODLUX_CMAKE) +
                             " -Ddir=" + ShellQuoted(dir.path().string()) + " -P " +
                             ShellQuoted((dir / "list.cmake").string()) + " 2>&1";
    const CommandResult listed = RunShell(list);
    EXPECT_EQ(listed.exitCode, 0) << listed.out;
    EXPECT_EQ(listed.out, "README.md;A_B.CIR;M1.TRN\n");

    std::filesystem::remove(dir / "M1.TRN");
    const CommandResult missing = RunShell(list);
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.out.find("README.md lists M1.TRN, which is not there"), std::string::npos)
        << missing.out;
}

} // namespace
} // namespace nodlux::testing
