/*
 * Checks the text that TouchstoneText makes from a ResultStore, both letter by letter and by
 * reading it back. Stores are filled in by hand, with S known from simple arithmetic, or come from
 * a real analysis; Written turns them into text and Read parses the text into numbers again.
 * ExpectReadsBack compares those numbers with S computed straight from the same store, so the
 * expected values do not come from the writer. Other tests cover refusals, comment lines and the
 * parsers for format names and typed resistances. Stores count points from 1, files read back
 * count from 0.
 */
#include "output/touchstone_writer.h"

#include "analysis/s_parameters.h"
#include "support/circuit_builder.h"
#include "support/fixture_analysis.h"
#include "support/touchstone_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>

namespace nodlux {
namespace {

using testing::CircuitBuilder;
using testing::ReadTouchstone;
using testing::TouchstoneFile;
using Complex = std::complex<double>;

// Passed in through the options, so the expected header does not depend on the day the tests run.
constexpr char kDate[] = "Sunday December 20, 2026";

TouchstoneOptions Options(TouchstoneFormat format = TouchstoneFormat::RealImaginary,
                          std::optional<double> z0 = std::nullopt) {
    TouchstoneOptions o;
    o.format = format;
    // Without a value the references held in the store apply; a value replaces both, so 75 means
    // 75 ohms at either port.
    o.z0 = z0;
    o.description = "Test circuit";
    o.dateText = kDate;
    return o;
}

std::string Written(const ResultStore& store, const TouchstoneOptions& options) {
    auto result = TouchstoneText(store, options);
    // A gtest ASSERT needs a function returning void, so a refusal is recorded as a failure and an
    // empty text goes back. Tests that expect a refusal call TouchstoneText themselves.
    if (const auto* refusal = std::get_if<TouchstoneRefusal>(&result)) {
        ADD_FAILURE() << "refused: " << refusal->message;
        return {};
    }
    return std::get<std::string>(result);
}

TouchstoneFile Read(const std::string& text) {
    auto read = ReadTouchstone(text);
    // On a parse error the whole text joins the failure message and an empty file is returned, so
    // a caller has to check the size of s before indexing it.
    if (const auto* error = std::get_if<std::string>(&read)) {
        ADD_FAILURE() << *error << "\n" << text;
        return {};
    }
    return std::get<TouchstoneFile>(read);
}

// S of point k, counted from 1 as in the store, for real references r1 and r2. The order S11, S12,
// S21, S22 is also the one in which the reader hands back a point, whichever order the file has,
// so the two can be compared index by index.
std::array<Complex, 4> Computed(const ResultStore& store, int k, double r1, double r2) {
    const SParameters s = ComputeSParameters(store.twoPorts[static_cast<std::size_t>(k)], r1, r2);
    EXPECT_TRUE(s.defined);
    const auto c = [](ComplexValue v) { return Complex(v.re, v.im); };
    return {c(s.s11), c(s.s12), c(s.s21), c(s.s22)};
}

// Stricter than ==, as it tells 0 from -0.
bool SameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Runs a real sweep. The steps are the intervals between points, so 2 steps give 3 points; more
// than one pass makes it a tolerance run. A failed analysis is recorded but does not stop the
// caller, which still gets the store.
ResultStore Analysed(const Circuit& circuit, double start, double end, int steps, int passes = 1) {
    SweepSettings sweep;
    sweep.startFrequency = start;
    sweep.endFrequency = end;
    sweep.stepCount = static_cast<std::int16_t>(steps);
    sweep.tolerancePasses = static_cast<std::int16_t>(passes);
    RandomStream stream;
    ResultStore store;
    EXPECT_TRUE(RunAnalysis(circuit, sweep, stream, store));
    return store;
}

// A 100 ohm resistor in series at 1 and 2 MHz.
ResultStore SeriesResistorStore(double r1, double r2) {
    ResultStore store;
    store.resultsAvailable = true;
    store.twoPortsStored = true;
    store.pointCount = 2;
    store.frequency[1] = 1e6;
    store.frequency[2] = 2e6;
    // Resistance and reactance at port 1, then the same pair at port 2.
    store.references = {r1, 0, r2, 0};
    // Admittances of the series resistor: 1 / 100 ohms = 0.01 S on the diagonal and -0.01 S off
    // it, at both frequencies. Points start at 1, so slot 0 stays unused.
    for (const std::size_t k : {1u, 2u})
        store.twoPorts[k] = {{0.01, 0}, {-0.01, 0}, {-0.01, 0}, {0.01, 0}};
    return store;
}

TEST(Touchstone, EqualReferencesGiveVersionOneAndDifferentOnesVersionTwo) {
    // 100 ohm in series: between 50 ohm ports S11 = S22 = S21 = S12 = 1/2;
    // between 50 and 200 ohm S11 = 5/7, S22 = -1/7, S21 = S12 = 4/7.
    EXPECT_EQ(Written(SeriesResistorStore(50, 50), Options()),
              "! S-parameters of Test circuit, written by NODLUX on Sunday December 20, 2026\n"
              "! References: 50 ohms at port 1 (node 1), 50 ohms at port 2 (the output)\n"
              "# Hz S RI R 50\n"
              "! freq ReS11 ImS11 ReS21 ImS21 ReS12 ImS12 ReS22 ImS22\n"
              "1e+06 0.5 0 0.5 0 0.5 0 0.5 0\n"
              "2e+06 0.5 0 0.5 0 0.5 0 0.5 0\n");
    const std::string two = Written(SeriesResistorStore(50, 200), Options());
    // Only the header is compared as text; the rows hold values such as 5/7, which are checked as
    // numbers below. The header declares the order 12_21, so S12 stands before S21 here, the
    // reverse of the version 1 layout.
    EXPECT_TRUE(two.starts_with(
        "! S-parameters of Test circuit, written by NODLUX on Sunday December 20, 2026\n"
        "! References: 50 ohms at port 1 (node 1), 200 ohms at port 2 (the output)\n"
        "[Version] 2.0\n"
        "# Hz S RI R 50\n"
        "[Number of Ports] 2\n"
        "[Two-Port Data Order] 12_21\n"
        "[Number of Frequencies] 2\n"
        "[Reference] 50 200\n"
        "[Network Data]\n"
        "! freq ReS11 ImS11 ReS12 ImS12 ReS21 ImS21 ReS22 ImS22\n"))
        << two;
    EXPECT_TRUE(two.ends_with("\n[End]\n")) << two;
    const TouchstoneFile file = Read(two);
    EXPECT_EQ(file.version, "2.0");
    EXPECT_EQ(file.references, (std::array{50.0, 200.0}));
    // Stops the test before s[1], the 2 MHz point, is read from a file that came back too short.
    ASSERT_EQ(file.s.size(), 2u);
    // The loop has 50 + 100 + 200 = 350 ohms: S11 = (100 + 200 - 50) / 350, S22 = (100 + 50 - 200)
    // / 350, and S21 = 2 * sqrt(50 * 200) / 350 = 200 / 350.
    const Complex expected[] = {5.0 / 7, 4.0 / 7, 4.0 / 7, -1.0 / 7};
    for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(std::abs(file.s[1][j] - expected[j]), 0, 1e-15);
}

// The S of every point read back from the file: the same doubles in RI (a
// negative zero written as 0), within a few units in the last place of the
// printed magnitude and angle else, and an exact 0 as the lowest dB level.
void ExpectReadsBack(const ResultStore& store, const TouchstoneFile& file, double r1, double r2,
                     TouchstoneFormat format) {
    // Guards the indexing below. A failed ASSERT returns from this helper only; the calling test
    // runs on.
    ASSERT_EQ(file.s.size(), static_cast<std::size_t>(store.pointCount));
    EXPECT_EQ(file.references, (std::array{r1, r2}));
    for (int k = 1; k <= store.pointCount; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        EXPECT_TRUE(SameBits(file.frequencies[i], store.frequency[static_cast<std::size_t>(k)]));
        const std::array<Complex, 4> s = Computed(store, k, r1, r2);
        for (std::size_t j = 0; j < 4; ++j) {
            const Complex read = file.s[i][j];
            if (format == TouchstoneFormat::RealImaginary) {
                // Uses == and not SameBits, because a computed -0 comes back as 0 and the two
                // compare equal.
                EXPECT_TRUE(read == s[j])
                    << "point " << k << " S" << j << ": " << read << " against " << s[j];
            } else {
                // The relative part covers rounding in magnitude and angle. The absolute part is
                // for S = 0 in decibels: -999.99 dB reads back as 10^(-999.99 / 20), about 1e-50,
                // which a purely relative bound of 0 would reject.
                EXPECT_LE(std::abs(read - s[j]), 1e-14 * std::abs(s[j]) + 1e-49)
                    << "point " << k << " S" << j << ": " << read << " against " << s[j];
            }
        }
    }
}

TEST(Touchstone, EveryFormatReadsBackToTheSameSInItsOrder) {
    // All kinds: active devices, so S12 and S21 differ and a swapped order
    // shows; 50 and 1000 ohm references (version 2.0), and renormalised to
    // one reference of 75 ohms (version 1.1).
    const auto allKinds = testing::AnalyseFixture("all_kinds");
    ASSERT_TRUE(allKinds);
    const ResultStore& store = allKinds->store;
    for (const TouchstoneFormat format :
         {TouchstoneFormat::RealImaginary, TouchstoneFormat::MagnitudeAngle,
          TouchstoneFormat::DecibelAngle}) {
        SCOPED_TRACE(static_cast<int>(format));
        const TouchstoneFile own = Read(Written(store, Options(format)));
        EXPECT_EQ(own.version, "2.0");
        ExpectReadsBack(store, own, 50, 1000, format);
        const TouchstoneFile renormalised = Read(Written(store, Options(format, 75)));
        // One reference for both ports gives the layout without a [Version] line, which the reader
        // reports as 1.0.
        EXPECT_EQ(renormalised.version, "1.0");
        EXPECT_EQ(renormalised.optionReference, 75);
        ExpectReadsBack(store, renormalised, 75, 75, format);
    }
}

TEST(Touchstone, ExactZeroInDecibelsIsTheLowestLevelNotInfinity) {
    // A transconductance stage has no path back: S12 is exactly 0.
    const ResultStore store = Analysed(CircuitBuilder()
                                           .resistor("R1", 1e3, 1, 0)
                                           .source("G1", 10e-3, 2, 0, 1, 0)
                                           .resistor("R2", 1e3, 2, 0)
                                           .generator(50)
                                           .load(50)
                                           .build(),
                                       1e3, 1e5, 2);
    // Exact equality matters: a tiny S12 other than 0 would have a finite level, and the test
    // would miss the logarithm of 0, which is minus infinity.
    ASSERT_EQ(Computed(store, 1, 50, 50)[1], 0.0);
    const std::string text = Written(store, Options(TouchstoneFormat::DecibelAngle));
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    // The level is followed by an angle of 0. The space after it fits S12 as the third of the four
    // pairs; the last pair would end the line instead.
    EXPECT_NE(text.find(" -999.99 0 "), std::string::npos) << text;
    const TouchstoneFile file = Read(text);
    ASSERT_EQ(file.s.size(), 3u);
    EXPECT_LT(std::abs(file.s[0][1]), 1e-49);
}

TEST(Touchstone, RefusesWhatItCannotHoldAndSaysWhy) {
    using Reason = TouchstoneRefusal::Reason;
    const Circuit rc =
        CircuitBuilder().resistor("R1", 1e3, 1, 2).capacitor("C1", 1e-7, 2, 0).build();
    Circuit reactiveGenerator = rc, reactiveLoad = rc, negativeLoad = rc;
    // The generator's resistance and reactance come first, then the load's, so this is 50+j10 ohms
    // at the generator, as the expected message spells it.
    reactiveGenerator.references = {50, 10, 50, 0};
    reactiveLoad.references = {50, 0, 75, -5};
    negativeLoad.references = {50, 0, -50, 0};
    ResultStore undefinedPoint = SeriesResistorStore(50, 50);
    // Times 50 ohms, -0.02 S becomes -1, so I + y' is zero and has no inverse. Point 1 stays
    // defined, so the message must name the frequency of point 2.
    undefinedPoint.twoPorts[2] = {{-0.02, 0}, {0, 0}, {0, 0}, {-0.02, 0}}; // y' = -I
    // An empty z0 leaves the store's references in force, while 0.0 is a value and must be refused
    // rather than taken as absent. The message entries are fragments to be found, so the wording
    // around them is free to change.
    const struct {
        const char* what;
        ResultStore store;
        std::optional<double> z0;
        Reason reason;
        std::vector<std::string> message;
    } cases[] = {
        {"no run", ResultStore{}, std::nullopt, Reason::NoResults, {"No results"}},
        {"tolerance run",
         Analysed(rc, 10, 1e5, 4, 3),
         50,
         Reason::ToleranceRun,
         {"tolerance run of 3 passes", "one pass"}},
        {"reactive generator",
         Analysed(reactiveGenerator, 10, 1e5, 4),
         std::nullopt,
         Reason::ReactiveReference,
         {"generator reference impedance 50+j10 ohms", "--z0", "prompt"}},
        {"reactive load",
         Analysed(reactiveLoad, 10, 1e5, 4),
         std::nullopt,
         Reason::ReactiveReference,
         {"load reference impedance 75-j5 ohms", "--z0"}},
        {"negative load",
         Analysed(negativeLoad, 10, 1e5, 4),
         std::nullopt,
         Reason::BadReference,
         {"load reference impedance -50 ohms"}},
        {"zero z0", Analysed(rc, 10, 1e5, 4), 0.0, Reason::BadReference, {"reference 0 ohms"}},
        {"NaN z0", Analysed(rc, 10, 1e5, 4), NAN, Reason::BadReference, {"reference nan ohms"}},
        {"undefined point", undefinedPoint, std::nullopt, Reason::UndefinedPoint, {"2000000 Hz"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = TouchstoneText(c.store, Options(TouchstoneFormat::RealImaginary, c.z0));
        const auto* refusal = std::get_if<TouchstoneRefusal>(&result);
        // Ends the test at the first case that is not refused, since the pointer is used right
        // below.
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(refusal->reason, c.reason);
        for (const std::string& part : c.message)
            EXPECT_NE(refusal->message.find(part), std::string::npos) << refusal->message;
    }
    // A reference of its own makes the reactive references no obstacle.
    const TouchstoneFile file =
        Read(Written(Analysed(reactiveGenerator, 10, 1e5, 4), Options({}, 50)));
    EXPECT_EQ(file.references, (std::array{50.0, 50.0}));
}

TEST(Touchstone, CommentNamesCircuitDateAndProgramInPrintableAscii) {
    ResultStore store = SeriesResistorStore(50, 50);
    TouchstoneOptions options = Options();
    // Each accented letter is two bytes in UTF-8 but yields one question mark; the escape,
    // carriage return and line feed yield one each. A line feed let through would break the
    // comment line in two.
    options.description = "Filtre \xC3\xA9t\xC3\xA9\x1B[2J\r\n!";
    const std::string text = Written(store, options);
    EXPECT_TRUE(text.starts_with("! S-parameters of Filtre ?t??[2J??"
                                 "!, written by NODLUX on " +
                                 std::string(kDate) + "\n"))
        << text;
    // Works whether char is signed or not: a byte from 0x80 up is either negative and fails the
    // first bound, or too large for the second.
    for (const char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << static_cast<int>(c);
    // With no description the word "of" and the comma go as well.
    options.description = "";
    EXPECT_TRUE(
        Written(store, options)
            .starts_with("! S-parameters written by NODLUX on " + std::string(kDate) + "\n"));
}

TEST(Touchstone, SinglePoleModelsAreNamedInAComment) {
    ResultStore store = SeriesResistorStore(50, 50);
    const std::string plain = Written(store, Options());
    EXPECT_EQ(plain.find("Device Models"), std::string::npos);
    // Only the models are changed, yet the expected line names the tolerance draws too.
    store.choices.models = DeviceModels::SinglePole;
    const std::string marked = Written(store, Options());
    const std::string line = "! Device Models: Single pole, Tolerance Draws: Per point\n";
    const auto at = marked.find(line);
    ASSERT_NE(at, std::string::npos) << marked;
    // A comment before the option line; the rest as without the choice.
    EXPECT_LT(at, marked.find("# Hz"));
    // Cutting the one line out must give back the plain file, which shows that this choice changes
    // nothing else in the text.
    EXPECT_EQ(std::string(marked).erase(at, line.size()), plain);
}

TEST(Touchstone, DataFormatNames) {
    // Case does not matter, but the whole word must match: "dbm" is not taken for "db" with
    // something after it.
    EXPECT_EQ(ParseTouchstoneFormat("ri"), TouchstoneFormat::RealImaginary);
    EXPECT_EQ(ParseTouchstoneFormat("MA"), TouchstoneFormat::MagnitudeAngle);
    EXPECT_EQ(ParseTouchstoneFormat("Db"), TouchstoneFormat::DecibelAngle);
    EXPECT_EQ(ParseTouchstoneFormat("dbm"), std::nullopt);
    EXPECT_EQ(ParseTouchstoneFormat(""), std::nullopt);
}

// The one reader of a typed reference, for --z0 and the export prompt alike:
// at full precision, with the multiplier letters, and nothing else.
TEST(Touchstone, ReferenceResistancesAsTyped) {
    // A multiplier letter may take the place of the decimal point, so 4K7 is 4.7 * 1000 = 4700,
    // but it cannot stand beside a point with digits after it, nor before an exponent. A negative
    // number is read as typed; whether a value can serve as a reference is decided in
    // TouchstoneText.
    const struct {
        const char* text;
        std::optional<double> ohms;
    } cases[] = {
        {"50", 50.0},
        {"49.9", 49.9},
        {"1e3", 1000.0},
        {"1K", 1000.0},
        {"4K7", 4700.0},
        {"2.2M", 2.2e6},
        {"1G", 1e9},
        {"-50", -50.0},
        {"", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"50 ohm", std::nullopt},
        {"4.7K7", std::nullopt},
        {"1Ke3", std::nullopt},
    };
    // Compared exactly, so 4K7 has to give the double 4700.0 itself and not a neighbour.
    for (const auto& c : cases) EXPECT_EQ(ReadReferenceOhms(c.text), c.ohms) << c.text;
}

} // namespace
} // namespace nodlux
