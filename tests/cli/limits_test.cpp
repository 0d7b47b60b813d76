// Circuit files at the limits, made outside the program: 500 records of every
// kind, nodes up to 100, values drawn at random anywhere the entry forms let
// them be (the extremes included). Each one loads, lists, analyses with the
// largest sweep and a tolerance run without a NaN or an infinity in any
// table, and graphs.
#include "model/circuit_file.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <variant>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

// Values a form lets through, in its units as stored in the record.
class FormValues {
  public:
    explicit FormValues(std::uint32_t seed) : rng_(seed) {}

    // A positive value: mostly of an ordinary size around scale, sometimes
    // anywhere from the smallest an engineering text gives to the largest a
    // record holds.
    double positive(double scale) {
        const double u = uniform();
        if (u < 0.6) return scale * std::pow(10.0, uniform(-3, 3));
        if (u < 0.8) return std::pow(10.0, uniform(-15, 38));
        return pick({1e-15, 1e-12, 1.7e38, 1e30, 1e-30});
    }
    // Any value but zero, of either sign (the checks that only ask for it not
    // to be zero).
    double nonZero(double scale) { return (uniform() < 0.2 ? -1 : 1) * positive(scale); }
    // Anything, zero and negative values included (fields without a check).
    double any(double scale) { return uniform() < 0.15 ? 0 : nonZero(scale); }
    double tolerance() { return uniform() < 0.2 ? pick({0, 100}) : uniform(0, 100); }
    std::int16_t node() {
        return static_cast<std::int16_t>(uniform() < 0.1 ? pick({0, 1, 2, 100})
                                                         : std::floor(uniform(0, 101)));
    }
    // A gain in dB from 0 to the field's 764, stored as a ratio.
    double gainRatio() { return std::pow(10.0, (uniform() < 0.1 ? 764 : uniform(0, 140)) / 20); }
    double uniform(double low = 0, double high = 1) {
        return std::uniform_real_distribution<double>(low, high)(rng_);
    }

  private:
    double pick(std::initializer_list<double> values) {
        return *(values.begin() + static_cast<std::size_t>(uniform(0, 0.999999) *
                                                           static_cast<double>(values.size())));
    }
    std::mt19937 rng_;
};

// The record setters refuse what a Real6 does not hold; a form would too.
void Set(bool (ComponentRecord::*setter)(double), ComponentRecord& record, double value) {
    if (!(record.*setter)(value)) (record.*setter)(value > 0 ? 1.7e38 : -1.7e38);
}

Circuit LimitCircuit(std::uint32_t seed) {
    FormValues values(seed);
    Circuit circuit;
    circuit.description = "Limits " + std::to_string(seed);
    circuit.settings.toleranceEntries = true;
    circuit.settings.impedances = true;
    circuit.settings.returnLoss = seed % 2 == 0;
    circuit.settings.format = seed % 2 == 1 ? ImpedanceFormat::Cartesian : ImpedanceFormat::Polar;
    circuit.references = {values.positive(50), values.any(50), values.positive(50), values.any(50)};
    const ComponentKind kinds[] = {
        ComponentKind::Resistor,    ComponentKind::Capacitor,     ComponentKind::Inductor,
        ComponentKind::Transistor,  ComponentKind::Opamp,         ComponentKind::Fet,
        ComponentKind::Transformer, ComponentKind::CurrentSource, ComponentKind::TransmissionLine};
    for (int i = 1; i <= kMaxComponents; ++i) {
        if (i % 61 == 0) {
            circuit.componentCount = static_cast<std::int16_t>(i);
            circuit.markDeleted(i);
            continue;
        }
        ComponentRecord& record = circuit.entry(i);
        record = ComponentRecord::blank();
        const ComponentKind kind = kinds[i % std::size(kinds)];
        record.setKind(kind);
        circuit.setName(i, std::string(1, "RCLQUJXGT"[i % std::size(kinds)]) +
                               std::to_string(i % 1000));
        // Chain every component onto node i's neighbourhood so that all 100
        // nodes are used, with random nodes mixed in.
        const auto near = [&](int k) {
            return values.uniform() < 0.7 ? static_cast<std::int16_t>((i + k) % 101)
                                          : values.node();
        };
        switch (kind) {
        case ComponentKind::Resistor:
        case ComponentKind::Capacitor:
        case ComponentKind::Inductor:
            Set(&ComponentRecord::setValue, record,
                values.positive(kind == ComponentKind::Resistor    ? 1e3
                                : kind == ComponentKind::Capacitor ? 1e-9
                                                                   : 1e-6));
            Set(&ComponentRecord::setTolerance, record, values.tolerance());
            record.setFromNode(near(0));
            record.setToNode(values.uniform() < 0.5 ? 0 : near(1));
            break;
        case ComponentKind::Transistor:
            record.setDevice("BC107");
            Set(&ComponentRecord::setOmegaT, record, 2 * M_PI * values.nonZero(300e6));
            Set(&ComponentRecord::setHie, record, values.positive(2e3));
            Set(&ComponentRecord::setHoe, record, values.positive(2e-5));
            Set(&ComponentRecord::setHfe, record, values.positive(150));
            Set(&ComponentRecord::setTolerance, record, values.tolerance());
            Set(&ComponentRecord::setIc, record, values.positive(1e-3));
            record.setBaseNode(near(0));
            record.setEmitterNode(near(1));
            record.setCollectorNode(near(2));
            break;
        case ComponentKind::Opamp:
            record.setDevice("LM741");
            Set(&ComponentRecord::setRin, record, values.positive(2e6));
            Set(&ComponentRecord::setRout, record, values.positive(75));
            Set(&ComponentRecord::setOpenLoopGain, record, values.gainRatio());
            Set(&ComponentRecord::setOmegaGbw, record, 2 * M_PI * values.nonZero(1e6));
            Set(&ComponentRecord::setTolerance, record, values.tolerance());
            record.setNonInvertingNode(near(0));
            record.setInvertingNode(near(1));
            record.setOpampOutputNode(near(2));
            break;
        case ComponentKind::Fet:
            record.setDevice("J310");
            Set(&ComponentRecord::setGm, record, values.positive(1e-2));
            Set(&ComponentRecord::setTolerance, record, values.tolerance());
            Set(&ComponentRecord::setCgs, record, values.positive(5e-12));
            Set(&ComponentRecord::setCgd, record, values.nonZero(2e-12));
            record.setGateNode(near(0));
            record.setDrainNode(near(1));
            record.setSourceNode(near(2));
            break;
        case ComponentKind::Transformer:
            Set(&ComponentRecord::setTurnsRatio, record, values.positive(2));
            record.setPrimaryFromNode(near(0));
            record.setPrimaryToNode(values.uniform() < 0.5 ? 0 : near(1));
            record.setSecondaryFromNode(near(2));
            record.setSecondaryToNode(values.uniform() < 0.5 ? 0 : near(3));
            break;
        case ComponentKind::CurrentSource:
            Set(&ComponentRecord::setCurrent, record, values.positive(5e-3));
            record.setFromNode(near(0));
            record.setToNode(near(1));
            record.setControlPlusNode(near(2));
            record.setControlMinusNode(values.uniform() < 0.5 ? 0 : near(3));
            break;
        default:
            Set(&ComponentRecord::setZ0, record, values.positive(50));
            Set(&ComponentRecord::setLength, record,
                values.uniform() < 0.1 ? 0 : values.positive(10));
            Set(&ComponentRecord::setEr, record, values.uniform() < 0.1 ? 0 : values.positive(2));
            record.setFromNode(near(0));
            record.setToNode(near(1));
            break;
        }
        circuit.componentCount = static_cast<std::int16_t>(i);
    }
    circuit.recountNodes();
    circuit.outputNode = static_cast<std::int16_t>(1 + seed % 100);
    return circuit;
}

