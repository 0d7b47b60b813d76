// The real program in tmux ended from outside by SIGINT, SIGTERM and SIGHUP
// at the menu, inside a form and during a long tolerance run: the terminal is
// given back as the shell had it and no file is left half-written. Ctrl-C
// typed is an ordinary key; a file-size limit fails a save with a message.
#include "e2e/program_session.h"
#include "model/circuit_file.h"
#include "support/circuit_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace nodlux::e2e {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = NODLUX_FIXTURES;

// A 100-node RC ladder with 5 % parts: slow enough to analyse with the
// largest sweep and tolerance run on one thread that a signal usually comes
// in the middle.
Circuit LadderCircuit() {
    testing::CircuitBuilder builder;
    builder.description("RC ladder of 100 nodes").output(100);
    for (int n = 1; n < 100; ++n) builder.resistor("R" + std::to_string(n), 100, n, n + 1, 5);
    for (int n = 2; n <= 100; ++n) builder.capacitor("C" + std::to_string(n), 1e-9, n, 0, 10);
    Circuit circuit = builder.build();
    circuit.settings.toleranceEntries = true;
    return circuit;
}

// Every file of the directory with its size and a digest of its bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string bytes = ReadBytes(entry.path());
        files[entry.path().filename().string()] = std::to_string(bytes.size()) + " bytes, digest " +
                                                  std::to_string(std::hash<std::string>{}(bytes));
    }
    return files;
}

// The process running the program binary in dir.
int ProgramPid(const fs::path& dir) {
    const fs::path binary = fs::canonical(NODLUX_BINARY);
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == binary && !ec &&
            fs::read_symlink(entry.path() / "cwd", ec) == dir && !ec)
            return std::stoi(name);
    }
    return 0;
}

// The shell's prompts on the screen, and whether it waits at the last one
// with nothing typed after it.
struct ShellPrompts {
    explicit ShellPrompts(const std::vector<std::string>& lines) {
        std::string last;
        for (const std::string& line : lines) {
            if (line.rfind("prompt>", 0) == 0) ++count;
            if (!line.empty()) last = line;
        }
        waiting = last == "prompt>";
    }
    int count = 0;
    bool waiting = false;
};

// The shell after the program ended: it reads lines again, with echo and
// canonical input on as before.
void ExpectUsableTerminal(const TmuxSession& tmux, int status) {
    ASSERT_TRUE(tmux.waitFor("EXIT:" + std::to_string(status))) << tmux.screenText();
    EXPECT_TRUE(tmux.waitForAbsence("N O D L U X")) << "still on the program's screen\n"
                                                    << tmux.screenText();
    // Keys typed for the program that it never read reach the shell: end
    // that line on its own first, and wait for the prompt after it.
    ASSERT_TRUE(tmux.waitUntil([](const auto& lines) { return ShellPrompts(lines).waiting; }))
        << tmux.screenText();
    const int prompts = ShellPrompts(tmux.screen()).count;
    tmux.sendKeys({"Enter"});
    ASSERT_TRUE(tmux.waitUntil([&](const auto& lines) {
        const ShellPrompts now(lines);
        return now.waiting && now.count > prompts;
    })) << tmux.screenText();
    tmux.sendText("echo MODES:$(stty -a | tr ' ;' '\\n\\n' | grep -c -x -e echo -e icanon -e isig "
                  "-e icrnl -e opost)");
    tmux.sendKeys({"Enter"});
    EXPECT_TRUE(tmux.waitFor("MODES:5")) << tmux.screenText();
    tmux.sendText("echo typed$((40+2))");
    tmux.sendKeys({"Enter"});
    EXPECT_TRUE(tmux.waitFor("typed42")) << tmux.screenText();
}

// Starts the program on the ladder and brings it to the moment of the signal.
enum class Moment { Menu, Form, ToleranceRun };

void Reach(const TmuxSession& tmux, Moment moment) {
    ASSERT_TRUE(tmux.waitFor("Version 3.0")) << tmux.screenText();
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitFor("Analyse")) << tmux.screenText();
    tmux.sendKeys({"f", "l"});
    ASSERT_TRUE(tmux.waitFor("LADDER.CIR")) << tmux.screenText();
    tmux.sendKeys({"End", "Enter"});
    ASSERT_TRUE(tmux.waitFor("No of components 198")) << tmux.screenText();
    if (moment == Moment::Menu) return;
    tmux.sendKeys({"a"});
    ASSERT_TRUE(tmux.waitFor("No of Tolerance Passes")) << tmux.screenText();
    tmux.sendText("100");
    tmux.sendKeys({"Enter"});
    tmux.sendText("10M");
    tmux.sendKeys({"Enter"});
    tmux.sendText("100"); // the first key typed replaces the proposed count
    if (moment == Moment::Form) return;
    tmux.sendKeys({"Enter", "BSpace"});
    tmux.sendText("32767");
    tmux.sendKeys({"F10"});
    // The run has begun. It lasts a second or two, so on a busy machine the
    // first look may come at its end: the signal then comes at the table,
    // which asks no less of the program.
    ASSERT_TRUE(tmux.waitUntil([](const std::vector<std::string>& lines) {
        for (const std::string& line : lines)
            for (const char* mark : {"Please Wait!", "Monte Carlo", "Transmission Results"})
                if (line.find(mark) != std::string::npos) return true;
        return false;
    })) << tmux.screenText();
}

