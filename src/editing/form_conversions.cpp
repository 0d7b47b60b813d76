#include "editing/form_conversions.h"

#include "editing/component_kinds.h"
#include "model/eng_value.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace nodlux {

namespace {

using Q = Quantity;

constexpr double kTwoPi = 2 * std::numbers::pi;

// The stored number behind a quantity, in the record's own unit.
double StoredNumber(const ComponentRecord& r, Q q) {
    switch (q) {
    case Q::Tolerance:
        return r.tolerance();
    case Q::Value:
        return r.value();
    case Q::CurrentMilliamps:
        return r.current();
    case Q::TransitionHertz:
        return r.omegaT();
    case Q::Hie:
        return r.hie();
    case Q::Hoe:
        return r.hoe();
    case Q::Hfe:
        return r.hfe();
    case Q::Ic:
        return r.ic();
    case Q::Rin:
        return r.rin();
    case Q::Rout:
        return r.rout();
    case Q::GainDecibels:
        return r.openLoopGain();
    case Q::GainBandwidthHertz:
        return r.omegaGbw();
    case Q::Gm:
        return r.gm();
    case Q::Cgs:
        return r.cgs();
    case Q::Cgd:
        return r.cgd();
    case Q::TurnsRatio:
        return r.turnsRatio();
    case Q::Z0:
        return r.z0();
    case Q::Length:
        return r.length();
    case Q::Er:
        return r.er();
    default:
        return 0;
    }
}

bool SetStoredNumber(ComponentRecord& r, Q q, double v) {
    switch (q) {
    case Q::Tolerance:
        return r.setTolerance(v);
    case Q::Value:
        return r.setValue(v);
    case Q::CurrentMilliamps:
        return r.setCurrent(v);
    case Q::TransitionHertz:
        return r.setOmegaT(v);
    case Q::Hie:
        return r.setHie(v);
    case Q::Hoe:
        return r.setHoe(v);
    case Q::Hfe:
        return r.setHfe(v);
    case Q::Ic:
        return r.setIc(v);
    case Q::Rin:
        return r.setRin(v);
    case Q::Rout:
        return r.setRout(v);
    case Q::GainDecibels:
        return r.setOpenLoopGain(v);
    case Q::GainBandwidthHertz:
        return r.setOmegaGbw(v);
    case Q::Gm:
        return r.setGm(v);
    case Q::Cgs:
        return r.setCgs(v);
    case Q::Cgd:
        return r.setCgd(v);
    case Q::TurnsRatio:
        return r.setTurnsRatio(v);
    case Q::Z0:
        return r.setZ0(v);
    case Q::Length:
        return r.setLength(v);
    case Q::Er:
        return r.setEr(v);
    default:
        return false;
    }
}

} // namespace

double ShownNumber(const ComponentRecord& record, Quantity quantity) {
    const double stored = StoredNumber(record, quantity);
    switch (quantity) {
    case Q::CurrentMilliamps:
        return stored * 1000;
    case Q::TransitionHertz:
    case Q::GainBandwidthHertz:
        return stored / 2 / std::numbers::pi;
    case Q::GainDecibels:
        if (!(stored > 0)) return std::numeric_limits<double>::quiet_NaN();
        return 20 * std::log(stored) / std::numbers::ln10;
    default:
        return stored;
    }
}

bool StoreShownNumber(ComponentRecord& record, Quantity quantity, double shown) {
    if (!std::isfinite(shown)) return false;
    double stored = shown;
    switch (quantity) {
    case Q::CurrentMilliamps:
        stored = shown / 1000;
        break;
    case Q::TransitionHertz:
    case Q::GainBandwidthHertz:
        stored = shown * kTwoPi;
        break;
    case Q::GainDecibels:
        stored = std::exp(shown * std::numbers::ln10 / 20);
        break;
    default:
        break;
    }
    return SetStoredNumber(record, quantity, stored);
}

