#pragma once
// The real program in tmux: a shell in a fresh directory that starts it and
// then shows its exit status as "EXIT:n".
#include "e2e/tmux_session.h"
#include "support/temp_dir.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace nodlux::e2e {

using testing::ReadBytes;
using testing::TempDir;

// A shell in tmux in dir, with the program started from it; setup is shell
// text run first in the same shell (a limit, say).
struct ProgramSession {
    explicit ProgramSession(const std::filesystem::path& dir, const std::string& setup = "")
        : s("sh", Options(dir)) {
        s.sendText("PS1='prompt> '");
        s.sendKeys({"Enter"});
        s.waitFor("prompt>");
        // Through sh -c: an interactive shell drops the rest of a command line
        // whose command died of SIGINT.
        s.sendText("sh -c '" + setup + NODLUX_BINARY + "; echo EXIT:$?'");
        s.sendKeys({"Enter"});
    }
    static TmuxOptions Options(const std::filesystem::path& dir) {
        TmuxOptions o;
        o.workingDirectory = dir.string();
        return o;
    }
    TmuxSession s;
};

} // namespace nodlux::e2e
