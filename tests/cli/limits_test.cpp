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
    double uniform(double lo = 0, double hi = 1) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }

  private:
    double pick(std::initializer_list<double> values) {
        return *(values.begin() + static_cast<std::size_t>(uniform(0, 0.999999) *
                                                           static_cast<double>(values.size())));
    }
    std::mt19937 rng_;
};

// The record setters refuse what a Real6 does not hold; a form would too.
void Set(bool (ComponentRecord::*setter)(double), ComponentRecord& r, double v) {
    if (!(r.*setter)(v)) (r.*setter)(v > 0 ? 1.7e38 : -1.7e38);
}

Circuit LimitCircuit(std::uint32_t seed) {
    FormValues v(seed);
    Circuit c;
    c.description = "Limits " + std::to_string(seed);
    c.settings.toleranceEntries = true;
    c.settings.impedances = true;
    c.settings.returnLoss = seed % 2 == 0;
    c.settings.format = seed % 2 == 1 ? ImpedanceFormat::Cartesian : ImpedanceFormat::Polar;
    c.references = {v.positive(50), v.any(50), v.positive(50), v.any(50)};
    const ComponentKind kinds[] = {
        ComponentKind::Resistor,    ComponentKind::Capacitor,     ComponentKind::Inductor,
        ComponentKind::Transistor,  ComponentKind::Opamp,         ComponentKind::Fet,
        ComponentKind::Transformer, ComponentKind::CurrentSource, ComponentKind::TransmissionLine};
    for (int i = 1; i <= kMaxComponents; ++i) {
        if (i % 61 == 0) {
            c.componentCount = static_cast<std::int16_t>(i);
            c.markDeleted(i);
            continue;
        }
        ComponentRecord& r = c.entry(i);
        r = ComponentRecord::blank();
        const ComponentKind kind = kinds[i % std::size(kinds)];
        r.setKind(kind);
        c.setName(i, std::string(1, "RCLQUJXGT"[i % std::size(kinds)]) + std::to_string(i % 1000));
        // Chain every component onto node i's neighbourhood so that all 100
        // nodes are used, with random nodes mixed in.
        const auto near = [&](int k) {
            return v.uniform() < 0.7 ? static_cast<std::int16_t>((i + k) % 101) : v.node();
        };
        switch (kind) {
        case ComponentKind::Resistor:
        case ComponentKind::Capacitor:
        case ComponentKind::Inductor:
            Set(&ComponentRecord::setValue, r,
                v.positive(kind == ComponentKind::Resistor    ? 1e3
                           : kind == ComponentKind::Capacitor ? 1e-9
                                                              : 1e-6));
            Set(&ComponentRecord::setTolerance, r, v.tolerance());
            r.setFromNode(near(0));
            r.setToNode(v.uniform() < 0.5 ? 0 : near(1));
            break;
        case ComponentKind::Transistor:
            r.setDevice("BC107");
            Set(&ComponentRecord::setOmegaT, r, 2 * M_PI * v.nonZero(300e6));
            Set(&ComponentRecord::setHie, r, v.positive(2e3));
            Set(&ComponentRecord::setHoe, r, v.positive(2e-5));
            Set(&ComponentRecord::setHfe, r, v.positive(150));
            Set(&ComponentRecord::setTolerance, r, v.tolerance());
            Set(&ComponentRecord::setIc, r, v.positive(1e-3));
            r.setBaseNode(near(0));
            r.setEmitterNode(near(1));
            r.setCollectorNode(near(2));
            break;
        case ComponentKind::Opamp:
            r.setDevice("LM741");
            Set(&ComponentRecord::setRin, r, v.positive(2e6));
            Set(&ComponentRecord::setRout, r, v.positive(75));
            Set(&ComponentRecord::setOpenLoopGain, r, v.gainRatio());
            Set(&ComponentRecord::setOmegaGbw, r, 2 * M_PI * v.nonZero(1e6));
            Set(&ComponentRecord::setTolerance, r, v.tolerance());
            r.setNonInvertingNode(near(0));
            r.setInvertingNode(near(1));
            r.setOpampOutputNode(near(2));
            break;
        case ComponentKind::Fet:
            r.setDevice("J310");
            Set(&ComponentRecord::setGm, r, v.positive(1e-2));
            Set(&ComponentRecord::setTolerance, r, v.tolerance());
            Set(&ComponentRecord::setCgs, r, v.positive(5e-12));
            Set(&ComponentRecord::setCgd, r, v.nonZero(2e-12));
            r.setGateNode(near(0));
            r.setDrainNode(near(1));
            r.setSourceNode(near(2));
            break;
        case ComponentKind::Transformer:
            Set(&ComponentRecord::setTurnsRatio, r, v.positive(2));
            r.setPrimaryFromNode(near(0));
            r.setPrimaryToNode(v.uniform() < 0.5 ? 0 : near(1));
            r.setSecondaryFromNode(near(2));
            r.setSecondaryToNode(v.uniform() < 0.5 ? 0 : near(3));
            break;
        case ComponentKind::CurrentSource:
            Set(&ComponentRecord::setCurrent, r, v.positive(5e-3));
            r.setFromNode(near(0));
            r.setToNode(near(1));
            r.setControlPlusNode(near(2));
            r.setControlMinusNode(v.uniform() < 0.5 ? 0 : near(3));
            break;
        default:
            Set(&ComponentRecord::setZ0, r, v.positive(50));
            Set(&ComponentRecord::setLength, r, v.uniform() < 0.1 ? 0 : v.positive(10));
            Set(&ComponentRecord::setEr, r, v.uniform() < 0.1 ? 0 : v.positive(2));
            r.setFromNode(near(0));
            r.setToNode(near(1));
            break;
        }
        c.componentCount = static_cast<std::int16_t>(i);
    }
    c.recountNodes();
    c.outputNode = static_cast<std::int16_t>(1 + seed % 100);
    return c;
}

// Words of a table that are no numbers: nan, inf, infinity in any case.
bool HoldsNonNumber(const std::string& text, std::string& found) {
    static const std::regex word(R"((^|[^A-Za-z])(nan|inf|infinity)([^A-Za-z]|$))",
                                 std::regex::icase);
    std::smatch m;
    if (!std::regex_search(text, m, word)) return false;
    found = text.substr(static_cast<std::size_t>(std::max<long>(0, m.position(0) - 60)), 140);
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
