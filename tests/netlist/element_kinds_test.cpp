/*
 * Holds the table of element letters to a written-out list and to the rules that bind its fields
 * together. A first pass looks up sixteen letters through FindElementKind and compares role,
 * record kind and pin count. A second pass walks ElementKinds itself, so it also meets b and z,
 * which the list leaves out, and ties the optional members of an entry to its role. A new letter
 * therefore has to be added to the closing set as well.
 */
#include "netlist/element_kinds.h"

#include <gtest/gtest.h>

#include <set>

namespace nodlux {
namespace {

using netlist::ElementKinds;
using netlist::ElementRole;
using netlist::FindElementKind;

TEST(NetlistElementKinds, EachLetterHasOneEntryThatSaysWhatItBecomes) {
    const struct {
        char letter;
        ElementRole role;
        std::optional<ComponentKind> record;
        std::size_t pins;
    } expected[] = {
        {'r', ElementRole::Record, ComponentKind::Resistor, 2},
        {'c', ElementRole::Record, ComponentKind::Capacitor, 2},
        {'l', ElementRole::Record, ComponentKind::Inductor, 2},
        {'g', ElementRole::Record, ComponentKind::CurrentSource, 4},
        {'t', ElementRole::Record, ComponentKind::TransmissionLine, 4},
        {'v', ElementRole::InputSource, std::nullopt, 2},
        {'x', ElementRole::Instance, std::nullopt, 0},
        {'e', ElementRole::Mapped, std::nullopt, 4},
        {'f', ElementRole::Mapped, std::nullopt, 2},
        {'h', ElementRole::Mapped, std::nullopt, 2},
        {'k', ElementRole::Mapped, std::nullopt, 0},
        {'i', ElementRole::Mapped, std::nullopt, 2},
        {'d', ElementRole::Device, std::nullopt, 2},
        {'q', ElementRole::Device, std::nullopt, 3},
        {'m', ElementRole::Device, std::nullopt, 4},
        {'j', ElementRole::Device, std::nullopt, 3},
    };
    for (const auto& c : expected) {
        SCOPED_TRACE(std::string(1, c.letter));
        const netlist::ElementKind* kind = FindElementKind(c.letter);
        // A fatal check, because the lines below read through the pointer.
        ASSERT_NE(kind, nullptr);
        // The capital letter has to give the same entry, by address and not just by equal content:
        // 'r' - 'a' + 'A' is 'R'.
        EXPECT_EQ(FindElementKind(static_cast<char>(c.letter - 'a' + 'A')), kind);
        EXPECT_EQ(kind->role, c.role);
        EXPECT_EQ(kind->record, c.record);
        EXPECT_EQ(kind->pins, c.pins);
    }
    std::set<char> letters;
    for (const netlist::ElementKind& kind : ElementKinds()) {
        SCOPED_TRACE(std::string(1, kind.letter));
        // insert reports false in second for a letter already in the set, which is how a duplicate
        // entry shows.
        EXPECT_TRUE(letters.insert(kind.letter).second);
        EXPECT_FALSE(kind.form.empty() && kind.role != ElementRole::Refused);
        // A record needs its value rules and its filling; a refusal its reason.
        EXPECT_EQ(kind.record.has_value(), kind.role == ElementRole::Record);
        EXPECT_EQ(kind.fill != nullptr, kind.role == ElementRole::Record);
        EXPECT_EQ(kind.read != nullptr,
                  kind.role != ElementRole::Refused && kind.role != ElementRole::Instance);
        // An equivalent of other kinds has its mapping, but for a current
        // source, which is open or refused.
        EXPECT_EQ(kind.map != nullptr, kind.role == ElementRole::Mapped && kind.letter != 'i');
        EXPECT_EQ(!kind.refusal.empty(), kind.role == ElementRole::Refused);
    }
    EXPECT_EQ(letters, (std::set<char>{'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
                                       'q', 'r', 't', 'v', 'x', 'z'}));
    // A letter with no entry and a character that is no letter both give null.
    EXPECT_EQ(FindElementKind('w'), nullptr);
    EXPECT_EQ(FindElementKind('1'), nullptr);
}

} // namespace
} // namespace nodlux
