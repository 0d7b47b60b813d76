// Control characters in a circuit file's text fields reach no batch output.
#include "model/circuit_file.h"
#include "support/control_text.h"
#include "support/run_binary.h"

#include <gtest/gtest.h>

namespace nodlux {
namespace {

using testing::ControlTextCircuit;
using testing::ExpectNoControlCharacters;
using testing::Fixture;
using testing::ReadBytes;
using testing::RunNodlux;
using testing::TempDir;

// Every "... Results for " title line of a results text names the description.
std::string WithDescription(std::string text, const std::string& from, const std::string& to) {
    // "Results for " is 12 characters long. In "Transmission Results for X" the match is at 13, so
    // the description starts at 25. The search then resumes after the new text, so a replacement
    // that itself contains the old words is not replaced again.
    for (std::size_t at = 0; (at = text.find("Results for " + from, at)) != std::string::npos;)
        text.replace(at + 12, from.size(), to), at += 12 + to.size();
    return text;
}

TEST(ControlText, ListAndAnalyseWriteAQuestionMarkForEveryControlCharacter) {
    const TempDir dir;
    testing::WriteBytes(dir / "CTRL.CIR", ControlTextCircuit());
    const std::string circuit = (dir / "CTRL.CIR").string();
    const std::string listing = testing::ControlTextListing();

    const auto listed = RunNodlux({"list", circuit});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, listing);
    ExpectNoControlCharacters(listed.out, "list");
    const auto listedToFile = RunNodlux({"list", circuit, "--output", (dir / "L.LST").string()});
    EXPECT_EQ(listedToFile.exitCode, 0) << listedToFile.err;
    EXPECT_EQ(ReadBytes(dir / "L.LST"), listing);

    // The sweep has to be the one the stored results were made with, 1K to 100M in 40 steps, or
    // the comparison below would fail on the numbers.
    const auto analysed =
        RunNodlux({"analyse", circuit, "--start", "1K", "--end", "100M", "--steps", "40"});
    EXPECT_EQ(analysed.exitCode, 0) << analysed.err;
    ExpectNoControlCharacters(analysed.out, "analyse");
    // The stored text belongs to a circuit with another description. Only its titles are swapped,
    // so the figures must come out the same in spite of the control characters.
    const std::string expected =
        WithDescription(ReadBytes(Fixture("all_kinds.log1k-100m-40.txt")), "All component kinds",
                        testing::kControlTextDescription);
    // What is printed before the first title is checked for control characters but not compared.
    // The position is asserted first because substr would throw on npos.
    const std::size_t body = analysed.out.find("Transmission Results for ");
    ASSERT_NE(body, std::string::npos);
    EXPECT_EQ(analysed.out.substr(body), expected);
}

TEST(ControlText, ARefusalNamingTheComponentWritesThemAsQuestionMarks) {
    const TempDir dir;
    std::string bytes = ControlTextCircuit();
    // The header fills the first record, so component 1 starts at kRecordSize and this is byte 14
    // of its record. The other bytes, the name among them, stay as they were.
    bytes.at(kRecordSize + 14) = 0; // component 1, 50 ohms, becomes 0 ohms
    testing::WriteBytes(dir / "ZERO.CIR", bytes);
    const auto run = RunNodlux({"analyse", (dir / "ZERO.CIR").string(), "--start", "1K", "--end",
                                "100M", "--steps", "40"});
    EXPECT_EQ(run.exitCode, 1);
    // Just the control character turns into a question mark; the printable "[2J" after it is kept.
    EXPECT_NE(run.err.find("component 1 (?[2J)"), std::string::npos) << run.err;
    ExpectNoControlCharacters(run.err, "refusal");
}

TEST(ControlText, TheCircuitFileKeepsItsBytes) {
    const TempDir dir;
    const std::string bytes = ControlTextCircuit();
    testing::WriteBytes(dir / "CTRL.CIR", bytes);
    const auto read = ReadCircuitFile(dir / "CTRL.CIR");
    ASSERT_TRUE(std::holds_alternative<Circuit>(read));
    const Circuit& circuit = std::get<Circuit>(read);
    // The reader hands the description on unchanged, so the question marks belong to the output
    // and not to the circuit in memory.
    EXPECT_EQ(circuit.description, testing::ControlTextFields()[0].text);
    ASSERT_EQ(WriteCircuitFile(dir / "COPY.CIR", circuit), "");
    // Bytes 0 to 12 of the header are the writer's.
    EXPECT_EQ(ReadBytes(dir / "COPY.CIR").substr(13), bytes.substr(13));
}

} // namespace
} // namespace nodlux