// Words of a table that are no numbers: nan, inf, infinity in any case.
bool HoldsNonNumber(const std::string& text, std::string& found) {
    static const std::regex kWord(R"((^|[^A-Za-z])(nan|inf|infinity)([^A-Za-z]|$))",
                                  std::regex::icase);
    std::smatch match;
    if (!std::regex_search(text, match, kWord)) return false;
    found = text.substr(static_cast<std::size_t>(std::max<long>(0, match.position(0) - 60)), 140);
    return true;
}

TEST(CircuitFilesAtTheLimits, LoadListAnalyseAndGraphWithoutNaNOrInfinity) {
    const TempDir dir;
    // A single pass and a tolerance run; the graphs run a pass of their own.
    for (const auto& [seed, passes] : {std::pair{1u, "1"}, std::pair{2u, "3"}}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Circuit circuit = LimitCircuit(seed);
        ASSERT_EQ(circuit.nodeCount, kMaxNodes);
        const fs::path file = dir / ("LIMITS" + std::to_string(seed) + ".CIR");
        ASSERT_EQ(WriteCircuitFile(file, circuit), "");
        ASSERT_EQ(ReadBytes(file).size(), (kMaxComponents + 1) * kRecordSize);
        const auto read = ReadCircuitFile(file);
        ASSERT_TRUE(std::holds_alternative<Circuit>(read));

        const auto listed = RunNodlux({"list", file.string()});
        EXPECT_EQ(listed.exitCode, 0) << listed.err;
        EXPECT_NE(listed.out.find("Component 500"), std::string::npos);
        std::string found;
        EXPECT_FALSE(HoldsNonNumber(listed.out, found)) << found;

        const fs::path results = dir / "LIMITS.LST";
        const auto analysed =
            RunNodlux({"analyse", file.string(), "--start", "10", "--end", "1G", "--steps", "100",
                       "--passes", passes, "--output", results.string()});
        EXPECT_EQ(analysed.exitCode, 0) << analysed.err;
        const std::string tables = ReadBytes(results);
        EXPECT_NE(tables.find("Transmission Results for"), std::string::npos);
        EXPECT_FALSE(HoldsNonNumber(tables, found)) << found;

        const std::string prefix = (dir / ("G" + std::to_string(seed))).string();
        const auto graphed = RunNodlux({"graph", file.string(), "--start", "10", "--end", "1G",
                                        "--steps", "100", "--png", prefix});
        EXPECT_EQ(graphed.exitCode, 0) << graphed.err;
        int pictures = 0;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().string().rfind(prefix, 0) == 0 && entry.path().extension() == ".png")
                ++pictures;
        EXPECT_GE(pictures, 3);
    }
}

} // namespace
} // namespace nodlux
