#include "model/model_file.h"

#include "model/eng_value.h"
#include "model/file_io.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace nodlux {

namespace {

constexpr std::size_t kDeviceLength = 8;
// Enough for the few lines a model file has; what lies beyond is never read.
constexpr std::size_t kMaxModelBytes = 1 << 20;

// The lines of a text with CR LF or LF line ends; a missing line reads empty.
class Lines {
  public:
    explicit Lines(std::string_view text) {
        while (!text.empty()) {
            const auto end = text.find('\n');
            std::string_view line = text.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            if (end == std::string_view::npos) break;
            text.remove_prefix(end + 1);
        }
    }
    // Line `number`, counted from 1.
    std::string_view operator[](std::size_t number) const {
        return number <= lines_.size() ? lines_[number - 1] : std::string_view();
    }

  private:
    std::vector<std::string_view> lines_;
};

double Number(const Lines& lines, std::size_t number) {
    return ParseEngValue(lines[number]);
}

double AngularFrequency(double hertz) {
    return hertz * 2 * std::numbers::pi;
}

} // namespace

bool IsActiveDevice(ComponentKind kind) {
    return kind == ComponentKind::Transistor || kind == ComponentKind::Opamp ||
           kind == ComponentKind::Fet;
}

std::string ApplyModelFile(const std::filesystem::path& path, ComponentRecord& record) {
    const auto kind = record.kind();
    if (!IsActiveDevice(kind)) return "only a transistor, an opamp or a FET takes a model file";

    const FilePrefix file = ReadFilePrefix(path, kMaxModelBytes);
    if (!file.error.empty()) return file.error;
    const Lines lines(file.bytes);

    // Filled in a copy, so that a value that does not fit leaves the record as it was.
    ComponentRecord loaded = record;
    loaded.setDevice(lines[1].substr(0, kDeviceLength));
    bool fits = true;
    switch (kind) {
    case ComponentKind::Transistor:
        fits = loaded.setHie(Number(lines, 2)) && loaded.setHoe(Number(lines, 3)) &&
               loaded.setHfe(Number(lines, 4)) && loaded.setTolerance(Number(lines, 5)) &&
               loaded.setOmegaT(AngularFrequency(Number(lines, 6)));
        break;
    case ComponentKind::Opamp:
        fits = loaded.setRin(Number(lines, 2)) && loaded.setRout(Number(lines, 3)) &&
               loaded.setOpenLoopGain(std::exp(Number(lines, 4) * std::numbers::ln10 / 20)) &&
               loaded.setOmegaGbw(AngularFrequency(Number(lines, 5))) &&
               loaded.setTolerance(Number(lines, 6));
        break;
    default:
        fits = loaded.setGm(Number(lines, 2)) && loaded.setTolerance(Number(lines, 3)) &&
               loaded.setCgs(Number(lines, 4)) && loaded.setCgd(Number(lines, 5));
        break;
    }
    if (!fits) return path.filename().string() + ": a value is out of range";
    record = loaded;
    return std::string();
}

} // namespace nodlux
