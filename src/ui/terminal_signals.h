#pragma once
// The signal and exit handlers of the ncurses terminal: what gives the
// terminal back when the program ends by a signal, std::terminate or exit,
// and what wakes a key wait on a resize or a continue after a stop.
#include <termios.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <exception>

namespace nodlux {

class NcursesTerminal;

// What the signal handlers, the atexit handler and std::terminate need to
// give the terminal back or to wake a key wait. It is a global because they
// reach no object. The open terminal owns it (one at a time): its constructor
// writes every field before it installs the handlers, except the reset bytes,
// which need the terminfo entry that ncurses loads after; until they are in
// place active stays false and the handlers restore nothing. Only
// async-signal-safe members: plain values, volatile sig_atomic_t flags and a
// lock-free atomic; the handlers call only write(2), tcsetattr(3),
// sigaction(2) and raise(3).
struct SignalState {
    const NcursesTerminal* owner = nullptr;
    // The terminal is in our modes: the first way out to see it restores them.
    std::atomic<bool> active{false};
    int ttyFd = -1;
    int outFd = -1;
    termios savedModes{};
    // What gives the screen back: ends a cut-off sequence, resets the
    // attributes, shows the cursor and leaves the alternate screen.
    char resetBytes[256] = {};
    std::size_t resetLength = 0;
    int wakeFd = -1; // the write end of the terminal's self-pipe
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t continued = 0;
    struct sigaction previous[NSIG] = {};
    std::terminate_handler previousTerminate = nullptr;
    bool exitHandlerRegistered = false;
};

extern SignalState g_signalState;

// Gives the terminal back once, if it is in our modes: the reset bytes, then
// the saved modes. Async-signal-safe.
void RestoreTerminalNow();

// Installs the handlers, keeping the ones they replace; an ending signal that
// was ignored (a program started in the background) stays ignored.
void InstallTerminalSignalHandlers();
// Puts the handlers that were replaced back.
void RemoveTerminalSignalHandlers();

} // namespace nodlux
