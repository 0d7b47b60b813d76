/*
 * Converts between the bytes of a circuit file and a Circuit, through one set of header offsets
 * shared by both directions. Reading loads a bounded prefix of the file, checks the header, then
 * checks and stores the announced records one by one; the first fault ends the work and its text
 * replaces the circuit in the result. Writing builds a header record from the circuit, appends the
 * table entries as raw bytes and hands the whole image to the file replacement code in one call.
 */
#include "model/circuit_file.h"

#include "model/file_io.h"
#include "model/real6.h"

#include <algorithm>
#include <optional>

namespace nodlux {

namespace {

// Header offsets; the rest of the header is a ComponentRecord's common part.
constexpr std::size_t kNodeCountAt = 14;
// The fields lie without gaps: two-byte integers from 14, single bytes from 20 to 25, six-byte
// reals from 26, then the description. Moving one offset would make existing files read
// differently.
constexpr std::size_t kComponentCountAt = 16;
constexpr std::size_t kOutputNodeAt = 18;
constexpr std::size_t kToleranceEntriesAt = 20;
constexpr std::size_t kBeepAtSaveAt = 21;
constexpr std::size_t kFormatAt = 22;
constexpr std::size_t kSweepAt = 23;
constexpr std::size_t kReturnLossAt = 24;
constexpr std::size_t kImpedancesAt = 25;
constexpr std::size_t kGeneratorRAt = 26;
constexpr std::size_t kGeneratorXAt = 32;
constexpr std::size_t kLoadRAt = 38;
constexpr std::size_t kLoadXAt = 44;
constexpr std::size_t kDescriptionAt = 50;

// Record `number` (0 is the header) of a file held in memory.
ComponentRecord RecordAt(const std::string& bytes, std::size_t number) {
    RecordBytes record;
    // The copy has no bounds check of its own, so the caller must know that (number + 1) * 81
    // bytes are there. Record 2, for instance, is bytes 162 to 242.
    std::copy_n(bytes.begin() + static_cast<long>(number * kRecordSize), kRecordSize,
                record.begin());
    return ComponentRecord(record);
}

// A setting byte is 0 or 1; anything else means the header is damaged.
std::optional<std::string> CheckFlag(const ComponentRecord& header, std::size_t offset,
                                     const char* setting) {
    const int value = header.bytes()[offset];
    if (value <= 1) return std::nullopt;
    return std::string("the ") + setting + " setting in the header is " + std::to_string(value) +
           ", not 0 or 1";
}

// Gives the first fault found, or nullopt. ReadInto relies on the ranges proved here when it loops
// over the components, narrows the counts and casts setting bytes to enums.
std::optional<std::string> CheckHeader(const ComponentRecord& header) {
    if (header.kind() != ComponentKind::HeaderRecord) return "not a circuit file";
    const int components = header.int16At(kComponentCountAt);
    if (components < 0 || components > kMaxComponents)
        return "component count " + std::to_string(components) + " is outside 0 to 500";
    const int nodes = header.int16At(kNodeCountAt);
    if (nodes < 0 || nodes > kMaxNodes)
        return "node count " + std::to_string(nodes) + " is outside 0 to 100";
    const int output = header.int16At(kOutputNodeAt);
    if (output < 0 || output > kMaxNodes)
        return "output node " + std::to_string(output) + " is outside 0 to 100";
    const struct {
        std::size_t offset;
        const char* setting;
    } flags[] = {{kToleranceEntriesAt, "tolerance"},
                 {kFormatAt, "format"},
                 {kSweepAt, "sweep"},
                 {kReturnLossAt, "return loss"},
                 {kImpedancesAt, "impedances"}};
    for (const auto& flag : flags)
        if (auto fault = CheckFlag(header, flag.offset, flag.setting)) return fault;
    // The Config dialogue keeps reference resistances positive; the analysis relies on it.
    if (!(header.realAt(kGeneratorRAt) > 0)) return "the generator resistance is not positive";
    if (!(header.realAt(kLoadRAt) > 0)) return "the load resistance is not positive";
    return std::nullopt;
}

// A live record must be of a kind the entry forms make and use only nodes
// the header announces: a node above the count would be taken as ground.
std::optional<std::string> CheckComponent(const ComponentRecord& record, int number,
                                          int nodeCount) {
    if (record.deleted() != 0) return std::nullopt; // a blank record, whatever it holds
    const std::string component = "component " + std::to_string(number);
    const auto kind = record.kindByte();
    // IsComponentKind would turn down kind 8 as well; this test comes first to give a more exact
    // message. The header's kind 9 gets the unknown-kind message.
    if (kind == static_cast<std::uint8_t>(ComponentKind::EmptySlot))
        return component + " is an empty slot (kind 8) not marked deleted";
    if (!IsComponentKind(kind)) return component + " has an unknown kind " + std::to_string(kind);
    // The kind has to be checked before this loop: nodes() is empty for an unknown kind, so such a
    // record would pass with nothing examined. With a node count of 10, nodes 0 to 10 pass, 11
    // fails the second test and 101 the first.
    for (const auto node : record.nodes()) {
        if (node < 0 || node > kMaxNodes)
            return component + " has node " + std::to_string(node) + ", outside 0 to 100";
        if (node > nodeCount)
            return component + " uses node " + std::to_string(node) +
                   ", above the header's node count " + std::to_string(nodeCount);
    }
    return std::nullopt;
}

} // namespace

namespace {

// ReadCircuitFile into a circuit that is made in the result itself: a
// circuit is 57 KB, and a copy of it from a local would be a copy too many
// at the start of a short batch run. Nothing is set apart from circuit.
std::optional<CircuitFileError> ReadInto(const std::filesystem::path& path, Circuit& circuit) {
    const std::string name = path.filename().string();
    const auto refuse = [&](const std::string& fault) {
        return CircuitFileError{name + ": " + fault};
    };

    // The longest file that can matter: a header and 500 components.
    const FilePrefix file =
        ReadFilePrefix(path, static_cast<std::size_t>(kMaxComponents + 1) * kRecordSize);
    // ReadFilePrefix already puts the file name in its message, so this one does not go through
    // refuse, which would name the file twice.
    if (!file.error.empty()) return CircuitFileError{file.error};
    const std::string& bytes = file.bytes;
    if (bytes.empty()) return refuse("the file is empty");
    if (bytes.size() < kRecordSize) return refuse("not a circuit file (shorter than one record)");
    const ComponentRecord header = RecordAt(bytes, 0);
    if (auto fault = CheckHeader(header)) return refuse(*fault);

    const int count = header.int16At(kComponentCountAt);
    // The division drops a partial record at the end: 400 bytes hold 4 whole records, so 3
    // components. The subtraction cannot wrap below zero because files shorter than one record
    // were refused above.
    const std::size_t held = bytes.size() / kRecordSize - 1;
    if (held < static_cast<std::size_t>(count))
        return refuse("cut short: the header announces " + std::to_string(count) +
                      " components, the file holds " + std::to_string(held));

    const int nodeCount = header.int16At(kNodeCountAt);
    // Record 0 is the header, so file record i and table entry i share a number. Entries are
    // stored as they pass: a fault in record 5 leaves 1 to 4 in circuit, and the caller must then
    // discard it.
    for (int i = 1; i <= count; ++i) {
        const ComponentRecord record = RecordAt(bytes, static_cast<std::size_t>(i));
        if (auto fault = CheckComponent(record, i, nodeCount)) return refuse(*fault);
        circuit.entry(i) = record;
        // The name is kept a second time outside the record, so both are set together, for deleted
        // records too.
        circuit.names.at(static_cast<std::size_t>(i)) = record.name();
    }

    circuit.componentCount = static_cast<std::int16_t>(count);
    circuit.nodeCount = static_cast<std::int16_t>(nodeCount);
    circuit.outputNode = header.int16At(kOutputNodeAt);
    circuit.description = header.textAt(kDescriptionAt, kDescriptionLength);
    const auto& headerBytes = header.bytes();
    circuit.settings.toleranceEntries = headerBytes[kToleranceEntriesAt] != 0;
    circuit.settings.beep = headerBytes[kBeepAtSaveAt] != 0;
    // The cast makes the enum's numeric values part of the file format. CheckHeader has let only 0
    // and 1 through, here and for the sweep.
    circuit.settings.format = static_cast<ImpedanceFormat>(headerBytes[kFormatAt]);
    circuit.settings.sweep = static_cast<SweepKind>(headerBytes[kSweepAt]);
    circuit.settings.returnLoss = headerBytes[kReturnLossAt] != 0;
    // Return loss is derived from the impedances, so it brings them along.
    circuit.settings.impedances = headerBytes[kImpedancesAt] != 0 || circuit.settings.returnLoss;
    circuit.references.generatorR = header.realAt(kGeneratorRAt);
    circuit.references.generatorX = header.realAt(kGeneratorXAt);
    circuit.references.loadR = header.realAt(kLoadRAt);
    circuit.references.loadX = header.realAt(kLoadXAt);
    return std::nullopt;
}

} // namespace

CircuitFileResult ReadCircuitFile(const std::filesystem::path& path) {
    CircuitFileResult result(std::in_place_type<Circuit>);
    // Assigning the error switches the variant's alternative and destroys the Circuit, along with
    // any entries already stored in it.
    if (auto refusal = ReadInto(path, std::get<Circuit>(result))) result = std::move(*refusal);
    return result;
}

std::string WriteCircuitFile(const std::filesystem::path& path, const Circuit& circuit,
                             const ReplaceFault& fault) {
    const int count = circuit.componentCount;
    // Checked before anything else because count sizes the buffer and indexes the table below.
    if (count < 0 || count > kMaxComponents)
        return "cannot write " + path.string() + ": component count " + std::to_string(count) +
               " is outside 0 to 500";

    ComponentRecord header; // bytes 0 to 12 stay zero
    header.setKind(ComponentKind::HeaderRecord);
    header.setInt16At(kNodeCountAt, circuit.nodeCount);
    header.setInt16At(kComponentCountAt, circuit.componentCount);
    header.setInt16At(kOutputNodeAt, circuit.outputNode);
    // A reference, not a copy: the reals and the description set through header further down must
    // show in the bytes appended at the end.
    auto& headerBytes = header.bytes();
    const auto& settings = circuit.settings;
    headerBytes[kToleranceEntriesAt] = settings.toleranceEntries ? 1 : 0;
    headerBytes[kBeepAtSaveAt] = settings.beep ? 1 : 0;
    headerBytes[kFormatAt] = settings.format == ImpedanceFormat::Cartesian ? 1 : 0;
    headerBytes[kSweepAt] = settings.sweep == SweepKind::Linear ? 1 : 0;
    headerBytes[kReturnLossAt] = settings.returnLoss ? 1 : 0;
    headerBytes[kImpedancesAt] = settings.impedances ? 1 : 0;
    const auto& references = circuit.references;
    // setRealAt returns false for a value that does not fit a Real6. Nothing has gone to disk by
    // then, so an existing file stays as it was.
    if (!header.setRealAt(kGeneratorRAt, references.generatorR) ||
        !header.setRealAt(kGeneratorXAt, references.generatorX) ||
        !header.setRealAt(kLoadRAt, references.loadR) ||
        !header.setRealAt(kLoadXAt, references.loadX))
        return "cannot write " + path.string() + ": a reference impedance is out of range";
    header.setTextAt(kDescriptionAt, kDescriptionLength, circuit.description);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(count + 1) * kRecordSize);
    bytes.append(headerBytes.begin(), headerBytes.end());
    // Deleted entries are written as well, which keeps every later component at its number. Three
    // entries give 4 * 81 = 324 bytes.
    for (int i = 1; i <= count; ++i) {
        const auto& record = circuit.entry(i).bytes();
        bytes.append(record.begin(), record.end());
    }
    // The image is complete before the path is touched. A path that names a device or FIFO is
    // written straight through instead of being replaced by a rename.
    return ReplaceFileContents(path, bytes, fault);
}

} // namespace nodlux
