#pragma once
// One component as its 81 bytes, the record unit of circuit files. Accessors
// read and write the fields at their offsets; bytes that mean nothing for a
// kind are never touched, so they survive a load and a save.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

// The values are stored in circuit files, so they must not be renumbered. The component kinds are
// not one unbroken range: 8 and 9 lie between Fet and TransmissionLine.
enum class ComponentKind : std::uint8_t {
    Resistor = 0,
    Capacitor = 1,
    Inductor = 2,
    CurrentSource = 3,
    Transistor = 4,
    Opamp = 5,
    Transformer = 6,
    Fet = 7,
    EmptySlot = 8,
    HeaderRecord = 9,
    TransmissionLine = 10,
};

// Every kind a component of a circuit can be (not the empty slot or the file
// header). A new kind goes here and into every layer's table: the test
// ComponentKinds.EveryLayerHasAnEntryForEveryKind walks this list.
inline constexpr std::array kComponentKinds = {
    ComponentKind::Resistor,      ComponentKind::Capacitor,  ComponentKind::Inductor,
    ComponentKind::CurrentSource, ComponentKind::Transistor, ComponentKind::Opamp,
    ComponentKind::Transformer,   ComponentKind::Fet,        ComponentKind::TransmissionLine,
};

// Whether a record's kind byte is one of kComponentKinds.
constexpr bool IsComponentKind(std::uint8_t kind) {
    for (const ComponentKind k : kComponentKinds)
        if (static_cast<std::uint8_t>(k) == kind) return true;
    return false;
}

// Files are cut into records by this size, and the highest field, the header's description, ends
// exactly at byte 80.
inline constexpr std::size_t kRecordSize = 81;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

class ComponentRecord {
  public:
    // All zero bytes mean kind 0, so a default record counts as a live resistor between ground and
    // ground. Use blank() for a free entry.
    ComponentRecord() : bytes_{} {}
    explicit ComponentRecord(const RecordBytes& bytes) : bytes_(bytes) {}

    // The record of a free table entry.
    static ComponentRecord blank();

    const RecordBytes& bytes() const { return bytes_; }
    // Writing through this reference bypasses the setters; the file writer uses it for the
    // one-byte header settings.
    RecordBytes& bytes() { return bytes_; }
    // Compares all 81 bytes, so two records can differ in bytes their kind does not use or in
    // leftovers behind a shortened text.
    bool operator==(const ComponentRecord&) const = default;

    // Generic field access. Real setters round to Real6 and return false,
    // leaving the field as it was, when the value does not fit.
    double realAt(std::size_t offset) const;
    // The result must be looked at, since a refused value leaves the old one in place.
    bool setRealAt(std::size_t offset, double value);
    std::int16_t int16At(std::size_t offset) const;
    void setInt16At(std::size_t offset, std::int16_t value);
    std::string textAt(std::size_t offset, std::size_t maxLength) const;
    void setTextAt(std::size_t offset, std::size_t maxLength, std::string_view text);

    // Common part.
    std::string name() const { return textAt(0, 5); }
    // A length byte and five characters fill bytes 0 to 5, right up to the tolerance at 6.
    void setName(std::string_view name) { setTextAt(0, 5, name); }
    double tolerance() const { return realAt(6); }
    bool setTolerance(double value) { return setRealAt(6, value); }
    // Kept as a number because any value other than 0 counts as deleted.
    std::uint8_t deleted() const { return bytes_[12]; }
    void setDeleted(std::uint8_t deleted) { bytes_[12] = deleted; }
    // The cast does not check the byte: 11 gives a value without a name. Use kindByte() where the
    // record may be damaged.
    ComponentKind kind() const { return static_cast<ComponentKind>(bytes_[13]); }
    std::uint8_t kindByte() const { return bytes_[13]; }
    void setKind(ComponentKind kind) { bytes_[13] = static_cast<std::uint8_t>(kind); }
    bool isLive() const;

    // Resistor, capacitor, inductor.
    double value() const { return realAt(14); }
    bool setValue(double value) { return setRealAt(14, value); }
    // From and to node of R, C, L, current source (offsets 20, 22) and of a
    // transmission line (offsets 32, 34).
    std::int16_t fromNode() const { return int16At(lineOffset(20, 32)); }
    // Depends on the kind at the time of the call. Node 3 set on a resistor goes to offset 20; if
    // the kind then becomes TransmissionLine, fromNode() reads offset 32 instead.
    void setFromNode(std::int16_t node) { setInt16At(lineOffset(20, 32), node); }
    std::int16_t toNode() const { return int16At(lineOffset(22, 34)); }
    void setToNode(std::int16_t node) { setInt16At(lineOffset(22, 34), node); }

    // Current source.
    double current() const { return realAt(14); }
    bool setCurrent(double value) { return setRealAt(14, value); }
    // Follows the from and to nodes at 20 and 22, which a current source shares with R, C and L.
    std::int16_t controlPlusNode() const { return int16At(24); }
    void setControlPlusNode(std::int16_t node) { setInt16At(24, node); }
    std::int16_t controlMinusNode() const { return int16At(26); }
    void setControlMinusNode(std::int16_t node) { setInt16At(26, node); }

