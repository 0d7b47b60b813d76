/*
 * Turns a stream of per cent values into a one-line bar that is redrawn in place. update drops
 * most calls cheaply: first by comparing tenths of a per cent, then by the clock, so that short
 * runs draw nothing and long ones redraw at intervals. What passes is formatted by ProgressBarText
 * and written over the line before. finish blanks that line and ends all drawing; the destructor
 * calls it too, so an early return also clears the bar.
 */
#include "cli/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace nodlux {

namespace {

constexpr int kBarCells = 40;
// Redrawn at most this often: a terminal need not keep up with every point.
constexpr double kRedrawSeconds = 0.1;

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// 65 seconds give "1:05", 3725 give "1:02:05".
std::string DurationText(double seconds) {
    const long total = std::lround(seconds);
    const long hours = total / 3600, minutes = total / 60 % 60, rest = total % 60;
    char buffer[48];
    if (hours > 0)
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld:%02ld", hours, minutes, rest);
    else
        std::snprintf(buffer, sizeof buffer, "%ld:%02ld", minutes, rest);
    return buffer;
}

} // namespace

std::string ProgressBarText(double percent, double elapsedSeconds) {
    // NaN and infinity count as 0; the clamp keeps cells within 0 to 40, so neither string below
    // gets a negative length.
    const double done = std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, 100.0);
    const int cells = static_cast<int>(done / 100 * kBarCells);
    std::string text = "[" + std::string(static_cast<std::size_t>(cells), '#') +
                       std::string(static_cast<std::size_t>(kBarCells - cells), '.') + "] ";
    char number[16];
    std::snprintf(number, sizeof number, "%3d%%", static_cast<int>(done));
    text += number;
    // 25 per cent after 10 s leaves 10 * 75 / 25 = 30 s. At 0 the division is not finite, and
    // dashes are printed.
    const double left = elapsedSeconds * (100 - done) / done;
    text += "  " + (done > 0 && std::isfinite(left) ? DurationText(left) : "--:--") + " left";
    return text;
}

ProgressBar::ProgressBar(std::ostream& out, bool terminal, Clock clock)
    : out_(out), terminal_(terminal), clock_(clock ? std::move(clock) : SteadySeconds),
      start_(terminal_ ? clock_() : 0) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::update(double percent) {
    if (!terminal_ || finished_) return;
    // Runs report every point: the clock is read when a tenth of a per cent
    // more is done.
    const int tenth = static_cast<int>(percent * 10);
    if (tenth == lastTenth_) return;
    lastTenth_ = tenth;
    const double now = clock_();
    const double elapsed = now - start_;
    if (elapsed < kDelaySeconds || (lastDrawn_ >= 0 && now - lastDrawn_ < kRedrawSeconds)) return;
    const std::string text = ProgressBarText(percent, elapsed);
    // A shorter line than the one before leaves none of it behind.
    const std::size_t pad = width_ > text.size() ? width_ - text.size() : 0;
    out_ << '\r' << text << std::string(pad, ' ') << std::flush;
    width_ = std::max(width_, text.size());
    lastDrawn_ = now;
}

void ProgressBar::finish() {
    if (finished_) return;
    finished_ = true;
    // A width of 0 means no bar was drawn, and nothing is written.
    if (width_ > 0) out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
}

ProgressBar StandardErrorProgress() {
    return ProgressBar(std::cerr, ::isatty(STDERR_FILENO) == 1);
}

} // namespace nodlux
