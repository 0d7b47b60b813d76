/*
 * Applies transistor, opamp and FET model files to component records and checks which fields
 * change. Expected values for the fixtures come from a JSON file, read with two regular
 * expressions and matched to the record's getters by name; smaller files written on the spot try
 * the rules for single lines. The file's extension decides the kind of record, which has to be set
 * before ApplyModelFile is called. The last two tests fill or copy a record first and compare all
 * of it afterwards, since a failed load must change nothing.
 */
#include "model/model_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <regex>
#include <unistd.h>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::TempDir;
using testing::WriteBytes;

// models.expected.json: for every model file, its fields as text ("BC107") or numbers.
using Fields = std::map<std::string, std::string>;
std::map<std::string, Fields> ExpectedModels() {
    const std::string json = testing::ReadBytes(Fixture("models.expected.json"));
    std::map<std::string, Fields> models;
    // Matches a quoted name followed by braces with no brace inside, which passes over the
    // outermost object. The re delimiter is needed because the pattern itself contains a
    // parenthesis followed by a quote, which would end a plain raw string.
    const std::regex block(R"re("([^"]+)"\s*:\s*\{([^}]*)\})re");
    const std::regex field(R"re("([^"]+)"\s*:\s*("([^"]*)"|[-+0-9.eE]+))re");
    for (std::sregex_iterator b(json.begin(), json.end(), block), end; b != end; ++b) {
        // Kept in a named string because the field iterator points into it for the whole inner
        // loop.
        const std::string body = (*b)[2];
        Fields& fields = models[(*b)[1]];
        // Group 3 takes part just for quoted values, even empty ones, and gives them without
        // quotes. A number is kept as written and converted later by the test.
        for (std::sregex_iterator f(body.begin(), body.end(), field); f != end; ++f)
            fields[(*f)[1]] = (*f)[3].matched ? (*f)[3].str() : (*f)[2].str();
    }
    return models;
}

// The match is case-sensitive, and any name without the first two endings counts as an FET.
ComponentKind KindOf(const std::string& file) {
    if (file.ends_with(".TRN")) return ComponentKind::Transistor;
    if (file.ends_with(".AMP")) return ComponentKind::Opamp;
    return ComponentKind::Fet;
}

ComponentRecord RecordOf(ComponentKind kind) {
    ComponentRecord record = ComponentRecord::blank();
    record.setKind(kind);
    return record;
}

using Getter = std::function<double(const ComponentRecord&)>;
// Maps the JSON names to getters. Device is absent because it is text and is compared separately.
const std::map<std::string, Getter>& NumberFields() {
    static const std::map<std::string, Getter> kFields = {
        {"Hie", &ComponentRecord::hie},           {"Hoe", &ComponentRecord::hoe},
        {"Hfe", &ComponentRecord::hfe},           {"Tolerance", &ComponentRecord::tolerance},
        {"OmegaT", &ComponentRecord::omegaT},     {"Rin", &ComponentRecord::rin},
        {"Rout", &ComponentRecord::rout},         {"OpenLoopGain", &ComponentRecord::openLoopGain},
        {"OmegaGBW", &ComponentRecord::omegaGbw}, {"Gm", &ComponentRecord::gm},
        {"Cgs", &ComponentRecord::cgs},           {"Cgd", &ComponentRecord::cgd},
    };
    return kFields;
}

TEST(ModelFile, FixturesLoadTheExpectedFields) {
    const auto models = ExpectedModels();
    // Without this count, a JSON file that the expressions failed to match would give an empty
    // map, and the loop would pass without checking anything.
    ASSERT_EQ(models.size(), 5u);
    for (const auto& [file, fields] : models) {
        SCOPED_TRACE(file);
        const ComponentKind kind = KindOf(file);
        ComponentRecord record = RecordOf(kind);
        record.setName("Q7");
        // Node fields are not the model's to change.
        const std::size_t firstNode = kind == ComponentKind::Fet ? 14 : 38;
        record.setInt16At(firstNode, 3);
        ASSERT_EQ(ApplyModelFile(Fixture(file), record), "");
        EXPECT_EQ(record.name(), "Q7");
        EXPECT_EQ(record.int16At(firstNode), 3);
        for (const auto& [name, text] : fields) {
            if (name == "Device") {
                EXPECT_EQ(record.device(), text);
                continue;
            }
            // Stops with the unknown name in the message, where at() on the next line would throw.
            ASSERT_TRUE(NumberFields().contains(name)) << name;
            // Compared without a margin, so the JSON has to give enough digits for stod to arrive
            // at the very double the getter returns.
            EXPECT_EQ(NumberFields().at(name)(record), std::stod(text)) << name;
        }
    }
}

// The values are taken by line position after the device name. For a transistor they are hie, hoe,
// hfe, tolerance and fT; for an opamp the third number is the gain in decibels and the fourth the
// gain-bandwidth frequency. Lines that are missing give 0.
TEST(ModelFile, LinesAreReadWithTheirOwnRules) {
    const TempDir dir;
    const struct {
        const char* file;
        std::string text;
        std::function<void(const ComponentRecord&)> check;
    } cases[] = {
        // LF line ends, a line of units after a number without a point reads 0.
        {"A.TRN", "BC549C\n150 ohms\n1.5K ohms\n300\n",
         [](const ComponentRecord& record) {
             EXPECT_EQ(record.device(), "BC549C");
             EXPECT_EQ(record.hie(), 0);
             EXPECT_EQ(record.hoe(), 1500);
             EXPECT_EQ(record.hfe(), 300);
             EXPECT_EQ(record.tolerance(), 0);
             EXPECT_EQ(record.omegaT(), 0);
         }},
        // fT 300M is stored as an angular frequency; lines after the last are ignored.
        {"B.TRN", "ABCDEFGHIJK\r\n1K\r\n0\r\n100\r\n5\r\n300M\r\n999\r\n",
         [](const ComponentRecord& record) {
             // A device name holds eight characters, so the last three of these eleven are cut
             // off.
             EXPECT_EQ(record.device(), "ABCDEFGH");
             // The value is about 1.885e9, so the margin of 1e-3 is roughly one part in 2e12, in
             // line with Real6 precision.
             EXPECT_NEAR(record.omegaT(), 2 * std::numbers::pi * 3e8, 1e-3);
             EXPECT_EQ(record.tolerance(), 5);
         }},
        {"C.AMP", "OP\r\n1M\r\n50\r\n100\r\n",
         [](const ComponentRecord& record) {
             // Decibels become a plain factor: 100 dB is 10^(100/20) = 1e5. In the next case -20
             // dB gives 10^(-1) = 0.1.
             EXPECT_EQ(record.openLoopGain(), 1.0e5);
             EXPECT_EQ(record.omegaGbw(), 0);
         }},
        {"D.AMP", "OP\n1M\n50\n-20\n1M\n",
         [](const ComponentRecord& record) { EXPECT_NEAR(record.openLoopGain(), 0.1, 1e-12); }},
        // An empty file: no name, every value 0.
        {"E.FET", "",
         [](const ComponentRecord& record) {
             EXPECT_EQ(record.device(), "");
             EXPECT_EQ(record.gm(), 0);
             EXPECT_EQ(record.cgd(), 0);
         }},
        {"F.FET", "J\n5m",
         [](const ComponentRecord& record) {
             // The last line of this file has no line end and must still be read, as gm.
             EXPECT_EQ(record.device(), "J");
             EXPECT_NEAR(record.gm(), 5e-3, 1e-14);
             EXPECT_EQ(record.tolerance(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        WriteBytes(dir / c.file, c.text);
        ComponentRecord record = RecordOf(KindOf(c.file));
        // The old name and the 42 are there to be overwritten: where the file has no such line,
        // the result must be empty or 0 and not what the record held before.
        record.setDevice("OLDNAME");
        record.setTolerance(42);
        ASSERT_EQ(ApplyModelFile(dir / c.file, record), "");
        c.check(record);
        EXPECT_EQ(record.ic(), 1); // the collector current is the form's, not the file's
    }
}

// The two out-of-range files begin with values that read well and fail on a later line, so nothing
// may reach the record until the whole file has been accepted. 1000 dB would be a gain of 1e50,
// too large for Real6. The last case pairs a good file with a kind of component that takes no
// model.
TEST(ModelFile, AFileThatCannotBeUsedLeavesTheRecordAsItWas) {
    const TempDir dir;
    WriteBytes(dir / "HUGE.TRN", "BIG\n1K\n0\n100\n5\n1e38\n"); // 2 pi 1e38 is beyond Real6
    WriteBytes(dir / "LOUD.AMP", "LOUD\n1M\n50\n1000\n1M\n");   // 1000 dB
    std::filesystem::create_directory(dir / "DIR.FET");
    const struct {
        std::filesystem::path path;
        ComponentKind kind;
        const char* words;
    } cases[] = {
        {dir / "MISSING.TRN", ComponentKind::Transistor, "no such file"},
        {dir / "DIR.FET", ComponentKind::Fet, "is a directory"},
        {dir / "HUGE.TRN", ComponentKind::Transistor, "out of range"},
        {dir / "LOUD.AMP", ComponentKind::Opamp, "out of range"},
        {Fixture("BC107.TRN"), ComponentKind::Resistor, "only a transistor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        ComponentRecord record = RecordOf(c.kind);
        record.setName("X1");
        record.setDevice("KEEP");
        record.setHie(123);
        record.setTolerance(7);
        // A copy of the whole record, taken after the fields are filled, so that a change to any
        // field shows, including a reset to blank.
        const ComponentRecord before = record;
        const std::string reason = ApplyModelFile(c.path, record);
        EXPECT_NE(reason.find(c.words), std::string::npos) << reason;
        EXPECT_EQ(record, before);
    }
}

TEST(ModelFile, AnUnreadableFileLeavesTheRecordAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const TempDir dir;
    WriteBytes(dir / "LOCKED.FET", "J310\n10m\n");
    // Removes the owner's read permission as well, so the open fails even for the user who made
    // the file.
    std::filesystem::permissions(dir / "LOCKED.FET", std::filesystem::perms::none);
    ComponentRecord record = RecordOf(ComponentKind::Fet);
    const ComponentRecord before = record;
    EXPECT_NE(ApplyModelFile(dir / "LOCKED.FET", record).find("no read permission"),
              std::string::npos);
    EXPECT_EQ(record, before);
}

} // namespace
} // namespace nodlux
