// nodlux graph: one analysis of a circuit file from a fresh start, and every
// screen the Graph command would show for it written as a PNG file.
#include "cli/cli_main.h"
#include "cli/sweep_arguments.h"
#include "graphs/graph_kinds.h"
#include "graphs/png_writer.h"
#include "graphs/raster_device.h"
#include "model/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kPngOption[] = "--png";

constexpr auto kOptions = SweepOptions(
    {kPngOption, "PREFIX", "the screens go to PREFIX-01.png, PREFIX-02.png, ...", true});

// PREFIX-01.png, PREFIX-02.png, ...
std::string ScreenFileName(const std::string& prefix, int number) {
    const std::string digits = std::to_string(number);
    return prefix + (digits.size() < 2 ? "-0" : "-") + digits + ".png";
}

// Screens are numbered from 01 to 99.
constexpr int kLastScreenNumber = 99;

// Whether name is base-NN.png for a two-digit NN.
bool IsScreenName(std::string_view name, std::string_view base) {
    constexpr std::string_view kEnd = ".png";
    if (name.size() != base.size() + 3 + kEnd.size() || name.substr(0, base.size()) != base)
        return false;
    const std::string_view number = name.substr(base.size(), 3);
    return number[0] == '-' && number[1] >= '0' && number[1] <= '9' && number[2] >= '0' &&
           number[2] <= '9' && name.substr(base.size() + 3) == kEnd;
}

// Replaces PREFIX-01.png ... with the screens, all of them or none, and then
// removes the files an earlier, longer set left beyond them.
std::string WriteScreenSet(const std::string& prefix, const std::vector<std::string>& screens) {
    FileSetReplacement set;
    for (std::size_t i = 0; i < screens.size(); ++i)
        if (std::string fault =
                set.add(ScreenFileName(prefix, static_cast<int>(i) + 1), screens[i]);
            !fault.empty())
            return fault;
    if (std::string fault = set.commit(); !fault.empty()) return fault;

    for (int n = static_cast<int>(screens.size()) + 1; n <= kLastScreenNumber; ++n) {
        const std::string older = ScreenFileName(prefix, n);
        struct stat info {};
        if (::lstat(older.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(older.c_str());
    }
    const std::filesystem::path prefixPath(prefix);
    const std::string base = prefixPath.filename().string();
    RemoveStaleTemporaries(prefixPath.has_parent_path() ? prefixPath.parent_path() : ".",
                           [&](std::string_view name) { return IsScreenName(name, base); });
    return {};
}

} // namespace

const CommandDeclaration kGraphCommand{
    "graph",
    "Runs one analysis of CIRCUIT from a fresh start and writes every screen the\n"
    "Graph command shows for it as a PNG file of 640 x 350 pixels.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

int GraphBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseSweepArguments(kGraphCommand, args, kPngOption, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<SweepArguments>(parsed);
    const std::string prefix = MessagePrefix(kGraphCommand);

    Circuit circuit;
    ResultStore store;
    if (const auto failed = LoadAndAnalyse(arguments, kGraphCommand, circuit, store, std::cerr))
        return *failed;
    // The raster device always shows graphics.
    if (const std::string refusal = GraphRefusal(store, true); !refusal.empty()) {
        std::cerr << prefix << ":" << (refusal.front() == ' ' ? "" : " ") << refusal << '\n';
        return 1;
    }

    // Every screen is drawn and encoded before any file is touched.
    RasterDevice raster;
    std::vector<std::string> screens;
    std::string fault;
    RunGraphSequence(
        raster, store, circuit.settings,
        [&] {
            if (fault.empty()) {
                PngImage image = EncodePng(raster);
                screens.push_back(std::move(image.bytes));
                if (!image.error.empty())
                    fault = ScreenFileName(*arguments.file, static_cast<int>(screens.size())) +
                            ": " + image.error;
            }
            return ' ';
        },
        [](const std::vector<std::uint8_t>&) {});
    if (fault.empty()) fault = WriteScreenSet(*arguments.file, screens);
    if (!fault.empty()) {
        std::cerr << prefix << ": " << fault << '\n';
        return 1;
    }
    return 0;
}

} // namespace nodlux
