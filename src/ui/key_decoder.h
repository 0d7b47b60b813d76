#pragma once
// Turns the bytes a terminal sends for its keys (xterm, tmux, rxvt, the Linux
// console, VT220) into the key codes of ui/keys.h. Pure and incremental: bytes
// go in as they arrive, keys come out when complete. It keeps no clock; the
// caller waits a short Esc delay while pending() and then calls expire(), so a
// lone Esc is told apart from the start of a sequence.
//
// Every byte is handled in constant time and any byte string is accepted:
// unknown or broken sequences are swallowed whole and never leak as letters.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

class KeyDecoder {
  public:
    // utf8: the terminal sends characters in UTF-8; otherwise bytes 160 to
    // 255 are Latin-1 characters and 0x9B / 0x8F are the 8-bit CSI / SS3.
    explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

    void feed(std::string_view bytes);
    void feed(unsigned char byte);
    // The input went quiet inside a sequence: Esc alone is the Esc key,
    // Esc "[" or Esc "O" alone are Esc and that character, anything longer
    // is dropped.
    void expire();
    // Bytes of an unfinished sequence are held.
    bool pending() const { return state_ != State::Ground; }

    bool hasKey() const { return !keys_.empty(); }
    std::optional<int> next();

    // Keys beyond this many, unread, are dropped (a full type-ahead buffer).
    static constexpr std::size_t kMaxQueuedKeys = 4096;

  private:
    enum class State { Ground, Esc, Csi, Ss3, LinuxFunction, Utf8 };

    void ground(unsigned char byte);
    void escape(unsigned char byte);
    void csi(unsigned char byte);
    void ss3(unsigned char byte);
    void linuxFunction(unsigned char byte);
    void utf8(unsigned char byte);
    void startSequence(State state);
    void finishCsi(char final);
    void finishSs3(char final);
    void character(char32_t ch);
    void emit(int code);

    bool utf8_;
    State state_ = State::Ground;
    std::deque<int> keys_;
    // The sequence being read: its parameter bytes (cut at a small length),
    // and whether it can no longer be a key.
    std::string params_;
    bool unknown_ = false;
    bool anyByte_ = false;      // a byte followed the introducer
    bool escIntroduced_ = true; // begun with Esc rather than an 8-bit introducer
    // A UTF-8 character being read.
    char32_t codePoint_ = 0;
    char32_t minimum_ = 0;
    int remaining_ = 0;
};

// The keys of a byte string, as if the input went quiet at its end.
std::vector<int> DecodeKeys(std::string_view bytes, bool utf8 = true);

} // namespace nodlux
