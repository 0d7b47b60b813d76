#pragma once
// The progress of a long batch run on standard error, when that is a
// terminal: a bar with the per cent done and the time left, redrawn in place
// on one line and cleared at the end.
#include <functional>
#include <ostream>
#include <string>

namespace nodlux {

// The line of the bar: "[#####.....]  45%  0:12 left" (the time left
// estimated from the time so far; "--:--" before anything is done).
std::string ProgressBarText(double percent, double elapsedSeconds);

class ProgressBar {
  public:
    // Seconds from any fixed start.
    using Clock = std::function<double()>;

    // Draws on out only when terminal is set, and only once the run has
    // lasted kDelaySeconds; clock gives the time (steady_clock when empty).
    ProgressBar(std::ostream& out, bool terminal, Clock clock = {});
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // The run has done percent of its work.
    void update(double percent);
    // Clears the bar if it was drawn; update draws nothing after it.
    void finish();

    static constexpr double kDelaySeconds = 1.0;

  private:
    std::ostream& out_;
    bool terminal_;
    Clock clock_;
    double start_;
    double lastDrawn_ = -1; // when the bar was last drawn
    int lastTenth_ = -1;    // of a per cent, when the clock was last read
    std::size_t width_ = 0; // of the line drawn
    bool finished_ = false;
};

// A bar on standard error, drawn when that is a terminal.
ProgressBar StandardErrorProgress();

} // namespace nodlux
