/*
 * Gives the keys that are not printable characters names as compile-time ints, so that a key from
 * a decoder or a script can be compared directly with a character such as 'q'.
 */
#pragma once
// Key codes: a character is its own code (Esc 27, Enter 13); other keys are
// 128 + their PC scan code.
namespace nodlux::keys {

inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kShiftTab = 128 + 15;
// F1 to F10 run without a gap from 187 to 196, but F11 does not follow at 197.
inline constexpr int kF1 = 128 + 59;
inline constexpr int kF2 = 128 + 60;
inline constexpr int kF3 = 128 + 61;
inline constexpr int kF4 = 128 + 62;
inline constexpr int kF5 = 128 + 63;
inline constexpr int kF6 = 128 + 64;
inline constexpr int kF7 = 128 + 65;
inline constexpr int kF8 = 128 + 66;
inline constexpr int kF9 = 128 + 67;
inline constexpr int kF10 = 128 + 68; // 196
inline constexpr int kHome = 128 + 71;
inline constexpr int kUp = 128 + 72; // 200
inline constexpr int kPgUp = 128 + 73;
inline constexpr int kLeft = 128 + 75;
inline constexpr int kRight = 128 + 77;
inline constexpr int kEnd = 128 + 79;
inline constexpr int kDown = 128 + 80; // 208
inline constexpr int kPgDn = 128 + 81;
inline constexpr int kInsert = 128 + 82;
inline constexpr int kDelete = 128 + 83;
// 261 and 262 do not fit in a byte, so key codes need an int.
inline constexpr int kF11 = 128 + 133;
inline constexpr int kF12 = 128 + 134;

} // namespace nodlux::keys
