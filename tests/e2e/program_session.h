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
        : tmux("sh", tmuxOptions(dir)) {
        tmux.sendText("PS1='prompt> '");
        tmux.sendKeys({"Enter"});
        tmux.waitFor("prompt>");
        // Through sh -c: an interactive shell drops the rest of a command line
        // whose command died of SIGINT.
        tmux.sendText("sh -c '" + setup + NODLUX_BINARY + "; echo EXIT:$?'");
        tmux.sendKeys({"Enter"});
    }
    static TmuxOptions tmuxOptions(const std::filesystem::path& dir) {
        TmuxOptions options;
        options.workingDirectory = dir.string();
        return options;
    }
    TmuxSession tmux;
};

} // namespace nodlux::e2e
