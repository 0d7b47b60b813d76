/*
 * Checks how terminal bytes become key codes, by whole result and by general property. One table
 * of byte strings with expected keys serves two tests: the first decodes each string in one call,
 * the second cuts it in two and feeds the pieces to a decoder. Where a test drives the decoder
 * itself, it feeds bytes, drains finished keys with next(), and calls expire() to stand for the
 * pause that settles an unfinished sequence. The random tests cannot list exact keys, so they
 * judge the output with the small code predicates defined before them.
 */
#include "ui/key_decoder.h"

#include "ui/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace nodlux {
namespace {

using namespace keys;

// One row: an empty key list means the bytes must be swallowed without giving a key.
struct Case {
    const char* what;
    // A std::string because one row holds a NUL byte. That row is built with a count, since a
    // plain literal would end at the NUL and leave the row empty.
    std::string bytes;
    std::vector<int> keys;
};

// Some literals are cut after a hex escape because the escape takes in every hex digit that
// follows: "\x1b0" would be read as one oversized character, not Esc and 0.
const std::vector<Case>& Cases() {
    static const std::vector<Case> kCases = {
        // Plain characters and controls.
        {"letters and digits", "aZ09 ~", {'a', 'Z', '0', '9', ' ', '~'}},
        {"Enter as CR", "\r", {kEnter}},
        {"Enter as LF", "\n", {kEnter}},
        {"Tab", "\t", {kTab}},
        {"Backspace as DEL", "\x7f", {kBackspace}},
        {"Backspace as BS", "\x08", {kBackspace}},
        {"Ctrl-C is a key, not an end", "\x03", {3}},
        {"NUL is no key", std::string(1, '\0'), {}},
        // Esc and the Esc-digit function keys.
        {"Esc alone", "\x1b", {kEsc}},
        {"Esc 0 is F10",
         "\x1b"
         "0",
         {kF10}},
        {"Esc 1 is F1",
         "\x1b"
         "1",
         {kF1}},
        {"Esc 9 is F9",
         "\x1b"
         "9",
         {kF9}},
        {"Esc then a letter", "\x1bx", {kEsc, 'x'}},
        {"Esc Esc", "\x1b\x1b", {kEsc, kEsc}},
        {"Esc then Enter", "\x1b\r", {kEsc, kEnter}},
        {"Esc then an arrow", "\x1b\x1b[A", {kEsc, kUp}},
        {"Esc [ alone is Esc and [", "\x1b[", {kEsc, '['}},
        {"Esc O alone is Esc and O", "\x1bO", {kEsc, 'O'}},
        // Cursor keys, normal and application mode, with modifiers.
        {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {kUp, kDown, kRight, kLeft}},
        {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {kUp, kDown, kRight, kLeft}},
        {"arrows with modifiers", "\x1b[1;5A\x1b[1;2D", {kUp, kLeft}},
        {"Home and End xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {kHome, kEnd, kHome, kEnd}},
        {"Home and End VT220", "\x1b[1~\x1b[4~", {kHome, kEnd}},
        {"Home and End rxvt", "\x1b[7~\x1b[8~", {kHome, kEnd}},
        {"PgUp PgDn Insert Delete",
         "\x1b[5~\x1b[6~\x1b[2~\x1b[3~",
         {kPgUp, kPgDn, kInsert, kDelete}},
        {"Delete with Ctrl", "\x1b[3;5~", {kDelete}},
        {"Shift-Tab", "\x1b[Z", {kShiftTab}},
        // Function keys in their encodings.
        {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kF1, kF2, kF3, kF4}},
        {"F1-F4 with modifiers", "\x1b[1;2P\x1bO2Q", {kF1, kF2}},
        {"F1-F5 VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {kF1, kF2, kF3, kF4, kF5}},
        {"F6-F10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {kF6, kF7, kF8, kF9, kF10}},
        {"F11 F12", "\x1b[23~\x1b[24~", {kF11, kF12}},
        {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {kF1, kF2, kF3, kF4, kF5}},
        {"keypad application mode", "\x1bOp\x1bOy\x1bOk\x1bOM", {'0', '9', '+', kEnter}},
        // Unknown sequences and replies are swallowed whole.
        {"unknown CSI final", "\x1b[99~x", {'x'}},
        {"unknown CSI letter", "\x1b[5qy", {'y'}},
        {"device attributes reply", "\x1b[?62;4;22c", {}},
        {"cursor position reply", "\x1b[24;80R", {}},
        {"window size reply", "\x1b[6;16;8t", {}},
        {"bracketed paste markers", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
        {"SGR mouse report", "\x1b[<0;10;5M", {}},
        {"intermediate bytes", "\x1b[1 q", {}},
        {"overlong parameters", "\x1b[" + std::string(40, '1') + "~z", {'z'}},
        {"huge number", "\x1b[99999999999~", {}},
        {"unknown SS3", "\x1bOz\x1bO5", {}},
        {"control breaks a sequence", "\x1b[1\r", {kEnter}},
        {"Esc restarts a sequence", "\x1b[1\x1b[B", {kDown}},
        {"kitty keyboard report", "\x1b[97;5u", {}},
        // UTF-8 characters.
        {"Latin-1 letter", "\xc3\xa9", {0xE9}},
        {"Latin-1 letter that is a key code is dropped", "\xc3\x88", {}},
        {"beyond Latin-1 dropped", "\xe2\x94\x80\xf0\x9f\x98\x80", {}},
        {"C1 control dropped", "\xc2\x85", {}},
        {"overlong encoding dropped", "\xc0\xa0\xe0\x80\xa0", {}},
        {"surrogate dropped", "\xed\xa0\x80", {}},
        {"broken character then a letter", "\xc3z", {'z'}},
        {"stray continuation",
         "\x80\xbf"
         "a",
         {'a'}},
    };
    return kCases;
}

TEST(KeyDecoderTest, DecodesEachSequence) {
    // Rows that end in mid-sequence, such as a lone Esc or Esc [, expect plain keys, so DecodeKeys
    // has to treat the end of its input like a pause.
    for (const Case& c : Cases()) EXPECT_EQ(DecodeKeys(c.bytes), c.keys) << c.what;
}

TEST(KeyDecoderTest, SequencesSplitAtAnyPointGiveTheSameKeys) {
    // Input arrives in pieces; no pause between them.
    for (const Case& c : Cases()) {
        // Runs from 1 to size - 1, so neither piece is empty; rows of one byte or none are passed
        // over.
        for (std::size_t split = 1; split < c.bytes.size(); ++split) {
            // A fresh decoder for each cut, so nothing left from one cut can reach the next.
            KeyDecoder decoder;
            std::vector<int> keys;
            decoder.feed(std::string_view(c.bytes).substr(0, split));
            while (const auto key = decoder.next()) keys.push_back(*key);
            decoder.feed(std::string_view(c.bytes).substr(split));
            // Only after the second piece. Expiring between the pieces would turn Esc | [A into
            // Esc, [ and A instead of Up.
            decoder.expire();
            while (const auto key = decoder.next()) keys.push_back(*key);
            EXPECT_EQ(keys, c.keys) << c.what << " split at " << split;
        }
    }
}

TEST(KeyDecoderTest, EscWaitsForTheDelayBeforeItIsAKey) {
    KeyDecoder decoder;
    decoder.feed("\x1b");
    // A lone Esc may still begin a sequence, so it is held back and is not yet a key.
    EXPECT_TRUE(decoder.pending());
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed("[");
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed("A");
    // The final byte completes the sequence, so Up is ready without expire().
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.next(), kUp);

    decoder.feed("\x1b");
    decoder.expire();
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(decoder.next(), kEsc);
    // After the time-out a late byte is an ordinary key again.
    decoder.feed("0");
    // Without the time-out before it, Esc then 0 would have been F10, as in the table.
    EXPECT_EQ(decoder.next(), '0');
    EXPECT_FALSE(decoder.next().has_value());
}

TEST(KeyDecoderTest, Latin1Terminal) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<int> keys;
    } cases[] = {
        {"Latin-1 letter", "\xe9", {0xE9}},
        {"letter that is a key code", "\xc8", {}},
        {"C1 control", "\x85", {}},
        {"8-bit CSI",
         "\x9b"
         "A\x9b"
         "21~",
         {kUp, kF10}},
        {"8-bit SS3", "\x8fP", {kF1}},
        {"7-bit forms still work", "\x1b[B", {kDown}},
    };
    // The false turns UTF-8 off, so each high byte stands by itself: 0xE9 is a letter here, and
    // 0x9B and 0x8F start sequences as Esc [ and Esc O do.
    for (const auto& c : cases) EXPECT_EQ(DecodeKeys(c.bytes, false), c.keys) << c.what;
}

bool IsNamedKey(int code) {
    // Enter, Tab, Backspace and Esc are not listed; they have to pass IsValidKey through its
    // control range. A new key code outside the ranges there must be added here, or the random
    // byte test rejects it.
    const int named[] = {kShiftTab, kF1,   kF2,   kF3,     kF4,     kF5,   kF6,   kF7,
                         kF8,       kF9,   kF10,  kHome,   kUp,     kPgUp, kLeft, kRight,
                         kEnd,      kDown, kPgDn, kInsert, kDelete, kF11,  kF12};
    return std::find(std::begin(named), std::end(named), code) != std::end(named);
}

// A character key, as opposed to a named key of the same code.
bool IsCharacter(int code) {
    // Named codes are excluded first because some lie inside the Latin-1 range, such as 0xC8. The
    // gap from 0x7F to 0x9F keeps out DEL and the C1 controls.
    return !IsNamedKey(code) && ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF));
}

