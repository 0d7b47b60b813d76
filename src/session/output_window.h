#pragma once
// What the screen layout keeps (its colours, the file-name prompt's text) and
// the output window inside the work area as a text sink.
#include "output/text_sink.h"
#include "ui/toolkit.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

struct ScreenState {
    std::uint8_t statusColour = colour::kRed;
    std::uint8_t workAreaColour = colour::kBlue;
    // What the circuit prompts propose, at most 80 characters: the directory
    // and name of the last circuit file loaded or typed at a circuit prompt
    // (the start directory and "/" at first). File, Load and the model file
    // picker start in its directory.
    std::string currentPathText;
    // What the results prompts propose once a results file was named: the
    // directory typed there, with the name typed there or, when a circuit
    // file came later, that circuit's name. Until then they propose
    // currentPathText.
    std::optional<std::string> resultsPathText;
    // The circuit file loaded or saved last, as the results banner names it:
    // its directory and its name without extension. Empty for a circuit
    // never loaded or saved.
    std::string circuitFileText;
    // The files this circuit was loaded from or written to (saved, stored,
    // exported) since it was loaded, begun or imported, links resolved:
    // the question before one is replaced proposes Y for these alone.
    std::set<std::filesystem::path> ownFiles;
    // A notice that asks for nothing ("Saved ..."), shown again on the
    // status line when the main menu next clears it, then forgotten.
    std::string notice;
};

// The layout's work area and status line as the output window's pause
// redraws them; commands use the forms of screen.h.
void DrawWorkArea(Toolkit& toolkit, const ScreenState& screen);
void ClearStatusLine(Toolkit& toolkit, const ScreenState& screen);

inline constexpr char kPauseText[] = " Press Any Key To Continue, Esc To Stop ";

// The output window as a text sink that breaks pages. A page ends where the
// window is full (nothing scrolls away unseen) or where the writer asks; the
// press-any-key pause then waits, and the next page starts on a cleared
// window with the heading lines of the current section. Esc at the pause
// stops the output: nothing more is shown until the window is cleared.
class OutputWindowSink : public TextSink {
  public:
    OutputWindowSink(Toolkit& toolkit, ScreenState& screen) : toolkit_(toolkit), screen_(screen) {}
    void write(std::string_view text) override;
    void endLine() override;
    void beginSection(const std::vector<std::string>& heading) override;
    bool pausePage() override;
    bool stopped() const override { return stopped_; }

    // The window was cleared: no section, no page, nothing stopped.
    void startPage();
    // The press-any-key pause; false after Esc, which stops the output.
    bool pause();

  private:
    // Rows the text takes from the cursor on, wrapping at the window's edge.
    int rowsFromCursor(std::size_t length) const;
    int headingRows() const;
    void newLine();
    void writeHeading();
    // Clears the window and writes the heading.
    void newPage();
    // Pauses and starts the next page with the section's heading.
    void breakPage();
    // What must happen before more text: a full page broken, an owed
    // heading written, or a page broken early so that text of this length
    // does not scroll.
    void makeRoom(std::size_t length);

    Toolkit& toolkit_;
    ScreenState& screen_;
    std::vector<std::string> heading_;
    // A line ended on the window's last row: more text needs a new page.
    bool full_ = false;
    // A pause ended the page: the next text starts a new one.
    bool pageOwed_ = false;
    bool stopped_ = false;
};

} // namespace nodlux
