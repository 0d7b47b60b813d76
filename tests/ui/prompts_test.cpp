// The one-line prompts: what they leave on their row while they wait.
#include "ui/keys.h"
#include "ui/memory_terminal.h"
#include "ui/toolkit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace nodlux {
namespace {

// The row's characters, a frame's drawn as '|'.
std::string RowCells(const MemoryTerminal& screen, int row) {
    std::string text;
    for (int col = 1; col <= kScreenColumns; ++col) {
        const char32_t ch = screen.cell(col, row).ch;
        text += ch < 0x80 ? static_cast<char>(ch) : '|';
    }
    return text;
}

// A prompt on a row that still holds an older, longer message shows nothing
// of it; inside a window only the window's own row is cleared.
TEST(Prompts, AnUnframedPromptClearsTheRestOfItsRow) {
    const std::string stale(80, '#');
    const struct {
        const char* what;
        std::function<void(Toolkit&, int col, int row)> ask;
        std::string shown; // the prompt and its field as the first key finds them
    } cases[] = {
        {"AskText",
         [](Toolkit& t, int col, int row) {
             std::string text = "OLD";
             t.AskText(col, row, 10, "Enter Circuit Description: ", FrameStyle::None, text);
         },
         "Enter Circuit Description: OLD"},
        {"AskTextUpper",
         [](Toolkit& t, int col, int row) {
             std::string text;
             t.AskTextUpper(col, row, 10, "Name: ", FrameStyle::None, text);
         },
         "Name:"},
        {"AskPathTextUpper",
         [](Toolkit& t, int col, int row) {
             std::string text = "/A/B";
             t.AskPathTextUpper(col, row, 10, "Enter FileName: ", FrameStyle::None, text);
         },
         "Enter FileName: /A/B"},
        {"AskYesNo",
         [](Toolkit& t, int col, int row) {
             bool answer = false;
             t.AskYesNo(col, row, "All changes Lost y/(n) ", FrameStyle::None, answer);
         },
         "All changes Lost y/(n) N"},
        {"AskInteger",
         [](Toolkit& t, int col, int row) {
             int node = 2;
             t.AskInteger(col, row, 3, "Output node No? ", FrameStyle::None, node, 1, 9);
         },
         "Output node No? 2"},
    };
    for (const auto& c : cases) {
        // On the status line, from column 1.
        {
            MemoryTerminal terminal;
            Toolkit toolkit(terminal);
            toolkit.PutText(1, 25, colour::kWhite, colour::kRed, stale);
            std::string shown;
            terminal.onRead = [&](const MemoryTerminal& screen) {
                if (shown.empty()) shown = RowCells(screen, 25);
            };
            terminal.pushKey(keys::kEsc);
            c.ask(toolkit, 1, 25);
            EXPECT_EQ(shown, c.shown + std::string(80 - c.shown.size(), ' ')) << c.what;
        }
        // In a window over a screen full of older text: the frame and what
        // lies outside the window stay.
        {
            MemoryTerminal terminal;
            Toolkit toolkit(terminal);
            for (int row = 1; row <= 25; ++row)
                toolkit.PutText(1, row, colour::kWhite, colour::kBlue, stale);
            toolkit.OpenWindow(10, 9, 70, 13, colour::kWhite, colour::kRed,
                               FrameStyle::DoubleSides);
            toolkit.PutText(11, 11, colour::kWhite, colour::kRed, std::string(59, '#'));
            std::string shown;
            terminal.onRead = [&](const MemoryTerminal& screen) {
                if (shown.empty()) shown = RowCells(screen, 11);
            };
            terminal.pushKey(keys::kEsc);
            c.ask(toolkit, 12, 11);
            const std::string inside = " " + c.shown;
            EXPECT_EQ(shown, stale.substr(0, 9) + "|" + inside +
                                 std::string(59 - inside.size(), ' ') + "|" + stale.substr(70))
                << c.what;
        }
    }
}

// A path prompt gives the text upper-cased, and as typed where asked, with
// the same edits made to both.
TEST(Prompts, APathPromptAlsoGivesTheTextAsTyped) {
    MemoryTerminal terminal;
    Toolkit toolkit(terminal);
    std::string text = "/Srv/Old", typed;
    terminal.pushText("ne");
    terminal.pushKeys({keys::kBackspace, 't', keys::kLeft, 's', keys::kEnter});
    ASSERT_TRUE(toolkit.AskPathTextUpper(1, 25, 20, "Enter FileName: ", FrameStyle::None, text, 80,
                                         &typed));
    EXPECT_EQ(text, "/Srv/NST");
    EXPECT_EQ(typed, "/Srv/nst");
}

} // namespace
} // namespace nodlux