// The codes a decoder may ever produce.
bool IsValidKey(int code) {
    // Starts at 1 because NUL is no key.
    return (code >= 1 && code < 0x20) || IsCharacter(code) || IsNamedKey(code);
}

TEST(KeyDecoderTest, ArbitraryBytesGiveOnlyValidKeysAndSettle) {
    for (const bool utf8 : {true, false}) {
        // Seeded inside the loop, so both modes get the same bytes.
        std::mt19937 random(12345);
        // Draws int and casts later, because the standard does not allow this distribution over
        // character types.
        std::uniform_int_distribution<int> byte(0, 255);
        // Biased towards the bytes of sequences, so the states are all reached.
        const std::string interesting = "\x1b[O;0123456789~ABCDHFPQRSZ?<\r\x7f\xc3\xe2\x9b\x8f";
        // The upper bound is inclusive, hence size() - 1.
        std::uniform_int_distribution<std::size_t> pick(0, interesting.size() - 1);
        KeyDecoder decoder(utf8);
        for (int i = 0; i < 200000; ++i) {
            const unsigned char fed = (i % 3 == 0)
                                          ? static_cast<unsigned char>(byte(random))
                                          : static_cast<unsigned char>(interesting[pick(random)]);
            decoder.feed(fed);
            // 97 is not a multiple of 3, so the time-outs fall after uniform and biased bytes
            // alike. Draining after each byte keeps the queue from filling up.
            if (i % 97 == 0) decoder.expire();
            while (const auto key = decoder.next()) ASSERT_TRUE(IsValidKey(*key)) << *key;
        }
        // The last byte may leave a sequence open; one expire() must settle whatever state that
        // is.
        decoder.expire();
        EXPECT_FALSE(decoder.pending());
    }
}

