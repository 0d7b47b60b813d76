// make install's rules: everything lands under DESTDIR and PREFIX, the
// installed program runs on an installed example, the installed manual page
// renders, and uninstalling removes it all.
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    // The key scripts that entered the examples are the sources' business.
    EXPECT_FALSE(std::filesystem::exists(prefix + "/share/doc/nodlux/examples/keys"));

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
    EXPECT_FALSE(std::filesystem::exists(prefix + "/share/doc/nodlux"));
}

} // namespace
} // namespace nodlux::testing
