// nodlux graph: one analysis of a circuit file from a fresh start, and every
// screen the Graph command would show for it written as a PNG file.
#include "cli/cli_main.h"
#include "cli/sweep_arguments.h"
#include "graphs/graph_kinds.h"
#include "graphs/png_writer.h"
#include "graphs/raster_device.h"

#include <iostream>
#include <variant>

namespace nodlux {

namespace {

constexpr char kUsage[] = "usage: nodlux graph CIRCUIT --start F --end F --steps N "
                          "[--passes P] --png PREFIX\n";

// PREFIX-01.png, PREFIX-02.png, ...
std::string ScreenFileName(const std::string& prefix, int number) {
    const std::string digits = std::to_string(number);
    return prefix + (digits.size() < 2 ? "-0" : "-") + digits + ".png";
}

} // namespace

int GraphBatchCommand(const std::vector<std::string>& args) {
    const auto parsed = ParseSweepArguments(args, "--png");
    const std::string* reason = std::get_if<std::string>(&parsed);
    const std::string missing = "--png is missing";
    if (!reason && !std::get<SweepArguments>(parsed).file) reason = &missing;
    if (reason) {
        std::cerr << "nodlux graph: " << *reason << '\n' << kUsage;
        return 2;
    }
    const auto& arguments = std::get<SweepArguments>(parsed);

    Circuit circuit;
    ResultStore store;
    if (const auto failed = LoadAndAnalyse(arguments, "graph", kUsage, circuit, store, std::cerr))
        return *failed;
    // The raster device always shows graphics.
    if (const std::string refusal = GraphRefusal(store, true); !refusal.empty()) {
        std::cerr << "nodlux graph:" << (refusal.front() == ' ' ? "" : " ") << refusal << '\n';
        return 1;
    }

    RasterDevice raster;
    int number = 0;
    std::string fault;
    RunGraphSequence(
        raster, store, circuit.settings,
        [&] {
            ++number;
            if (fault.empty()) fault = WritePng(raster, ScreenFileName(*arguments.file, number));
            return ' ';
        },
        [](const std::vector<std::uint8_t>&) {});
    if (!fault.empty()) {
        std::cerr << "nodlux graph: " << fault << '\n';
        return 1;
    }
    return 0;
}

} // namespace nodlux
