#pragma once
// Numbers in messages: one form wherever a value is quoted back to the user.
#include <string>

namespace nodlux {

// The value with up to 12 significant digits, as printf's "%.12g" writes it
// in the C locale ("50", "100000", "4.7e-09", "1.7014118346e+38", "nan"):
// enough for every digit of a value that a circuit file stores, whatever the
// locale.
std::string MessageNumber(double value);

} // namespace nodlux
