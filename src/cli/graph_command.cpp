// nodlux graph: one analysis of a circuit file from a fresh start, and every
// screen the Graph command would show for it written as PNG or SVG files, or
// both.
#include "cli/cli_main.h"
#include "cli/command_output.h"
#include "cli/sweep_arguments.h"
#include "graphs/graph_kinds.h"
#include "graphs/png_writer.h"
#include "graphs/raster_device.h"
#include "graphs/svg_writer.h"
#include "model/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <variant>

namespace nodlux {

namespace {

constexpr OptionDeclaration kPngOption{"--png", "PREFIX",
                                       "PNG pictures: PREFIX-01.png, PREFIX-02.png, ...", false};
constexpr OptionDeclaration kSvgOption{"--svg", "PREFIX",
                                       "SVG pictures: PREFIX-01.svg, PREFIX-02.svg, ...", false};

constexpr auto kOptions = SweepOptions(kPngOption, kSvgOption);

// The screens of one picture format, for the files PREFIX-01.EXTENSION, ...
struct ScreenSet {
    std::string prefix;
    std::string_view extension; // ".png"
    std::vector<std::string> screens;
};

// PREFIX-01.png, PREFIX-02.png, ...
std::string ScreenFileName(const std::string& prefix, int number, std::string_view extension) {
    const std::string digits = std::to_string(number);
    return prefix + (digits.size() < 2 ? "-0" : "-") + digits + std::string(extension);
}

// Screens are numbered from 01 to 99.
constexpr int kLastScreenNumber = 99;

// Whether a temporary's stem is that of one of the files PREFIX-01 to -99.
bool IsScreenStem(std::string_view stem, const std::string& base, std::string_view extension) {
    for (int n = 1; n <= kLastScreenNumber; ++n)
        if (TemporaryStem(ScreenFileName(base, n, extension)) == stem) return true;
    return false;
}

// Whether the file's first bytes carry the mark of this program's screens.
bool IsOwnScreen(const std::string& path, std::string_view extension) {
    constexpr std::size_t kMarkedStart = 256; // the mark lies in the first bytes
    const FilePrefix start = ReadFilePrefix(path, kMarkedStart);
    if (!start.error.empty()) return false;
    return extension == ".png" ? IsMarkedPng(start.bytes) : IsMarkedSvg(start.bytes);
}

// Replaces the files of every set with its screens, all of them or none, and
// then removes the screens an earlier, longer set of the same prefix and
// extension left beyond them. A file of such a name that this program did
// not write stays, with a warning in warnings.
std::string WriteScreenSets(const std::vector<ScreenSet>& sets,
                            std::vector<std::string>& warnings) {
    FileSetReplacement replacement;
    for (const ScreenSet& set : sets)
        for (std::size_t i = 0; i < set.screens.size(); ++i)
            if (std::string fault = replacement.add(
                    ScreenFileName(set.prefix, static_cast<int>(i) + 1, set.extension),
                    set.screens[i]);
                !fault.empty())
                return fault;
    if (std::string fault = replacement.commit(); !fault.empty()) return fault;

    for (const ScreenSet& set : sets) {
        for (int n = static_cast<int>(set.screens.size()) + 1; n <= kLastScreenNumber; ++n) {
            const std::string older = ScreenFileName(set.prefix, n, set.extension);
            struct stat info {};
            if (::lstat(older.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            if (IsOwnScreen(older, set.extension))
                ::unlink(older.c_str());
            else
                warnings.push_back(older + " is not a screen this program wrote: left as it is");
        }
        const std::filesystem::path prefixPath(set.prefix);
        const std::string base = prefixPath.filename().string();
        RemoveStaleTemporaries(
            prefixPath.has_parent_path() ? prefixPath.parent_path() : ".",
            [&](std::string_view stem) { return IsScreenStem(stem, base, set.extension); });
    }
    return {};
}

} // namespace

const CommandDeclaration kGraphCommand{
    "graph",
    "Runs one analysis of CIRCUIT from a fresh start and writes every screen the\n"
    "Graph command shows for it as a picture of 640 x 350 pixels: PNG with --png,\n"
    "SVG with --svg, or both.",
    "CIRCUIT",
    "circuit file",
    "the circuit file (.CIR)",
    kOptions,
};

int GraphBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseSweepArguments(kGraphCommand, args, std::cout, std::cerr);
    if (const int* exitCode = std::get_if<int>(&parsed)) return *exitCode;
    const auto& arguments = std::get<SweepArguments>(parsed);
    const std::optional<std::string> png = arguments.options.value(kPngOption.name);
    const std::optional<std::string> svg = arguments.options.value(kSvgOption.name);
    if (!png && !svg) return RefuseArguments(kGraphCommand, "--png or --svg is missing", std::cerr);
    const std::string prefix = MessagePrefix(kGraphCommand);

    const CircuitFileResult loaded = ReadArgumentCircuit(arguments);
    ResultStore store;
    if (const auto failed = AnalyseCircuit(arguments, kGraphCommand, loaded, store, std::cerr))
        return *failed;
    const Circuit& circuit = std::get<Circuit>(loaded);
    // The raster device always shows graphics.
    if (const std::string refusal = GraphRefusal(store, true); !refusal.empty()) {
        std::cerr << prefix << ":" << (refusal.front() == ' ' ? "" : " ") << refusal << '\n';
        return 1;
    }

    // Every screen is drawn and encoded before any file is touched.
    std::vector<ScreenSet> sets;
    std::string fault;
    if (png) {
        ScreenSet set{*png, ".png", {}};
        RasterDevice raster;
        RunGraphSequence(
            raster, store, circuit.settings,
            [&] {
                if (fault.empty()) {
                    PngImage image = EncodePng(raster);
                    set.screens.push_back(std::move(image.bytes));
                    if (!image.error.empty())
                        fault = ScreenFileName(set.prefix, static_cast<int>(set.screens.size()),
                                               set.extension) +
                                ": " + image.error;
                }
                return ' ';
            },
            [](const std::vector<std::uint8_t>&) {});
        sets.push_back(std::move(set));
    }
    if (svg) sets.push_back({*svg, ".svg", SvgScreens(store, circuit.settings)});
    const std::string circuitFile = FindCircuitFile(arguments.circuit);
    for (const ScreenSet& set : sets)
        for (int n = 1; n <= static_cast<int>(set.screens.size()); ++n) {
            const std::string name = ScreenFileName(set.prefix, n, set.extension);
            const std::string_view option =
                set.extension == ".png" ? kPngOption.name : kSvgOption.name;
            if (const auto refusal =
                    OutputOverInput(std::string(option) + " " + set.prefix + ": its screen " + name,
                                    name, circuitFile, "the circuit"))
                return RefuseArguments(kGraphCommand, *refusal, std::cerr);
        }
    std::vector<std::string> warnings;
    if (fault.empty()) fault = WriteScreenSets(sets, warnings);
    for (const std::string& warning : warnings)
        std::cerr << prefix << ": warning: " << warning << '\n';
    if (!fault.empty()) {
        std::cerr << prefix << ": " << fault << '\n';
        return 1;
    }
    return 0;
}

} // namespace nodlux