std::int16_t NodeOf(const ComponentRecord& r, Quantity q) {
    switch (q) {
    case Q::FromNode:
        return r.fromNode();
    case Q::ToNode:
        return r.toNode();
    case Q::ControlPlusNode:
        return r.controlPlusNode();
    case Q::ControlMinusNode:
        return r.controlMinusNode();
    case Q::BaseNode:
        return r.baseNode();
    case Q::EmitterNode:
        return r.emitterNode();
    case Q::CollectorNode:
        return r.collectorNode();
    case Q::NonInvertingNode:
        return r.nonInvertingNode();
    case Q::InvertingNode:
        return r.invertingNode();
    case Q::OpampOutputNode:
        return r.opampOutputNode();
    case Q::GateNode:
        return r.gateNode();
    case Q::DrainNode:
        return r.drainNode();
    case Q::SourceNode:
        return r.sourceNode();
    case Q::PrimaryFromNode:
        return r.primaryFromNode();
    case Q::PrimaryToNode:
        return r.primaryToNode();
    case Q::SecondaryFromNode:
        return r.secondaryFromNode();
    case Q::SecondaryToNode:
        return r.secondaryToNode();
    default:
        return 0;
    }
}

void SetNode(ComponentRecord& r, Quantity q, std::int16_t n) {
    switch (q) {
    case Q::FromNode:
        return r.setFromNode(n);
    case Q::ToNode:
        return r.setToNode(n);
    case Q::ControlPlusNode:
        return r.setControlPlusNode(n);
    case Q::ControlMinusNode:
        return r.setControlMinusNode(n);
    case Q::BaseNode:
        return r.setBaseNode(n);
    case Q::EmitterNode:
        return r.setEmitterNode(n);
    case Q::CollectorNode:
        return r.setCollectorNode(n);
    case Q::NonInvertingNode:
        return r.setNonInvertingNode(n);
    case Q::InvertingNode:
        return r.setInvertingNode(n);
    case Q::OpampOutputNode:
        return r.setOpampOutputNode(n);
    case Q::GateNode:
        return r.setGateNode(n);
    case Q::DrainNode:
        return r.setDrainNode(n);
    case Q::SourceNode:
        return r.setSourceNode(n);
    case Q::PrimaryFromNode:
        return r.setPrimaryFromNode(n);
    case Q::PrimaryToNode:
        return r.setPrimaryToNode(n);
    case Q::SecondaryFromNode:
        return r.setSecondaryFromNode(n);
    case Q::SecondaryToNode:
        return r.setSecondaryToNode(n);
    default:
        return;
    }
}

double ValueTextNumber(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return 0;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    return ParseEngValue(text);
}

void LoadFormVariables(const FormLayout& form, const ComponentRecord& record,
                       FormTableVariables& v) {
    for (const FieldLayout& f : form.fields) {
        const auto id = static_cast<std::size_t>(f.id);
        switch (f.kind) {
        case FieldKind::Name:
            v.text[id] = record.name();
            break;
        case FieldKind::Device:
            v.text[id] = record.device();
            break;
        case FieldKind::ValueText:
        case FieldKind::PlainText:
            v.text[id] = FormatEngValue(ShownNumber(record, f.quantity));
            break;
        case FieldKind::Node:
            v.node[id] = NodeOf(record, f.quantity);
            break;
        case FieldKind::Real:
            v.real[id] = ShownNumber(record, f.quantity);
            break;
        }
    }
}

bool StoreFormVariables(const FormLayout& form, const FormTableVariables& v, Circuit& circuit,
                        int index) {
    ComponentRecord& record = circuit.entry(index);
    bool allFit = true;
    for (const FieldLayout& f : form.fields) {
        const auto id = static_cast<std::size_t>(f.id);
        switch (f.kind) {
        case FieldKind::Name:
            circuit.setName(index, std::string_view(v.text[id]).substr(0, kNameLength));
            break;
        case FieldKind::Device:
            record.setDevice(std::string_view(v.text[id]).substr(0, 8));
            break;
        case FieldKind::ValueText:
        case FieldKind::PlainText:
            allFit = StoreShownNumber(record, f.quantity, ValueTextNumber(v.text[id])) && allFit;
            break;
        case FieldKind::Node:
            SetNode(record, f.quantity, v.node[id]);
            break;
        case FieldKind::Real:
            allFit = StoreShownNumber(record, f.quantity, v.real[id]) && allFit;
            break;
        }
    }
    return allFit;
}

bool ComponentCheck(const ComponentRecord& r) {
    const ComponentKindEntry* entry = FindComponentKind(r.kind());
    return entry == nullptr || entry->check(r);
}

} // namespace nodlux
