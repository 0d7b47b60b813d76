#include "model/model_file.h"

#include "model/eng_value.h"
#include "model/file_io.h"

#include <cmath>
#include <numbers>
#include <optional>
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

// The numbers of a file's lines, noting those that hold text but no number.
class Numbers {
  public:
    Numbers(const Lines& lines, std::vector<UnreadModelLine>& unread)
        : lines_(lines), unread_(unread) {}
    double operator()(std::size_t number, ModelValue value) const {
        const std::string_view line = lines_[number];
        const std::optional<double> read = ReadEngValue(line);
        if (!read && line.find_first_not_of(" \t") != std::string_view::npos)
            unread_.push_back({value, std::string(line)});
        return read.value_or(0.0);
    }

  private:
    const Lines& lines_;
    std::vector<UnreadModelLine>& unread_;
};

double AngularFrequency(double hertz) {
    return hertz * 2 * std::numbers::pi;
}

} // namespace

bool IsActiveDevice(ComponentKind kind) {
    return kind == ComponentKind::Transistor || kind == ComponentKind::Opamp ||
           kind == ComponentKind::Fet;
}

std::string ApplyModelFile(const std::filesystem::path& path, ComponentRecord& record,
                           std::vector<UnreadModelLine>* unread) {
    const auto kind = record.kind();
    if (!IsActiveDevice(kind)) return "only a transistor, an opamp or a FET takes a model file";

    const FilePrefix file = ReadFilePrefix(path, kMaxModelBytes);
    if (!file.error.empty()) return file.error;
    const Lines lines(file.bytes);
    std::vector<UnreadModelLine> notReading;
    const Numbers number(lines, notReading);
    using V = ModelValue;

    // Filled in a copy, so that a value that does not fit leaves the record as it was.
    ComponentRecord loaded = record;
    loaded.setDevice(lines[1].substr(0, kDeviceLength));
    bool fits = true;
    switch (kind) {
    case ComponentKind::Transistor:
        fits = loaded.setHie(number(2, V::Hie)) && loaded.setHoe(number(3, V::Hoe)) &&
               loaded.setHfe(number(4, V::Hfe)) && loaded.setTolerance(number(5, V::Tolerance)) &&
               loaded.setOmegaT(AngularFrequency(number(6, V::OmegaT)));
        break;
    case ComponentKind::Opamp:
        fits = loaded.setRin(number(2, V::Rin)) && loaded.setRout(number(3, V::Rout)) &&
               loaded.setOpenLoopGain(
                   std::exp(number(4, V::OpenLoopGain) * std::numbers::ln10 / 20)) &&
               loaded.setOmegaGbw(AngularFrequency(number(5, V::OmegaGbw))) &&
               loaded.setTolerance(number(6, V::Tolerance));
        break;
    default:
        fits = loaded.setGm(number(2, V::Gm)) && loaded.setTolerance(number(3, V::Tolerance)) &&
               loaded.setCgs(number(4, V::Cgs)) && loaded.setCgd(number(5, V::Cgd));
        break;
    }
    if (!fits) return path.filename().string() + ": a value is out of range";
    record = loaded;
    if (unread != nullptr) unread->insert(unread->end(), notReading.begin(), notReading.end());
    return std::string();
}

} // namespace nodlux