    // Transistor.
    double hfe() const { return realAt(14); }
    // Four reals fill bytes 14 to 37, three nodes 38 to 43 and the device name 44 to 52.
    bool setHfe(double value) { return setRealAt(14, value); }
    double hie() const { return realAt(20); }
    bool setHie(double value) { return setRealAt(20, value); }
    double hoe() const { return realAt(26); }
    bool setHoe(double value) { return setRealAt(26, value); }
    double omegaT() const { return realAt(32); }
    bool setOmegaT(double value) { return setRealAt(32, value); }
    std::int16_t baseNode() const { return int16At(38); }
    void setBaseNode(std::int16_t node) { setInt16At(38, node); }
    std::int16_t collectorNode() const { return int16At(40); }
    void setCollectorNode(std::int16_t node) { setInt16At(40, node); }
    std::int16_t emitterNode() const { return int16At(42); }
    void setEmitterNode(std::int16_t node) { setInt16At(42, node); }
    // Lies behind the device name, whose length byte and eight characters end at 52. It is in mA,
    // as blank() presets it.
    double ic() const { return realAt(53); }
    bool setIc(double value) { return setRealAt(53, value); }

    // Device name of a transistor or opamp (offset 44) or a FET (offset 38).
    std::string device() const { return textAt(deviceOffset(), 8); }
    // Needs the kind set first, like the from and to nodes: for a FET the name goes to the bytes
    // where a transistor keeps its nodes.
    void setDevice(std::string_view device) { setTextAt(deviceOffset(), 8, device); }

    // Opamp.
    double rin() const { return realAt(14); }
    // The opamp has the transistor's layout up to the device name, so after a change of kind the
    // old numbers read as opamp values until they are overwritten.
    bool setRin(double value) { return setRealAt(14, value); }
    double rout() const { return realAt(20); }
    bool setRout(double value) { return setRealAt(20, value); }
    double openLoopGain() const { return realAt(26); }
    bool setOpenLoopGain(double value) { return setRealAt(26, value); }
    double omegaGbw() const { return realAt(32); }
    bool setOmegaGbw(double value) { return setRealAt(32, value); }
    std::int16_t invertingNode() const { return int16At(38); }
    void setInvertingNode(std::int16_t node) { setInt16At(38, node); }
    std::int16_t nonInvertingNode() const { return int16At(40); }
    void setNonInvertingNode(std::int16_t node) { setInt16At(40, node); }
    std::int16_t opampOutputNode() const { return int16At(42); }
    void setOpampOutputNode(std::int16_t node) { setInt16At(42, node); }

    // Transformer.
    std::int16_t primaryFromNode() const { return int16At(14); }
    // Four nodes come first here, in bytes 14 to 21, and the ratio takes 22 to 27.
    void setPrimaryFromNode(std::int16_t node) { setInt16At(14, node); }
    std::int16_t primaryToNode() const { return int16At(16); }
    void setPrimaryToNode(std::int16_t node) { setInt16At(16, node); }
    std::int16_t secondaryFromNode() const { return int16At(18); }
    void setSecondaryFromNode(std::int16_t node) { setInt16At(18, node); }
    std::int16_t secondaryToNode() const { return int16At(20); }
    void setSecondaryToNode(std::int16_t node) { setInt16At(20, node); }
    double turnsRatio() const { return realAt(22); }
    bool setTurnsRatio(double value) { return setRealAt(22, value); }

    // FET.
    std::int16_t gateNode() const { return int16At(14); }
    // Three nodes fill bytes 14 to 19 and three reals 20 to 37, which is why the device name of a
    // FET starts at 38.
    void setGateNode(std::int16_t node) { setInt16At(14, node); }
    std::int16_t drainNode() const { return int16At(16); }
    void setDrainNode(std::int16_t node) { setInt16At(16, node); }
    std::int16_t sourceNode() const { return int16At(18); }
    void setSourceNode(std::int16_t node) { setInt16At(18, node); }
    double gm() const { return realAt(20); }
    bool setGm(double value) { return setRealAt(20, value); }
    double cgs() const { return realAt(26); }
    bool setCgs(double value) { return setRealAt(26, value); }
    double cgd() const { return realAt(32); }
    bool setCgd(double value) { return setRealAt(32, value); }

    // Transmission line.
    double length() const { return realAt(14); }
    // Three reals fill bytes 14 to 31, so the nodes of a line can only start at 32; offset 20
    // belongs to z0.
    bool setLength(double value) { return setRealAt(14, value); }
    double z0() const { return realAt(20); }
    bool setZ0(double value) { return setRealAt(20, value); }
    double er() const { return realAt(26); }
    bool setEr(double value) { return setRealAt(26, value); }

    // The node fields that the record's kind uses, in field order; empty for
    // an empty slot or an unknown kind.
    std::vector<std::int16_t> nodes() const;

  private:
    // Any kind but TransmissionLine gets the plain offset, even one that has no from and to node,
    // so callers must know the kind fits.
    std::size_t lineOffset(std::size_t plain, std::size_t line) const {
        return kind() == ComponentKind::TransmissionLine ? line : plain;
    }
    std::size_t deviceOffset() const { return kind() == ComponentKind::Fet ? 38 : 44; }

    // The only data member; each accessor reads from it directly, so there are no cached values to
    // keep in step.
    RecordBytes bytes_;
};

} // namespace nodlux
