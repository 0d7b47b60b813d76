/*
 * Checks circuit files by reading fixtures, writing them back and damaging them on purpose. A file
 * is a header record followed by one record per component, each kRecordSize bytes long.
 * ReadCircuitFile yields either a Circuit or an error, and WriteCircuitFile yields a message that
 * is empty on success. Loaded and Refusal unwrap the read result for the side a test expects, and
 * Divider builds damaged variants of a small good file. The failed-write tests compare old
 * contents and directory listings, so that a lost or stray file shows up.
 */
#include "model/circuit_file.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nodlux {
namespace {

using testing::Fixture;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Returns a reference into the result, so the caller has to keep the result in a variable for as
// long as it uses the circuit. A refused file is recorded as a failure.
const Circuit& Loaded(const CircuitFileResult& result) {
    if (const auto* error = std::get_if<CircuitFileError>(&result))
        ADD_FAILURE() << "refused: " << error->message;
    // Static, because the reference outlives the call. Falling back to an empty circuit lets the
    // test run on to its other checks, where std::get on an error would throw.
    static const Circuit kEmpty;
    return std::holds_alternative<Circuit>(result) ? std::get<Circuit>(result) : kEmpty;
}

// An accepted file yields a text that holds none of the phrases the tests search for, so a missing
// refusal fails the search and "(accepted)" appears wherever the message is printed.
std::string Refusal(const CircuitFileResult& result) {
    if (const auto* error = std::get_if<CircuitFileError>(&result)) return error->message;
    return "(accepted)";
}

// Record 0 is the header and record n belongs to component n, so components count from 1 here too.
// substr throws if the start lies past the end of the file, so check the size first.
std::string Record(const std::string& file, int number) {
    return file.substr(number * kRecordSize, kRecordSize);
}

// JUNK_BYTES.CIR has the same expected row as ALL_KINDS.CIR: bytes without meaning must not change
// what is read.
TEST(CircuitFile, FixturesReadWithTheirHeaders) {
    const struct {
        const char* file;
        const char* description;
        int components, nodes, output;
        bool tolerance;
        ImpedanceFormat format;
        SweepKind sweep;
        bool returnLoss, impedances;
        double generatorR, loadR;
    } cases[] = {
        {"DIVIDER.CIR", "Divider", 2, 2, 2, false, ImpedanceFormat::Polar, SweepKind::Logarithmic,
         false, true, 1e8, 1e8},
        {"RC_LOWPASS.CIR", "RC low-pass 1k6 Hz", 2, 2, 2, false, ImpedanceFormat::Polar,
         SweepKind::Logarithmic, true, true, 50, 1000},
        {"ALL_KINDS.CIR", "All component kinds", 15, 10, 2, true, ImpedanceFormat::Polar,
         SweepKind::Logarithmic, true, true, 50, 1000},
        {"JUNK_BYTES.CIR", "All component kinds", 15, 10, 2, true, ImpedanceFormat::Polar,
         SweepKind::Logarithmic, true, true, 50, 1000},
        {"LC_LADDER.CIR", "LC band-pass ladder", 18, 11, 2, false, ImpedanceFormat::Cartesian,
         SweepKind::Linear, false, true, 50, 50},
        {"OPEN_OUTPUT.CIR", "Output not connected", 2, 2, 2, false, ImpedanceFormat::Polar,
         SweepKind::Logarithmic, false, true, 1e8, 1e8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = ReadCircuitFile(Fixture(c.file));
        const Circuit& circuit = Loaded(result);
        EXPECT_EQ(circuit.description, c.description);
        EXPECT_EQ(circuit.componentCount, c.components);
        EXPECT_EQ(circuit.nodeCount, c.nodes);
        EXPECT_EQ(circuit.outputNode, c.output);
        EXPECT_EQ(circuit.settings.toleranceEntries, c.tolerance);
        EXPECT_EQ(circuit.settings.format, c.format);
        EXPECT_EQ(circuit.settings.sweep, c.sweep);
        EXPECT_EQ(circuit.settings.returnLoss, c.returnLoss);
        EXPECT_EQ(circuit.settings.impedances, c.impedances);
        EXPECT_EQ(circuit.references.generatorR, c.generatorR);
        EXPECT_EQ(circuit.references.generatorX, 0);
        EXPECT_EQ(circuit.references.loadR, c.loadR);
        EXPECT_EQ(circuit.references.loadX, 0);
        // Names are held beside the records under the same index from 1, and the two must agree.
        for (int i = 1; i <= circuit.componentCount; ++i)
            EXPECT_EQ(circuit.names[static_cast<std::size_t>(i)], circuit.entry(i).name());
        // Entries past the count stay blank.
        EXPECT_EQ(circuit.entry(circuit.componentCount + 1), ComponentRecord::blank());
        EXPECT_EQ(circuit.names[static_cast<std::size_t>(circuit.componentCount + 1)], "");
    }
}

// Picks entries whose kinds carry fields of their own, such as a transistor's hfe or a line's er.
// The number of nodes also depends on the kind: two for a resistor, four for a current source.
TEST(CircuitFile, ComponentFieldsOfAllKinds) {
    const auto result = ReadCircuitFile(Fixture("ALL_KINDS.CIR"));
    const Circuit& circuit = Loaded(result);
    // The checks below use fixed entry numbers up to 15, so a different count ends the test here.
    ASSERT_EQ(circuit.componentCount, 15);
    EXPECT_EQ(circuit.entry(1).kind(), ComponentKind::Resistor);
    EXPECT_EQ(circuit.entry(1).value(), 50);
    EXPECT_EQ(circuit.entry(1).tolerance(), 5);
    EXPECT_EQ(circuit.entry(1).nodes(), (std::vector<std::int16_t>{1, 3}));
    EXPECT_EQ(circuit.entry(4).kind(), ComponentKind::Fet);
    EXPECT_EQ(circuit.entry(4).device(), "J310");
    EXPECT_EQ(circuit.entry(6).kind(), ComponentKind::Transistor);
    EXPECT_EQ(circuit.entry(6).name(), "Q1");
    EXPECT_EQ(circuit.entry(6).hfe(), 150);
    EXPECT_EQ(circuit.entry(6).hie(), 2200);
    EXPECT_EQ(circuit.entry(6).ic(), 1);
    // Slot 8 was deleted but still counts among the 15 components: later entries keep their
    // numbers, and the slot reads as EmptySlot with the name "*del*".
    EXPECT_EQ(circuit.entry(8).deleted(), 1);
    EXPECT_EQ(circuit.entry(8).kind(), ComponentKind::EmptySlot);
    EXPECT_EQ(circuit.names[8], "*del*");
    EXPECT_EQ(circuit.entry(9).openLoopGain(), 100000);
    EXPECT_EQ(circuit.entry(12).kind(), ComponentKind::CurrentSource);
    EXPECT_EQ(circuit.entry(12).nodes(), (std::vector<std::int16_t>{9, 0, 8, 0}));
    EXPECT_EQ(circuit.entry(14).turnsRatio(), 2);
    EXPECT_EQ(circuit.entry(15).kind(), ComponentKind::TransmissionLine);
    EXPECT_EQ(circuit.entry(15).er(), 2.25);
    EXPECT_EQ(circuit.entry(15).nodes(), (std::vector<std::int16_t>{10, 2}));
}

// JUNK_BYTES.CIR is absent from this list because its header is not expected back byte for byte;
// the next test compares that file record by record.
TEST(CircuitFile, FixturesWriteBackByteForByte) {
    const TempDir dir;
    for (const char* name :
         {"DIVIDER.CIR", "RC_LOWPASS.CIR", "ALL_KINDS.CIR", "LC_LADDER.CIR", "OPEN_OUTPUT.CIR"}) {
        SCOPED_TRACE(name);
        const auto result = ReadCircuitFile(Fixture(name));
        const auto written = dir / name;
        EXPECT_EQ(WriteCircuitFile(written, Loaded(result)), "");
        EXPECT_EQ(ReadBytes(written), ReadBytes(Fixture(name)));
    }
}

TEST(CircuitFile, BytesWithoutMeaningSurviveALoadAndASave) {
    const TempDir dir;
    const std::string original = ReadBytes(Fixture("JUNK_BYTES.CIR"));
    ASSERT_NE(original, ReadBytes(Fixture("ALL_KINDS.CIR"))); // the junk is there
    const auto loaded = ReadCircuitFile(Fixture("JUNK_BYTES.CIR"));
    const Circuit& circuit = Loaded(loaded);
    EXPECT_EQ(WriteCircuitFile(dir / "J.CIR", circuit), "");
    const std::string written = ReadBytes(dir / "J.CIR");
    // Stops before the record comparison, which would throw in Record if the written file were too
    // short.
    ASSERT_EQ(written.size(), original.size());
    // Starts at 1 to leave out the header; the component records must come back unchanged, junk
    // included.
    for (int n = 1; n <= 15; ++n) EXPECT_EQ(Record(written, n), Record(original, n)) << n;

    // The header is the writer's: compare it by what it means.
    const auto reread = ReadCircuitFile(dir / "J.CIR");
    const Circuit& again = Loaded(reread);
    EXPECT_EQ(again.description, circuit.description);
    EXPECT_EQ(again.componentCount, circuit.componentCount);
    EXPECT_EQ(again.nodeCount, circuit.nodeCount);
    EXPECT_EQ(again.outputNode, circuit.outputNode);
    EXPECT_EQ(again.settings.toleranceEntries, circuit.settings.toleranceEntries);
    EXPECT_EQ(again.settings.format, circuit.settings.format);
    EXPECT_EQ(again.settings.sweep, circuit.settings.sweep);
    EXPECT_EQ(again.settings.returnLoss, circuit.settings.returnLoss);
    EXPECT_EQ(again.settings.impedances, circuit.settings.impedances);
    EXPECT_EQ(again.references.generatorR, circuit.references.generatorR);
    EXPECT_EQ(again.references.loadR, circuit.references.loadR);
}

// Builds a circuit in memory instead of loading one, so every header byte checked here comes from
// the writer, not from a file read earlier.
TEST(CircuitFile, HeaderWrittenFromTheCircuit) {
    const TempDir dir;
    Circuit circuit;
    circuit.componentCount = 1;
    circuit.entry(1).setKind(ComponentKind::Resistor);
    circuit.entry(1).setValue(4700);
    circuit.entry(1).setFromNode(1);
    circuit.setName(1, "R1");
    circuit.nodeCount = 1;
    circuit.outputNode = 1;
    circuit.description = std::string(40, 'D'); // cut to 30
    circuit.settings.beep = false;
    circuit.settings.sweep = SweepKind::Linear;
    // Negative on purpose: a reactance may be below zero, while the reader refuses a resistance
    // that is not positive.
    circuit.references.generatorX = -75;
    EXPECT_EQ(WriteCircuitFile(dir / "H.CIR", circuit), "");
    const std::string bytes = ReadBytes(dir / "H.CIR");
    // One header and one component, with nothing after them.
    ASSERT_EQ(bytes.size(), 2 * kRecordSize);
    EXPECT_EQ(bytes.substr(0, 13), std::string(13, '\0'));
    // Offset 13 is where a component record keeps its kind, and 9 is no kind a component may have,
    // so a header cannot pass for a component.
    EXPECT_EQ(bytes[13], 9);
    EXPECT_EQ(bytes[21], 0); // BeepAtSave
    EXPECT_EQ(bytes[23], 1); // Sweep linear
    // The length stored ahead of the description has to be the length after the cut, 30 and not
    // 40.
    EXPECT_EQ(static_cast<unsigned char>(bytes[50]), 30);
    EXPECT_EQ(Record(bytes, 1),
              std::string(circuit.entry(1).bytes().begin(), circuit.entry(1).bytes().end()));

    circuit.settings.beep = true;
    const auto result = ReadCircuitFile(dir / "H.CIR");
    const Circuit& back = Loaded(result);
    EXPECT_FALSE(back.settings.beep); // the file's BeepAtSave, for the caller to ignore
    EXPECT_EQ(back.description, std::string(30, 'D'));
    EXPECT_EQ(back.references.generatorX, -75);
    EXPECT_EQ(back.entry(1).value(), 4700);
}

// A refusal must name the file and the offending number, so that the user can tell what is wrong.
// The phrases are searched for separately, so their order in the message is free.
TEST(CircuitFile, DamagedFilesAreRefusedNamingTheFault) {
    const struct {
        const char* file;
        std::vector<std::string> words;
    } cases[] = {
        {"BAD_TRUNCATED.CIR", {"cut short", "announces 2", "holds 1"}},
        {"BAD_EMPTY.CIR", {"empty"}},
        {"BAD_HEADERONLY.CIR", {"cut short", "announces 2", "holds 0"}},
        {"BAD_COUNT501.CIR", {"component count 501"}},
        {"BAD_COUNTNEG.CIR", {"component count -3"}},
        {"BAD_NODECOUNT101.CIR", {"node count 101"}},
        {"BAD_OUTPUT250.CIR", {"output node 250"}},
        {"BAD_COMPNODE101.CIR", {"component 2", "node 101"}},
        {"BAD_COMPNODENEG.CIR", {"component 2", "node -1"}},
        {"BAD_NOTHEADER.CIR", {"not a circuit file"}},
        {"BAD_TEXT.CIR", {"not a circuit file"}},
    };
    for (const auto& c : cases) {
        const std::string message = Refusal(ReadCircuitFile(Fixture(c.file)));
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        for (const auto& word : c.words)
            EXPECT_NE(message.find(word), std::string::npos) << c.file << ": " << message;
    }
}

// DIVIDER.CIR with some header or record bytes changed.
std::string Divider(std::initializer_list<std::pair<std::size_t, int>> changes) {
    // Starts from the good fixture every time, so a case differs from a valid file only in the
    // bytes it lists. An offset past the end throws from at() instead of being ignored.
    std::string bytes = ReadBytes(Fixture("DIVIDER.CIR"));
    for (const auto& [offset, value] : changes) bytes.at(offset) = static_cast<char>(value);
    return bytes;
}

TEST(CircuitFile, DamagedHeadersAndRecordsAreRefused) {
    constexpr std::size_t first = kRecordSize;      // record of component 1
    constexpr std::size_t second = 2 * kRecordSize; // record of component 2
    // Numbers are stored low byte first. A component's first two nodes lie at +20 and +22, so 0x65
    // at +22 makes node 101. At +21, 0x80 lands in the high byte over a low byte of 2, giving
    // 0x8002, which is -32766 as a signed 16-bit number. In the header, byte 14 is the low byte of
    // the node count: lowering it to 1 makes component 1's node 2 too high, and lowering it to 0
    // makes its node 1 the first to be reported.
    const struct {
        std::string bytes;
        const char* words;
    } cases[] = {
        {Divider({{20, 2}}), "tolerance setting in the header is 2"},
        {Divider({{22, 7}}), "format setting in the header is 7"},
        {Divider({{23, 255}}), "sweep setting"},
        {Divider({{24, 3}}), "return loss setting"},
        {Divider({{25, 9}}), "impedances setting"},
        {Divider({{31, 0x80}}), "generator resistance is not positive"}, // -1e8
        {Divider({{38, 0}}), "load resistance is not positive"},         // 0
        {Divider({{second + 13, 9}}), "component 2 has an unknown kind 9"},
        {Divider({{second + 13, 11}}), "component 2 has an unknown kind 11"},
        {Divider({{second + 22, 0x65}}), "component 2 has node 101"},
        {Divider({{second + 21, 0x80}}), "component 2 has node -32766"},
        // Nodes above the header's node count (2) would be taken as ground.
        {Divider({{second + 22, 50}}), "component 2 uses node 50, above the header's node count 2"},
        {Divider({{first + 20, 3}}), "component 1 uses node 3, above the header's node count 2"},
        {Divider({{14, 1}}), "component 1 uses node 2, above the header's node count 1"},
        {Divider({{14, 0}}), "component 1 uses node 1, above the header's node count 0"},
        // Every node field of a kind counts: a current source's control nodes...
        {Divider({{second + 13, 3}, {second + 26, 7}}), "component 2 uses node 7"},
        // ...a transmission line's nodes at their own offsets.
        {Divider({{second + 13, 10}, {second + 32, 1}, {second + 34, 9}}),
         "component 2 uses node 9"},
        // A live record of the empty slot's kind is no component the forms make.
        {Divider({{second + 13, 8}}), "component 2 is an empty slot (kind 8) not marked deleted"},
        {Divider({}).substr(0, 40), "not a circuit file (shorter than one record)"},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        WriteBytes(dir / "X.CIR", c.bytes);
        const std::string message = Refusal(ReadCircuitFile(dir / "X.CIR"));
        EXPECT_NE(message.find(c.words), std::string::npos) << c.words << " / " << message;
    }
}

// The counterpart of the refusals: files that look odd but must load, so that stricter checks in
// the reader do not shut them out.
TEST(CircuitFile, WhatAValidFileMayHold) {
    const TempDir dir;
    constexpr std::size_t second = 2 * kRecordSize;
    // Records after the announced components are ignored, whatever they hold.
    WriteBytes(dir / "TAIL.CIR", Divider({}) + std::string(100, '\xFF'));
    {
        const auto result = ReadCircuitFile(dir / "TAIL.CIR");
        EXPECT_EQ(Loaded(result).componentCount, 2);
    }
    // No components, yet nodes: loads as it is.
    WriteBytes(dir / "NONE.CIR", Divider({{16, 0}}).substr(0, kRecordSize));
    {
        const auto result = ReadCircuitFile(dir / "NONE.CIR");
        // Byte 16 is the low byte of the component count. With it at 0, the header alone is a
        // complete file and is not reported as cut short.
        EXPECT_EQ(Loaded(result).componentCount, 0);
        EXPECT_EQ(Loaded(result).nodeCount, 2);
    }
    // A deleted entry holds no nodes to check, even if its bytes look like some.
    WriteBytes(dir / "DEL.CIR", Divider({{second + 12, 1}, {second + 22, 0x65}}));
    {
        const auto result = ReadCircuitFile(dir / "DEL.CIR");
        // Offset 12 is the deleted mark. The same 0x65 at +22 is refused as node 101 when the
        // entry is live.
        EXPECT_EQ(Loaded(result).entry(2).deleted(), 1);
    }
    // Return loss brings the impedances along.
    WriteBytes(dir / "RL.CIR", Divider({{24, 1}, {25, 0}}));
    {
        const auto result = ReadCircuitFile(dir / "RL.CIR");
        EXPECT_TRUE(Loaded(result).settings.returnLoss);
        // The file says no impedances (byte 25 is 0), yet they read as on because byte 24 turns
        // return loss on.
        EXPECT_TRUE(Loaded(result).settings.impedances);
    }
}

TEST(CircuitFile, FilesThatCannotBeReadAreRefused) {
    const TempDir dir;
    EXPECT_NE(Refusal(ReadCircuitFile(dir / "MISSING.CIR")).find("MISSING.CIR: no such file"),
              std::string::npos);
    std::filesystem::create_directory(dir / "D.CIR");
    EXPECT_NE(Refusal(ReadCircuitFile(dir / "D.CIR")).find("D.CIR is a directory"),
              std::string::npos);
    // A FIFO is refused at once instead of waiting for a writer.
    ASSERT_EQ(::mkfifo((dir / "F.CIR").c_str(), 0600), 0);
    EXPECT_NE(Refusal(ReadCircuitFile(dir / "F.CIR")).find("not a regular file"),
              std::string::npos);
}

TEST(CircuitFile, AFileWithoutReadPermissionIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    const TempDir dir;
    WriteBytes(dir / "LOCKED.CIR", Divider({}));
    std::filesystem::permissions(dir / "LOCKED.CIR", std::filesystem::perms::none);
    EXPECT_NE(Refusal(ReadCircuitFile(dir / "LOCKED.CIR")).find("no read permission"),
              std::string::npos);
}

// Sorted because directory iteration has no fixed order. It lists every entry, so a temporary file
// left behind under any name makes the comparison fail.
std::vector<std::string> Listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Returns the circuit by value, free of the read result. If the fixture is refused, std::get
// throws and the test ends, so no write test runs on an empty circuit.
Circuit DividerCircuit() {
    auto result = ReadCircuitFile(Fixture("DIVIDER.CIR"));
    return std::get<Circuit>(std::move(result));
}

TEST(CircuitFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const TempDir dir;
    const std::string old = "an old file that must survive";
    WriteBytes(dir / "OLD.CIR", old);
    const Circuit circuit = DividerCircuit();

    // The file system refuses the bytes (as a full disk would): the write limit
    // holds for root too.
    {
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises SIGXFSZ, which by default kills the process. With the
        // signal ignored, the write call fails with an error that the writer can report.
        const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // 100 bytes is less than the header and two records need. Only the soft limit is lowered,
        // because a process without privileges could not raise the hard limit again.
        small.rlim_cur = 100;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit and the signal handling apply to the whole process, so only this call runs
        // under them. Both are restored before the checks, whose output may itself go to a file.
        const std::string message = WriteCircuitFile(dir / "OLD.CIR", circuit);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
        EXPECT_NE(message.find("cannot write"), std::string::npos) << message;
        EXPECT_NE(message.find("OLD.CIR"), std::string::npos) << message;
        EXPECT_EQ(ReadBytes(dir / "OLD.CIR"), old);
        // OLD.CIR must be the only entry left, so an abandoned partial file counts as a failure
        // too.
        EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"OLD.CIR"});
    }
    // A directory where the file should go.
    std::filesystem::create_directory(dir / "SUB.CIR");
    // A directory cannot be replaced by a file; it must stay as it was, again with no temporary
    // beside it.
    EXPECT_NE(WriteCircuitFile(dir / "SUB.CIR", circuit), "");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "SUB.CIR"));
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"OLD.CIR", "SUB.CIR"}));
    // A parent that is not a directory.
    EXPECT_NE(WriteCircuitFile(dir / "OLD.CIR" / "X.CIR", circuit).find("Not a directory"),
              std::string::npos);
    // OLD.CIR served as the parent directory in the failed path, so check that the attempt did not
    // touch it.
    EXPECT_EQ(ReadBytes(dir / "OLD.CIR"), old);
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"OLD.CIR", "SUB.CIR"}));
}