TEST(KeyDecoderTest, NoEscapeSequenceLeaksCharacters) {
    std::mt19937 random(777);
    std::uniform_int_distribution<int> parameter(0x30, 0x3F);
    std::uniform_int_distribution<int> intermediate(0x20, 0x2F);
    std::uniform_int_distribution<int> final(0x40, 0x7E);
    std::uniform_int_distribution<int> length(0, 20);
    std::uniform_int_distribution<int> coin(0, 3);
    for (int i = 0; i < 20000; ++i) {
        // One sequence in four starts with Esc O, the others with Esc [.
        std::string sequence = coin(random) == 0 ? "\x1bO" : "\x1b[";
        for (int n = length(random); n > 0; --n) sequence += static_cast<char>(parameter(random));
        if (coin(random) == 0) sequence += static_cast<char>(intermediate(random));
        sequence += static_cast<char>(final(random));
        const std::vector<int> keys = DecodeKeys(sequence);
        // Three bytes mean Esc, O and a final byte with nothing between. Such a sequence may
        // rightly give a character, as Esc O p gives 0, so it skips the check below but still may
        // give one key at most.
        const bool keypadCharacter = sequence[1] == 'O' && sequence.size() == 3;
        EXPECT_LE(keys.size(), 1u) << sequence;
        if (keypadCharacter) continue;
        // Named keys and controls such as Enter pass; only a printable character would mean that
        // part of the sequence leaked.
        for (const int k : keys)
            EXPECT_FALSE(IsCharacter(k)) << sequence.substr(1) << " gave " << k;
    }
}

TEST(KeyDecoderTest, FullTypeAheadBufferDropsFurtherKeys) {
    KeyDecoder decoder;
    // All fed before the first next(), so the queue has to hold them. The letters are alike, so
    // the count shows how many are kept, not which.
    decoder.feed(std::string(KeyDecoder::kMaxQueuedKeys + 10, 'a'));
    std::size_t count = 0;
    while (decoder.next()) ++count;
    EXPECT_EQ(count, KeyDecoder::kMaxQueuedKeys);
}

} // namespace
} // namespace nodlux