TEST(SignalsE2e, EndingSignalsRestoreTheTerminalAndLeaveTheFilesAlone) {
    const struct {
        const char* name;
        int signal;
    } signals[] = {{"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    const struct {
        const char* name;
        Moment moment;
    } moments[] = {{"at the menu", Moment::Menu},
                   {"inside the sweep form", Moment::Form},
                   {"during a tolerance run", Moment::ToleranceRun}};
    const Circuit ladder = LadderCircuit();
    for (const auto& sig : signals) {
        for (const auto& at : moments) {
            SCOPED_TRACE(std::string(sig.name) + " " + at.name);
            TempDir dir;
            ASSERT_EQ(WriteCircuitFile(dir.path() / "LADDER.CIR", ladder), "");
            const auto before = Contents(dir.path());
            ProgramSession session(dir.path(), "NODLUX_THREADS=1 ");
            Reach(session.tmux, at.moment);
            if (::testing::Test::HasFatalFailure()) return;
            const int pid = ProgramPid(dir.path());
            ASSERT_GT(pid, 0) << session.tmux.screenText();
            ASSERT_EQ(::kill(pid, sig.signal), 0);
            ExpectUsableTerminal(session.tmux, 128 + sig.signal);
            EXPECT_EQ(Contents(dir.path()), before);
        }
    }
}

TEST(SignalsE2e, CtrlCTypedIsAnOrdinaryKey) {
    TempDir dir;
    ProgramSession session(dir.path());
    TmuxSession& tmux = session.tmux;
    ASSERT_TRUE(tmux.waitFor("Version 3.0")) << tmux.screenText();
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitFor("Analyse")) << tmux.screenText();
    // Ctrl-Z is no ordinary key: it stops the program (ProgramE2e).
    tmux.sendKeys({"C-c", "C-\\\\"});
    tmux.sendKeys({"c"});
    EXPECT_TRUE(tmux.waitFor("Sweep              Logarithmic")) << tmux.screenText();
    tmux.sendKeys({"Escape", "f", "q"});
    ExpectUsableTerminal(tmux, 0);
}

TEST(SignalsE2e, AFileSizeLimitFailsTheSaveWithAMessageAndTheProgramGoesOn) {
    TempDir dir;
    fs::copy_file(kFixtures / "ALL_KINDS.CIR", dir.path() / "ALL_KINDS.CIR");
    const auto before = Contents(dir.path());
    // 512 bytes: less than the circuit's 1296.
    ProgramSession session(dir.path(), "ulimit -f 1; ");
    TmuxSession& tmux = session.tmux;
    ASSERT_TRUE(tmux.waitFor("Version 3.0")) << tmux.screenText();
    tmux.sendKeys({"Space"});
    ASSERT_TRUE(tmux.waitFor("Analyse")) << tmux.screenText();
    tmux.sendKeys({"f", "l"});
    ASSERT_TRUE(tmux.waitFor("ALL_KINDS.CIR")) << tmux.screenText();
    tmux.sendKeys({"End", "Enter"});
    ASSERT_TRUE(tmux.waitFor("No of components")) << tmux.screenText();
    tmux.sendKeys({"f", "s"});
    ASSERT_TRUE(tmux.waitFor("Enter FileName:")) << tmux.screenText();
    for (int i = 0; i < 9; ++i) tmux.sendKeys({"BSpace"});
    tmux.sendText("BIG");
    tmux.sendKeys({"Enter"});
    EXPECT_TRUE(tmux.waitFor("File too large")) << tmux.screenText();
    EXPECT_TRUE(tmux.waitForAbsence("File too large")) << tmux.screenText();
    tmux.sendKeys({"f", "q", "y"});
    ExpectUsableTerminal(tmux, 0);
    EXPECT_EQ(Contents(dir.path()), before);
}

} // namespace
} // namespace nodlux::e2e
