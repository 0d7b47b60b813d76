#pragma once
// The pull-down menu in its parts: the state of the bar and its box, the
// drawing of each, and what one key does to the state. Toolkit::PullDownMenu
// is the loop over them.
#include "ui/toolkit.h"

#include <string>
#include <vector>

namespace nodlux {

// A heading of the bar and the items of its drop-down box.
struct MenuHeading {
    std::string text;
    std::vector<std::string> items;
    int col = 0; // where the heading's text starts on the bar
};

// The headings of a menu definition, laid out along the bar from column 2
// with two columns between them.
std::vector<MenuHeading> ParseMenuBar(const MenuBarDefinition& menu);

struct PullDownState {
    std::vector<MenuHeading> headings;
    int heading = 0; // the highlighted heading, from 0
    int item = 0;    // the highlighted item of its box, from 0
    // Whether the box is down. The bar alone at first, so that what the last
    // command wrote stays visible.
    bool open = false;
};

// The state on entry, with heading `highlighted` (from 1, kept inside the
// bar) highlighted and the box up.
PullDownState StartPullDown(const MenuBarDefinition& menu, int highlighted);

// What one key did.
struct MenuStep {
    enum class Outcome {
        Stay,      // nothing changed
        Moved,     // another heading or item, or the box went down or up
        Chosen,    // pick holds the choice
        Cancelled, // Esc with no box to close
    };
    Outcome outcome = Outcome::Stay;
    MenuPick pick;

    bool ended() const { return outcome == Outcome::Chosen || outcome == Outcome::Cancelled; }
};

// Arrows move along the bar and down the box, Home and End to the box's ends;
// Enter opens the box or picks its item (a heading without items is picked at
// once); Esc closes the box, then cancels. A letter picks the open box's item
// with that key letter, else goes to the heading with it.
MenuStep PullDownKey(PullDownState& state, int key);

// Row 1 up to column 67: the headings, the highlighted one in the picked
// colours, the key letters of the others in their colour.
void DrawMenuBar(Toolkit& toolkit, const PullDownState& state, const MenuColours& colours);

// The box of the highlighted heading, opened as a window of the toolkit
// (the caller closes it). False, and nothing drawn, when the box is up or the
// heading has no items.
bool OpenMenuBox(Toolkit& toolkit, const PullDownState& state, const MenuColours& colours);

} // namespace nodlux
