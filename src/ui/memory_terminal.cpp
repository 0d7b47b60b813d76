/*
 * Plays a list of keys and pauses as terminal input against a clock that moves only when the
 * program waits. The push methods append to one queue, which readKey consumes from the front,
 * adding the time waited to the same counter that now() turns into a date. The remaining methods
 * search the screen cells by row and column, both counted from 1.
 */
#include "ui/memory_terminal.h"

#include <ctime>

namespace nodlux {

MemoryTerminal::MemoryTerminal(bool colour) : colour_(colour) {}

void MemoryTerminal::pushKey(int code) {
    script_.push_back({code, 0});
}

void MemoryTerminal::pushKeys(std::initializer_list<int> codes) {
    for (const int code : codes) pushKey(code);
}

void MemoryTerminal::pushText(std::string_view text) {
    // Without the cast, a byte above 127 could become a negative key, which readKey takes for a
    // pause.
    for (const char c : text) pushKey(static_cast<unsigned char>(c));
}

void MemoryTerminal::pushPause(int ms) {
    script_.push_back({-1, ms});
}

std::optional<int> MemoryTerminal::readKey(int timeoutMs) {
    if (onRead) onRead(*this);
    while (!script_.empty() && script_.front().key < 0) {
        Entry& pause = script_.front();
        // A pause longer than the time-out is only shortened: with 500 ms queued, readKey(200)
        // returns nothing and leaves 300; readKey(400) then uses those 300 and returns the key
        // behind them. A pause equal to the time-out still delivers its key.
        if (timeoutMs >= 0 && pause.pauseMs > timeoutMs) {
            pause.pauseMs -= timeoutMs;
            virtualMs_ += timeoutMs;
            return std::nullopt;
        }
        virtualMs_ += pause.pauseMs;
        if (timeoutMs >= 0) timeoutMs -= pause.pauseMs;
        script_.pop_front();
    }
    if (script_.empty()) {
        if (timeoutMs < 0) throw ScriptExhausted();
        virtualMs_ += timeoutMs;
        return std::nullopt;
    }
    const int key = script_.front().key;
    script_.pop_front();
    return key;
}

Terminal::Clock::time_point MemoryTerminal::now() const {
    // A fixed local day and time of day (Sunday 20 December 2026, 10:30:00)
    // moved on by the virtual clock, so dates and clocks in tests are known.
    std::tm start{};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 11;
    start.tm_mday = 20;
    start.tm_hour = 10;
    start.tm_min = 30;
    start.tm_isdst = -1;
    const auto base = Clock::from_time_t(std::mktime(&start));
    return base + std::chrono::milliseconds(virtualMs_);
}

std::vector<std::string> MemoryTerminal::snapshot() const {
    std::vector<std::string> lines;
    for (int row = 1; row <= kScreenRows; ++row) lines.push_back(rowText(row));
    return lines;
}

int MemoryTerminal::columnOf(int row, std::string_view text) const {
    // The last start tried is where the text ends in the last column; empty text is found at
    // column 1.
    for (int col = 1; col + static_cast<int>(text.size()) - 1 <= kScreenColumns; ++col)
        if (textAt(col, row, text)) return col;
    return 0;
}

bool MemoryTerminal::textAt(int col, int row, std::string_view text) const {
    // Columns count cells, so compare cell by cell (frames are multi-byte).
    if (col < 1 || col + static_cast<int>(text.size()) - 1 > kScreenColumns) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (cell(col + static_cast<int>(i), row).ch !=
            static_cast<char32_t>(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

bool MemoryTerminal::rowContains(int row, std::string_view text) const {
    return columnOf(row, text) != 0;
}

} // namespace nodlux
