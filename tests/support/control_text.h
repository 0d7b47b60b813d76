#pragma once
// ALL_KINDS.CIR with control characters in its text fields (description,
// component names, device names), and what its listing must show of them.
#include "model/component_record.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nodlux::testing {

using namespace std::string_literals;

// A text field written into the copy: where it starts (its length byte), its
// characters, and the fixture listing's line that shows it before and after.
struct ControlTextField {
    std::size_t at;
    std::string text;
    std::string lineBefore;
    std::string lineAfter;
};

inline const std::vector<ControlTextField>& ControlTextFields() {
    static const std::vector<ControlTextField> kFields = {
        // Retitles the terminal, then forges a line of its own.
        {50, "\x1b]0;owned\a\r\n 1.000E+03 ok", "All component kinds", "?]0;owned??? 1.000E+03 ok"},
        {kRecordSize, "\x1b[2J", "Component   1 ...... RS", "Component   1 ...... ?[2J"},
        // DEL goes; a Latin-1 letter stays.
        {2 * kRecordSize, "C\x7f\xe9", "Component   2 ...... C1", "Component   2 ...... C?\xe9"},
        {4 * kRecordSize + 38, "J\0\x01"s, "FET J310", "FET J??"},
        // The 8-bit CSI goes; a no-break space stays.
        {6 * kRecordSize + 44,
         "\x9b"
         "2J\xa0"
         "BC",
         "TRANSISTOR BC107 ",
         "TRANSISTOR ?2J\xa0"
         "BC "},
        {9 * kRecordSize + 44,
         "\x1b"
         "c741",
         "OPAMP LM741", "OPAMP ?c741"},
    };
    return kFields;
}

inline std::string ControlTextCircuit() {
    std::string bytes = ReadBytes(Fixture("ALL_KINDS.CIR"));
    for (const auto& field : ControlTextFields()) {
        bytes.at(field.at) = static_cast<char>(field.text.size());
        bytes.replace(field.at + 1, field.text.size(), field.text);
    }
    return bytes;
}

// The fixture listing with each field's line as it must now be listed.
inline std::string ControlTextListing() {
    std::string listing = "\r\n" + ReadBytes(Fixture("all_kinds.list.txt"));
    for (const auto& field : ControlTextFields()) {
        const std::string before = "\r\n" + field.lineBefore + "\r\n";
        const std::size_t at = listing.find(before);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the listing has no line " << field.lineBefore;
            continue;
        }
        listing.replace(at, before.size(), "\r\n" + field.lineAfter + "\r\n");
    }
    return listing.substr(2);
}

// The description as the result tables' title lines show it.
inline const std::string kControlTextDescription = "?]0;owned??? 1.000E+03 ok";

// No control character but the line ends' CR and LF.
inline void ExpectNoControlCharacters(const std::string& text, const std::string& what) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r' || byte == '\n') continue;
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
            ADD_FAILURE() << what << ": byte " << static_cast<int>(byte) << " at " << i;
            return;
        }
    }
}

} // namespace nodlux::testing
