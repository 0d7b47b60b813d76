#pragma once
// What the screen layout keeps (its colours, the file-name prompt's text) and
// the output window inside the work area as a text sink.
#include "output/text_sink.h"
#include "ui/toolkit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
};

// The output window as a text sink: text scrolls inside it; a page break is
// the press-any-key pause.
class OutputWindowSink : public TextSink {
  public:
    OutputWindowSink(Toolkit& toolkit, ScreenState& screen) : toolkit_(toolkit), screen_(screen) {}
    void write(std::string_view text) override { toolkit_.consoleWrite(text); }
    void endLine() override { toolkit_.consoleNewLine(); }
    bool pausePage() override;

  private:
    Toolkit& toolkit_;
    ScreenState& screen_;
};

} // namespace nodlux
