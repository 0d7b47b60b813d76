#include "ui/terminal_signals.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace nodlux {

static_assert(std::atomic<bool>::is_always_lock_free);

SignalState g_signalState;

void RestoreTerminalNow() {
    SignalState& state = g_signalState;
    if (!state.active.exchange(false)) return;
    std::size_t done = 0;
    while (done < state.resetLength) {
        const ssize_t written =
            ::write(state.outFd, state.resetBytes + done, state.resetLength - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    ::tcsetattr(state.ttyFd, TCSANOW, &state.savedModes);
}

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// SIGTSTP from outside is left to ncurses, which hands the terminal back
// while stopped; Ctrl-Z, a key in raw mode, is suspend()'s.
constexpr int kOtherSignals[] = {SIGWINCH, SIGCONT};

void OnEndingOrFatalSignal(int sig) {
    const int savedErrno = errno;
    RestoreTerminalNow();
    // Let the signal do what it would have done without us: end the program
    // (with the signal's status), dump core, or reach a handler before ours.
    ::sigaction(sig, &g_signalState.previous[sig], nullptr);
    ::raise(sig);
    errno = savedErrno;
}

void Wake() {
    const char byte = 'w';
    [[maybe_unused]] const ssize_t written = ::write(g_signalState.wakeFd, &byte, 1);
}

void OnResize(int) {
    const int savedErrno = errno;
    g_signalState.resized = 1;
    Wake();
    errno = savedErrno;
}

void OnContinue(int) {
    const int savedErrno = errno;
    g_signalState.continued = 1;
    Wake();
    errno = savedErrno;
}

void OnTerminate() {
    RestoreTerminalNow();
    if (g_signalState.previousTerminate != nullptr) g_signalState.previousTerminate();
    std::abort();
}

void OnExit() {
    RestoreTerminalNow();
}

void Install(int sig, void (*handler)(int), bool keepIgnored) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    struct sigaction& previous = g_signalState.previous[sig];
    ::sigaction(sig, nullptr, &previous);
    // A program started with SIGINT ignored (in the background) keeps it so.
    if (keepIgnored && previous.sa_handler == SIG_IGN) return;
    ::sigaction(sig, &action, nullptr);
}

} // namespace

void InstallTerminalSignalHandlers() {
    for (const int sig : kEndingSignals) Install(sig, OnEndingOrFatalSignal, true);
    for (const int sig : kFatalSignals) Install(sig, OnEndingOrFatalSignal, false);
    Install(SIGWINCH, OnResize, false);
    Install(SIGCONT, OnContinue, false);
    g_signalState.previousTerminate = std::set_terminate(OnTerminate);
    if (!g_signalState.exitHandlerRegistered)
        g_signalState.exitHandlerRegistered = std::atexit(OnExit) == 0;
}

void RemoveTerminalSignalHandlers() {
    const auto& previous = g_signalState.previous;
    for (const int sig : kEndingSignals) ::sigaction(sig, &previous[sig], nullptr);
    for (const int sig : kFatalSignals) ::sigaction(sig, &previous[sig], nullptr);
    for (const int sig : kOtherSignals) ::sigaction(sig, &previous[sig], nullptr);
    std::set_terminate(g_signalState.previousTerminate);
}

} // namespace nodlux
