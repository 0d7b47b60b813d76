#include "ui/key_decoder.h"

#include "ui/keys.h"

#include <algorithm>
#include <array>

namespace nodlux {

namespace {

constexpr unsigned char kEscByte = 0x1B;
// Longer parameter strings belong to no key; the rest of such a sequence is
// still read to its end and dropped.
constexpr std::size_t kMaxParams = 16;

// Key codes above 127 that a character of the same code must not fake: in the
// key code space a Latin-1 letter such as U+00C8 would otherwise be Up.
constexpr std::array kNamedKeyCodes = {
    keys::kShiftTab, keys::kF1,     keys::kF2,     keys::kF3,    keys::kF4,  keys::kF5,
    keys::kF6,       keys::kF7,     keys::kF8,     keys::kF9,    keys::kF10, keys::kHome,
    keys::kUp,       keys::kPgUp,   keys::kLeft,   keys::kRight, keys::kEnd, keys::kDown,
    keys::kPgDn,     keys::kInsert, keys::kDelete, keys::kF11,   keys::kF12};

bool IsNamedKeyCode(int code) {
    return std::find(kNamedKeyCodes.begin(), kNamedKeyCodes.end(), code) != kNamedKeyCodes.end();
}

bool IsParameterByte(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x3F;
}
bool IsIntermediateByte(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x2F;
}
bool IsFinalByte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7E;
}

// A parameter byte of a sequence: a key's parameters are digits and ';', and
// no longer than kMaxParams; any other makes the sequence unknown.
void AddParameter(std::string& params, bool& unknown, unsigned char byte) {
    if (byte > ';') unknown = true;
    if (params.size() < kMaxParams) {
        params += static_cast<char>(byte);
    } else {
        unknown = true;
    }
}

// The first parameter of "p1;p2..." (-1 when empty, -2 when not a number).
int FirstParameter(const std::string& params) {
    const std::string first = params.substr(0, params.find(';'));
    if (first.empty()) return -1;
    int value = 0;
    for (const char c : first) {
        if (c < '0' || c > '9' || value > 9999) return -2;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The keys of CSI n ~ (VT220, xterm, rxvt, the Linux console).
int TildeKey(int n) {
    switch (n) {
    case 1:
    case 7:
        return keys::kHome;
    case 2:
        return keys::kInsert;
    case 3:
        return keys::kDelete;
    case 4:
    case 8:
        return keys::kEnd;
    case 5:
        return keys::kPgUp;
    case 6:
        return keys::kPgDn;
    case 11:
        return keys::kF1;
    case 12:
        return keys::kF2;
    case 13:
        return keys::kF3;
    case 14:
        return keys::kF4;
    case 15:
        return keys::kF5;
    case 17:
        return keys::kF6;
    case 18:
        return keys::kF7;
    case 19:
        return keys::kF8;
    case 20:
        return keys::kF9;
    case 21:
        return keys::kF10;
    case 23:
        return keys::kF11;
    case 24:
        return keys::kF12;
    default:
        return 0;
    }
}

// Final letters shared by CSI and SS3 forms; modifiers are not told apart.
int LetterKey(char final) {
    switch (final) {
    case 'A':
        return keys::kUp;
    case 'B':
        return keys::kDown;
    case 'C':
        return keys::kRight;
    case 'D':
        return keys::kLeft;
    case 'H':
        return keys::kHome;
    case 'F':
        return keys::kEnd;
    default:
        return 0;
    }
}

int Pf1To4Key(char final) {
    switch (final) {
    case 'P':
        return keys::kF1;
    case 'Q':
        return keys::kF2;
    case 'R':
        return keys::kF3;
    case 'S':
        return keys::kF4;
    default:
        return 0;
    }
}

} // namespace

void KeyDecoder::feed(std::string_view bytes) {
    for (const char c : bytes) feed(static_cast<unsigned char>(c));
}

void KeyDecoder::feed(unsigned char byte) {
    switch (state_) {
    case State::Ground:
        ground(byte);
        break;
    case State::Esc:
        escape(byte);
        break;
    case State::Csi:
        csi(byte);
        break;
    case State::Ss3:
        ss3(byte);
        break;
    case State::LinuxFunction:
        linuxFunction(byte);
        break;
    case State::Utf8:
        utf8(byte);
        break;
    }
}

std::optional<int> KeyDecoder::next() {
    if (keys_.empty()) return std::nullopt;
    const int key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::emit(int code) {
    if (keys_.size() < kMaxQueuedKeys) keys_.push_back(code);
}

void KeyDecoder::character(char32_t ch) {
    if (ch >= 0x20 && ch <= 0x7E) {
        emit(static_cast<int>(ch));
    } else if (ch >= 0xA0 && ch <= 0xFF && !IsNamedKeyCode(static_cast<int>(ch))) {
        emit(static_cast<int>(ch));
    }
    // Other characters have no key code of their own.
}

void KeyDecoder::startSequence(State state) {
    state_ = state;
    params_.clear();
    unknown_ = false;
    anyByte_ = false;
    escIntroduced_ = true;
}

void KeyDecoder::ground(unsigned char byte) {
    if (byte == kEscByte) {
        state_ = State::Esc;
    } else if (byte == '\r' || byte == '\n') {
        emit(keys::kEnter);
    } else if (byte == '\t') {
        emit(keys::kTab);
    } else if (byte == 0x08 || byte == 0x7F) {
        emit(keys::kBackspace);
    } else if (byte == 0) {
        // Ctrl-Space and line noise: no key.
    } else if (byte < 0x20) {
        emit(byte); // Ctrl-A to Ctrl-Z and friends as their control codes
    } else if (byte < 0x80) {
        emit(byte);
    } else if (!utf8_) {
        if (byte == 0x9B) {
            startSequence(State::Csi);
            escIntroduced_ = false;
        } else if (byte == 0x8F) {
            startSequence(State::Ss3);
            escIntroduced_ = false;
        } else {
            character(byte);
        }
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        state_ = State::Utf8;
        codePoint_ = byte & 0x1F;
        minimum_ = 0x80;
        remaining_ = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        state_ = State::Utf8;
        codePoint_ = byte & 0x0F;
        minimum_ = 0x800;
        remaining_ = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        state_ = State::Utf8;
        codePoint_ = byte & 0x07;
        minimum_ = 0x10000;
        remaining_ = 3;
    }
    // A stray continuation byte or an invalid lead byte is dropped.
}

void KeyDecoder::escape(unsigned char byte) {
    if (byte == kEscByte) {
        emit(keys::kEsc); // Esc Esc: the first one was a key; the second may start a sequence
    } else if (byte == '[') {
        startSequence(State::Csi);
    } else if (byte == 'O') {
        startSequence(State::Ss3);
    } else if (byte == '0') {
        // Esc and a digit stand for the function keys where they are missing.
        emit(keys::kF10);
        state_ = State::Ground;
    } else if (byte >= '1' && byte <= '9') {
        emit(keys::kF1 + (byte - '1'));
        state_ = State::Ground;
    } else {
        // Esc typed just before another key: both keys.
        emit(keys::kEsc);
        state_ = State::Ground;
        ground(byte);
    }
}

void KeyDecoder::csi(unsigned char byte) {
    const bool first = !anyByte_;
    anyByte_ = true;
    if (IsParameterByte(byte)) {
        // Keys have only digits and ';' here; a private marker (< = > ?)
        // opens replies and reports.
        AddParameter(params_, unknown_, byte);
    } else if (IsIntermediateByte(byte)) {
        unknown_ = true;
    } else if (first && byte == '[') {
        state_ = State::LinuxFunction;
    } else if (IsFinalByte(byte)) {
        state_ = State::Ground;
        if (!unknown_) finishCsi(static_cast<char>(byte));
    } else {
        // A control or a non-ASCII byte breaks the sequence off: what was read
        // is dropped and the byte counts on its own.
        state_ = State::Ground;
        ground(byte);
    }
}

void KeyDecoder::finishCsi(char final) {
    const int first = FirstParameter(params_);
    if (first == -2) return;
    int key = 0;
    if (final == '~') {
        key = TildeKey(first);
    } else if (final == 'Z') {
        key = keys::kShiftTab;
    } else if (Pf1To4Key(final) != 0) {
        // Only the xterm forms with modifiers "1;m"; other CSI P..S are replies.
        if (first == 1 && params_.find(';') != std::string::npos) key = Pf1To4Key(final);
    } else {
        key = LetterKey(final);
    }
    if (key != 0) emit(key);
}

void KeyDecoder::ss3(unsigned char byte) {
    anyByte_ = true;
    if (IsParameterByte(byte)) {
        // Modifiers as in Esc O 2 P; nothing longer is a key.
        AddParameter(params_, unknown_, byte);
    } else if (IsIntermediateByte(byte)) {
        unknown_ = true;
    } else if (IsFinalByte(byte)) {
        state_ = State::Ground;
        if (!unknown_) finishSs3(static_cast<char>(byte));
    } else {
        state_ = State::Ground;
        ground(byte);
    }
}

void KeyDecoder::finishSs3(char final) {
    if (const int key = Pf1To4Key(final) != 0 ? Pf1To4Key(final) : LetterKey(final); key != 0) {
        emit(key);
    } else if (final == 'M') {
        emit(keys::kEnter); // keypad Enter
    } else if (!params_.empty()) {
        // A modified keypad character: no key.
    } else if (final >= 'j' && final <= 'y') {
        // The keypad in application mode: * + , - . / and the digits.
        character(static_cast<char32_t>("*+,-./0123456789"[final - 'j']));
    } else if (final == 'X') {
        character(U'=');
    }
}

void KeyDecoder::linuxFunction(unsigned char byte) {
    if (byte >= 'A' && byte <= 'E') {
        state_ = State::Ground;
        emit(keys::kF1 + (byte - 'A'));
    } else if (IsFinalByte(byte)) {
        state_ = State::Ground;
    } else if (IsParameterByte(byte) || IsIntermediateByte(byte)) {
        state_ = State::Csi;
        unknown_ = true;
    } else {
        state_ = State::Ground;
        ground(byte);
    }
}

void KeyDecoder::utf8(unsigned char byte) {
    if ((byte & 0xC0) != 0x80) {
        state_ = State::Ground; // a broken character is dropped
        ground(byte);
        return;
    }
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--remaining_ > 0) return;
    state_ = State::Ground;
    const bool surrogate = codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF;
    if (codePoint_ >= minimum_ && codePoint_ <= 0x10FFFF && !surrogate) character(codePoint_);
}

void KeyDecoder::expire() {
    switch (state_) {
    case State::Esc:
        emit(keys::kEsc);
        break;
    case State::Csi:
        if (escIntroduced_ && !anyByte_) {
            emit(keys::kEsc);
            emit('[');
        }
        break;
    case State::Ss3:
        if (escIntroduced_ && !anyByte_) {
            emit(keys::kEsc);
            emit('O');
        }
        break;
    case State::Ground:
    case State::LinuxFunction:
    case State::Utf8:
        break;
    }
    state_ = State::Ground;
}

std::vector<int> DecodeKeys(std::string_view bytes, bool utf8) {
    KeyDecoder decoder(utf8);
    decoder.feed(bytes);
    decoder.expire();
    std::vector<int> keys;
    while (const auto key = decoder.next()) keys.push_back(*key);
    return keys;
}

} // namespace nodlux
