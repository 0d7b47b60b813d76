#pragma once
// Runs a shell command line and collects its standard output and exit code,
// for the tests that drive other programs (bash, groff, man, cmake).
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nodlux::testing {

struct CommandResult {
    int exitCode = -1; // -1 when the command did not exit normally
    std::string out;
};

inline CommandResult RunShell(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, count);
    const int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

// Whether a program of that name is on the PATH.
inline bool HaveProgram(const std::string& name) {
    return RunShell("command -v '" + name + "' >/dev/null 2>&1").exitCode == 0;
}

// The text in single quotes for the shell.
inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace nodlux::testing
