#pragma once
// The terminal of tests: scripted keys, a virtual clock that jumps forward
// whenever the program waits, and the cells to read back at any moment.
#include "ui/terminal.h"

#include <deque>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace nodlux {

// Thrown when the program waits for a key without end and the script is empty.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("the key script is exhausted") {}
};

class MemoryTerminal : public Terminal {
  public:
    explicit MemoryTerminal(bool colour = true);

    // Scripted input: keys are delivered in order. A pause entry makes the
    // next key arrive only after that many virtual milliseconds.
    void pushKey(int code);
    void pushKeys(std::initializer_list<int> codes);
    void pushText(std::string_view text);
    void pushPause(int ms);
    std::size_t pendingKeys() const { return script_.size(); }

    void flush() override {
        if (onFlush) onFlush(*this);
    }
    std::optional<int> readKey(int timeoutMs) override;
    void unreadKey(int key) override { script_.push_front({key, 0}); }
    void sleep(int ms) override {
        if (onSleep) onSleep(*this);
        virtualMs_ += ms;
    }
    Clock::time_point now() const override;
    void bell() override { ++bells_; }
    bool isColour() const override { return colour_; }
    bool canShowBraille() const override { return braille_; }
    // Plays a terminal without UTF-8 (LC_ALL=C), which shows no braille.
    void setCanShowBraille(bool braille) { braille_ = braille; }
    // The terminal's size for a test (80 x 25 by default); at least 80 x 25.
    void resize(TerminalSize size) { setSize(size); }
    int idleTickMs() const override { return script_.empty() ? -1 : 1000; }

    // Called at every wait for a key, before the script is consulted: lets a
    // test look at the screen as the program showed it at that moment.
    std::function<void(const MemoryTerminal&)> onRead;
    // Called at every plain pause (a delay that no key ends), before it.
    std::function<void(const MemoryTerminal&)> onSleep;
    // Called whenever the program shows the screen.
    std::function<void(const MemoryTerminal&)> onFlush;

    long long virtualMs() const { return virtualMs_; }
    int bells() const { return bells_; }
    // The whole screen as 25 lines of text.
    std::vector<std::string> snapshot() const;
    // Whether the text appears on the row (anywhere), and where it starts.
    bool rowContains(int row, std::string_view text) const;
    int columnOf(int row, std::string_view text) const; // 0 when absent
    // Whether the text stands on the row from column col on, cell by cell.
    bool textAt(int col, int row, std::string_view text) const;

  private:
    struct Entry {
        int key;     // -1 for a pause
        int pauseMs; // for a pause
    };
    std::deque<Entry> script_;
    long long virtualMs_ = 0;
    int bells_ = 0;
    bool colour_;
    bool braille_ = true;
};

} // namespace nodlux
