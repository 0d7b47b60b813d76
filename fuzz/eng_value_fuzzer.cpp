// ParseEngValue on arbitrary text: the value is finite and a Real6 (zero for
// a text that does not read), only the first 100 characters count, and a
// value in the range the forms show comes back from its own short text.
#include "fuzz_support.h"
#include "model/eng_value.h"
#include "model/real6.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double value = nodlux::ParseEngValue(text);
    NODLUX_FUZZ_CHECK(std::isfinite(value), "\"%.*s\" gives %g", static_cast<int>(size),
                      text.data(), value);
    NODLUX_FUZZ_CHECK(nodlux::RoundToReal6(value) == value, "\"%.*s\" gives %.17g, not a Real6",
                      static_cast<int>(size), text.data(), value);
    if (size > 100)
        NODLUX_FUZZ_CHECK(nodlux::ParseEngValue(text.substr(0, 100)) == value,
                          "characters after the 100th changed the value");

    const std::string shown = nodlux::FormatEngValue(value);
    const double magnitude = std::fabs(value);
    if (magnitude >= 1.0e-12 && magnitude < 1.0e12) {
        // Two decimals of the scaled number: within half a percent, or one
        // unit of the last decimal for the smallest scaled numbers.
        const double back = nodlux::ParseEngValue(shown);
        NODLUX_FUZZ_CHECK(std::fabs(back - value) <= magnitude * 5.0e-3 + 1e-300,
                          "%.17g is shown as \"%s\", which reads as %.17g", value, shown.c_str(),
                          back);
    }
    return 0;
}