TEST(CircuitFile, AReadOnlyDirectoryRefusesTheWrite) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    const TempDir dir;
    WriteBytes(dir / "OLD.CIR", "old");
    // Read and search permission remain, so OLD.CIR can still be found and read back, but no new
    // entry can be made. The write has to fail even though the old file itself is writable, which
    // shows that the writer needs to create a file beside it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::owner_exec);
    EXPECT_NE(WriteCircuitFile(dir / "OLD.CIR", DividerCircuit()).find("cannot create"),
              std::string::npos);
    EXPECT_EQ(ReadBytes(dir / "OLD.CIR"), "old");
}

TEST(CircuitFile, ReplacingKeepsTheModeAndFollowsALink) {
    const TempDir dir;
    WriteBytes(dir / "OLD.CIR", "old");
    std::filesystem::permissions(dir / "OLD.CIR", std::filesystem::perms(0640));
    // The target is relative, so it resolves against the link's own directory and not the
    // directory the test runs in.
    std::filesystem::create_symlink("OLD.CIR", dir / "LINK.CIR");
    EXPECT_EQ(WriteCircuitFile(dir / "LINK.CIR", DividerCircuit()), "");
    // Replacing the path as given would turn the link into a regular file and leave OLD.CIR with
    // its old contents; this check and the next rule that out.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK.CIR"));
    EXPECT_EQ(ReadBytes(dir / "OLD.CIR"), ReadBytes(Fixture("DIVIDER.CIR")));
    // A newly created file would get its mode from the writer and the umask, so 0640 has to be
    // carried over from the file being replaced.
    EXPECT_EQ(std::filesystem::status(dir / "OLD.CIR").permissions(), std::filesystem::perms(0640));
}

} // namespace
} // namespace nodlux
