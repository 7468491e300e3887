// The chip's pins and pin labels, its drawing, and its exchange with the
// simulation: output pins as Norton sources, the square-wave output, input
// sampling, pulse measurement, reset and serial sending.
#include <algorithm>
#include <cmath>
#include <string>

#include "components/electronic/electronic_conventions.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/part_geometry.h"
#include "core/part_view.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "core/wire_net.h"
#include "graphics/primitives.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "programming/chip/chip.h"
#include "programming/chip/mcu_models.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_start.h"

namespace KX_CHIP {

namespace {

constexpr int kIdsGrownWarning = 59411;
constexpr int kIdsNameInUse = 881;
// Terminal kind of the chip's pins (long leads).
constexpr int kPinKind = 4;
constexpr int kLabelWidth = 26;
constexpr int kLabelInset = 1;
// The body is inset from the pin ends on both sides.
constexpr int kBodyInset = 8;
// Pins longer than a pulse of this many 10-microsecond units read 0.
constexpr double kLongestPulse = 65535.0;

}  // namespace

// --- Size and pins ---

void CChip::ResizeToModel(int quiet) {
    if (!model) return;
    CMCUBase::PortRefs ins, outs;
    model->CollectInputPorts(ins, false);
    model->CollectOutputPorts(outs);
    const int i = static_cast<int>(ins.size());
    const int o = static_cast<int>(outs.size());
    const int r = model->IsResetEnabled() ? 1 : 0;
    // The reset pin counts as two input rows when the sides are compared. With 3 inputs, a reset
    // and 5 outputs it is 5 against 5, so the input side decides and the height is 3 * kPinPitch +
    // 16 + 64. Without the reset the outputs would decide, giving 5 * kPinPitch + 16.
    int height = i + 2 * r >= o ? kPinPitch * i + 16 + (r ? 64 : 0) : kPinPitch * o + 16;
    height = std::max(height, 64);
    // The old height is compared before bounds is replaced. CreatePinTerminals has to come after
    // the new bounds, because PinPlaces lays the pins out from them.
    const bool grown = height > bounds.Height();
    bounds = CRect(bounds.left, bounds.top, bounds.left + kWidth, bounds.top + height);
    CreatePinTerminals();
    if (quiet == 1) return;
    if (grown && circuit) {
        CRect page;
        page.IntersectRect(circuit->GetExtent(), bounds);
        // Clipping the bounds to the page changes them exactly when part of the chip sticks out of
        // it, so the inequality stands for "off the page".
        if (OverlapsOtherParts(this, circuit) || page != bounds)
            Ui().MessageBox(LoadStringResource(kIdsGrownWarning), MessageStyle::Ok, MessageAnswer::Ok);
    }
    ActiveViewHost().ApplyPartSetting(this, std::string(), circuit);
}

void CChip::CreatePinTerminals() {
    // The wires of a pin whose port keeps its pin in the same place stay
    // joined to it. Those of a pin that goes, or moves (where it comes it
    // would meet the wire of the pin that stood there), go with it, as a
    // deleted part's wires do.
    const std::vector<PinPlace> places = PinPlaces();
    // Wires held over while BuildPins deletes the terminals, each under its port name, since the
    // name is what an old pin and its replacement share. Nothing is collected without a circuit,
    // so a non-empty list also means that circuit is set for the steps after BuildPins.
    std::vector<std::pair<std::string, CWire*>> kept;
    if (circuit && !isBlockCopy)
        for (CTerminal* t : Terminals()) {
            const std::string name = PinPortName(t);
            const auto place = std::find_if(places.begin(), places.end(), [&](const PinPlace& p) { return p.name == name; });
            if (name.empty() || place == places.end() || place->at != t->GetNearEnd()) continue;
            if (CWire* stub = t->HandOverToStub(circuit)) kept.emplace_back(name, stub);
        }
    BuildPins(places);
    if (kept.empty()) return;
    for (const auto& held : kept) {
        const std::string& name = held.first;
        CWire* stub = held.second;
        const std::vector<CTerminal*>& pins = Terminals();
        // PinPortName reads the labels BuildPins has just made, so this finds the new pin of the
        // same port. The old terminals no longer exist here.
        const auto pin = std::find_if(pins.begin(), pins.end(), [&](const CTerminal* t) { return PinPortName(t) == name; });
        if (pin != pins.end()) (*pin)->LeadStubTo(stub, circuit);
        else CTerminal::DropStub(stub, circuit);
    }
    // The pins that went gave back numbers their nets still carried.
    RenumberNetsIfInconsistent(*circuit);
}

std::vector<CChip::PinPlace> CChip::PinPlaces() const {
    // The order matters: inputs, outputs, then the reset. BuildPins splits the list by its input
    // flag, so the reset ends up last in inputTerminals, which is also where the base
    // CollectInputPorts puts it. That lets index k mean the same port in both lists.
    std::vector<PinPlace> places;
    if (!model) return places;
    CMCUBase::PortRefs ins, outs;
    model->CollectInputPorts(ins, false);
    model->CollectOutputPorts(outs);
    const int left = bounds.left, top = bounds.top;
    for (size_t k = 0; k < ins.size(); ++k) {
        const int row = kPinPitch * static_cast<int>(k);
        places.push_back({ins[k]->name, true, CPoint(left, top + kFirstPin + row), CPoint(left - 27, top + 8 + row), 1});
    }
    for (size_t k = 0; k < outs.size(); ++k) {
        const int row = kPinPitch * static_cast<int>(k);
        places.push_back(
            {outs[k]->name, false, CPoint(left + kWidth, top + kFirstPin + row), CPoint(left + 90, top + 8 + row), 1});
    }
    // The reset pin is placed from the bottom edge and the other inputs from the top. A change of
    // height therefore moves only the reset pin on this side, and CreatePinTerminals keeps the
    // wires of the others.
    if (model->IsResetEnabled())
        places.push_back({model->ResetPort()->name, true, CPoint(left, bounds.bottom - kFirstPin),
                          CPoint(left - 27, bounds.bottom - 40), 0});
    return places;
}

// Finds a pin's port through the nearest label in height on the same side of the chip. This relies
// on each label's full message being the port name. A label half a pitch or more away belongs to
// another row, so the result is then empty; of two equally near labels the earlier child wins.
std::string CChip::PinPortName(const CTerminal* pin) const {
    const int middle = (bounds.left + bounds.right) / 2;
    const CPoint end = pin->GetFarEnd();
    const bool input = end.x < middle;
    const CFlowMeterMessage* nearest = nullptr;
    int distance = 0;
    for (const CFlowMeterMessage* label : PinLabels()) {
        const CPoint c = label->bounds.CenterPoint();
        if ((c.x < middle) != input) continue;
        const int d = std::abs(c.y - end.y);
        if (!nearest || d < distance) {
            nearest = label;
            distance = d;
        }
    }
    return nearest && distance < kPinPitch / 2 ? nearest->GetFullMessage() : std::string();
}

void CChip::BuildPins(const std::vector<PinPlace>& places) {
    // Both lists are emptied before the terminals are deleted, so that they hold no pointers to
    // pins that are gone.
    inputTerminals.clear();
    outputTerminals.clear();
    if (firstChild) {
        DeleteTerminals();
        DeleteChildren();
        BuildTerminalArray(nullptr);
    }
    // Inputs, outputs, then the reset pin; their labels in the same order.
    for (const PinPlace& p : places)
        (p.input ? inputTerminals : outputTerminals).push_back(AddTerminal(p.input ? 3 : 1, p.at.x, p.at.y, kPinKind, 0));
    if (places.empty()) return;
    // The array is built before the labels are added, while firstChild is still a terminal. With a
    // label in that place the cast would give null.
    BuildTerminalArray(dynamic_cast<CTerminal*>(firstChild));
    for (const PinPlace& p : places) {
        auto* message = new CFlowMeterMessage(p.label.x, p.label.y, p.name, kLabelWidth, kLabelInset, p.editable);
        message->SetFullMessage(p.name);
        AddChild(message);
        message->SetCircuit(circuit);
    }
}

void CChip::ForgetPart(CPart* gone) {
    // Stamp and AfterSolve reach the terminals through these lists in every step, so a part that
    // goes must leave them as well as the child list.
    inputTerminals.erase(std::remove(inputTerminals.begin(), inputTerminals.end(), gone), inputTerminals.end());
    outputTerminals.erase(std::remove(outputTerminals.begin(), outputTerminals.end(), gone), outputTerminals.end());
    CComponent::ForgetPart(gone);
}

std::vector<CFlowMeterMessage*> CChip::PinLabels() const {
    std::vector<CFlowMeterMessage*> out;
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* m = dynamic_cast<CFlowMeterMessage*>(c)) out.push_back(m);
    return out;
}

CFlowMeterMessage* CChip::FindPinLabel(const std::string& fullMessage) const {
    for (CFlowMeterMessage* m : PinLabels())
        if (m->GetFullMessage() == fullMessage) return m;
    return nullptr;
}

// --- Labels ---

bool CChip::IsValidPinLabel(const std::string& text) const {
    // Empty text also ends here, as the search finds no character in it.
    if (text.find_first_not_of(" \t") == std::string::npos) return false;
    // A line break or other control character would split the
    // one-name-a-line lists and the program text.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return false;
    if (!model) return true;
    // Disabled ports count as well, because RenamePort and the other lookups by name stop at the
    // first match and a second port of that name would be out of their reach. The edited port
    // still has its old name at this point, so callers must sort out an unchanged text first.
    const auto& ports = model->Ports();
    return std::none_of(ports.begin(), ports.end(),
                        [&text](const CChipPort& p) { return p.role != kRoleReset && p.name == text; });
}

bool CChip::AcceptsTextEdit(CPart* edited) { return OnPinLabelEdited(edited); }

bool CChip::OnPinLabelEdited(CPart* edited) {
    auto* label = dynamic_cast<CFlowMeterMessage*>(edited);
    if (!label || !HasChild(label)) return false;
    const std::string old = label->GetFullMessage();
    std::string renamed = label->GetEditedText();
    label->SetFullMessage(renamed);
    if (renamed == old) return true;
    // A refused text falls back to the old name: if "A" is changed to "B" and another port is
    // already called "B", the label is set to "A" again below and RenamePort puts "A" in place of
    // "A". The edit still counts as handled, so the result is true.
    if (!IsValidPinLabel(renamed)) renamed = old;
    if (model) model->RenamePort(old, renamed);
    label->SetMessageShortened(renamed, DesignFlags(circuit), renamed);
    label->FitMessage();
    RefreshFlowchartProgram();
    return true;
}

void CChip::RenamePinLabel(const std::string& oldName, const std::string& newName) {
    if (oldName == newName) return;
    CFlowMeterMessage* found = FindPinLabel(oldName);
    // Only the label changes here; the port in the model keeps its name. PinPortName takes the
    // label's text for the port name, so the two have to be brought into line by whoever calls
    // this.
    if (!found) return;
    const uint32_t flags = DesignFlags(circuit);
    for (CFlowMeterMessage* m : PinLabels()) m->Deselect(flags);
    found->SetMessageShortened(newName, flags, newName);
    found->FitMessage();
}

void CChip::RefreshFlowchartProgram() {
    if (CFlowStart* start = FindOwnFlowStart()) start->RefreshBasicViewers(1);
}

void CChip::ShowNameInUseWarning() {
    Ui().MessageBox(LoadStringResource(kIdsNameInUse), MessageStyle::Ok, MessageAnswer::Ok);
}

void CChip::SetForwardedClick(int, CPart* clicked) {
    auto* label = dynamic_cast<CFlowMeterMessage*>(clicked);
    if (!label || !HasChild(label)) return;
    const uint32_t flags = DesignFlags(circuit);
    for (CFlowMeterMessage* m : PinLabels())
        if (m != label) m->Deselect(flags);
}

void CChip::AfterLoad(CCircuit* design, int pass) {
    CComponent::AfterLoad(design, pass);
    if (pass != 0) return;
    // The flag works once. It is cleared before the pins are made anew from the model, and the
    // sorting below is skipped because BuildPins has already filled both lists in port order.
    if (relayoutAfterLoad) {
        relayoutAfterLoad = 0;
        CreatePinTerminals();
        if (Ctx().view) Ctx().view->ApplyPartSetting(this, std::string(), circuit);
        return;
    }
    // The pins go to the side their far end lies on, top to bottom; pins
    // at the same height keep their order.
    inputTerminals.clear();
    outputTerminals.clear();
    const int middle = (bounds.left + bounds.right) / 2;
    for (CTerminal* t : Terminals()) (t->GetFarEnd().x < middle ? inputTerminals : outputTerminals).push_back(t);
    // PinPlaces sets its rows downwards in port order, so sorting by height restores the pairing
    // of terminal k with port k that Stamp and AfterSolve depend on.
    auto byHeight = [](CTerminal* a, CTerminal* b) { return a->GetFarEnd().y < b->GetFarEnd().y; };
    std::stable_sort(inputTerminals.begin(), inputTerminals.end(), byHeight);
    std::stable_sort(outputTerminals.begin(), outputTerminals.end(), byHeight);
    if (!model) return;
    CMCUBase::PortRefs ins, outs;
    // The reset is included because its terminal lies on the left and was sorted in with the
    // inputs. Three inputs and an enabled reset thus need four terminals on that side.
    model->CollectInputPorts(ins, true);
    model->CollectOutputPorts(outs);
    // Pins that do not match the ports are made again.
    if (ins.size() != inputTerminals.size() || outs.size() != outputTerminals.size()) CreatePinTerminals();
}

// --- Drawing ---

void CChip::Draw(uint32_t drawFlags) {
    const bool destroyed = IsDestroyed();
    const COLORREF fill = destroyed ? RGB(255, 255, 255) : RGB(0, 255, 0);
    const COLORREF line = destroyed ? RGB(192, 192, 192) : RGB(0, 0, 0);
    const int left = bounds.left, top = bounds.top, right = bounds.right, bottom = bounds.bottom;
    if (!destroyed)
        DrawRectOutline(CPoint(left, top), CPoint(right - 1, bottom - 1), RGB(255, 255, 255), 0, 1, kSameColour);
    DrawRectOutline(CPoint(left + kBodyInset, top), CPoint(right - kBodyInset - 1, bottom - 1), line, 0, 1,
                    kSameColour);
    FillRectColour(CRect(left + kBodyInset + 1, top + 1, right - kBodyInset - 1, bottom - 1), fill);
    if (model) {
        CMCUBase::PortRefs ins, outs;
        model->CollectInputPorts(ins, false);
        model->CollectOutputPorts(outs);
        for (size_t k = 0; k < ins.size(); ++k) {
            // The row heights repeat those in PinPlaces. A change to one without the other would
            // draw the leads beside the real pins.
            const int y = top + kFirstPin + kPinPitch * static_cast<int>(k);
            DrawLine(left, y, left + kBodyInset, y, line, 0, 1);
        }
        if (model->IsResetEnabled()) {
            // The lead ends at left + 2 and the body begins at left + 8, so the circle's centre at
            // left + 5 lies midway between them.
            DrawCircle(CPoint(left + 5, bottom - kFirstPin), 6, 0, 1, line);
            DrawLine(left, bottom - kFirstPin, left + 2, bottom - kFirstPin, line, 0, 1);
        }
        for (size_t k = 0; k < outs.size(); ++k) {
            const int y = top + kFirstPin + kPinPitch * static_cast<int>(k);
            DrawLine(left + kWidth - kBodyInset, y, left + kWidth, y, line, 0, 1);
        }
    }
    if (IsSelected()) DrawSelectionFrame(drawFlags);
}

// --- Exchange with the simulation ---

void CChip::AdoptModel(std::unique_ptr<CMCUBase> made) {
    // The chip takes ownership and the previous model is destroyed, so port pointers taken from it
    // must not be used again. The pins are not touched: they match the new ports only after
    // ResizeToModel or CreatePinTerminals. The type comparison is done once here to spare Stamp a
    // string comparison in every step.
    model = std::move(made);
    usartType_ = model && model->GetTypeName() == UsartTypeName();
}

void CChip::Stamp(CMatrix& matrix) {
    if (!model || !circuit) return;
    const LogicLevels& levels = circuit->GetLogicLevels();
    const double g = levels.outputConductance;
    const double high = levels.highOutputCurrent;
    const int full = FullScale();
    // The member list keeps its storage from step to step, so it stops allocating once it has
    // grown. It must be cleared first, since CollectOutputPorts appends.
    scratch_.clear();
    model->CollectOutputPorts(scratch_);
    // Port k drives terminal k. The shorter length keeps the index inside both lists when ports
    // have been switched on or off and the pins are not rebuilt yet.
    const size_t n = std::min(scratch_.size(), outputTerminals.size());
    for (size_t k = 0; k < n; ++k) {
        CTerminal* t = outputTerminals[k];
        const CChipPort* p = scratch_[k];
        // The port that carries the square wave is driven from the wave's level, and its stored
        // value is ignored while the wave is active.
        if (pwmActive && pwmWave && model->GetPortNumberOf(p) == pwmPortNumber) {
            matrix.AddIdealSource(circuit->GetLogicSupply() * pwmWave->level, t, nullptr);
            matrix.AddConductance(1e-18, t, nullptr);
        } else {
            // An output knows two states: the current flows only when the value equals full scale
            // exactly, and any other value, even one just below it, is driven as low.
            matrix.AddBranch(g, p->value == full ? high : 0.0, t, nullptr, t, nullptr);
        }
    }
    if (!usartType_) return;
    // That model keeps its send pin among its inputs.
    scratch_.clear();
    // Leaving out the reset does not disturb the pairing by index, because its terminal comes last
    // in inputTerminals.
    model->CollectInputPorts(scratch_, false);
    const size_t m = std::min(scratch_.size(), inputTerminals.size());
    for (size_t k = 0; k < m; ++k) {
        const CChipPort* p = scratch_[k];
        if (p->role == kRoleSerialSend && p->enabled)
            matrix.AddBranch(g, p->value == full ? high : 0.0, inputTerminals[k], nullptr, inputTerminals[k], nullptr);
    }
}

void CChip::PulseStep(double v, double threshold) {
    if (pulseMeasuring) {
        ++pulseSteps;
        const double rate = circuit ? circuit->sampleRate : 0.0;
        // Steps become units of 10 microseconds: 30 steps at a rate of 50000 are 30 * 100000 /
        // 50000 = 60 units, or 600 microseconds. Without a usable rate the length stays 0 and only
        // a change of level ends the pulse.
        const double length = rate > 0.0 ? std::trunc(pulseSteps * 100000.0 / rate) : 0.0;
        // The measurement ends when the value crosses to the other side of the threshold or the
        // pulse grows too long. In the second case the count is cleared, which is how such a pulse
        // comes to read 0.
        if (!(length <= kLongestPulse && (v > threshold) == (pulsePrevious > threshold))) {
            if (length > kLongestPulse) pulseSteps = 0;
            pulseDone = 1;
            pulseMeasuring = 0;
        }
    } else if (pulseLevel == 1) {
        // A pulse starts with a rising edge when pulseLevel is 1 and with a falling edge
        // otherwise. The step of the edge is not counted but the closing one is, so edges at steps
        // 10 and 13 add 3. pulseSteps is not cleared here and has to be 0 beforehand.
        if (pulsePrevious < threshold && v > threshold) pulseMeasuring = 1;
    } else if (pulsePrevious > threshold && v < threshold) {
        pulseMeasuring = 1;
    }
    pulsePrevious = v;
}

void CChip::AfterSolve() {
    if (GetTerminalCount() > 0) CComponent::AfterSolve();
    if (!model || !circuit) return;
    const int full = FullScale();
    if (IsDestroyed()) {
        if (firstChild) firstChild->SetBounds(CRect(bounds.left + kBodyInset, bounds.top, bounds.right - 9, bounds.bottom - 1));
    } else {
        const double threshold = circuit->GetLogicLevels().inputThreshold;
        const double supply = circuit->GetLogicSupply();
        scratch_.clear();
        // The reset is sampled with the other inputs, and this has to happen before its value is
        // tested further down.
        model->CollectInputPorts(scratch_, true);
        const size_t n = std::min(scratch_.size(), inputTerminals.size());
        for (size_t k = 0; k < n; ++k) {
            CChipPort* p = scratch_[k];
            const int before = p->value;
            const double v = inputTerminals[k]->Value();
            // A digital input reads full scale or 0, and a voltage exactly at the threshold reads
            // 0. An analog input is scaled by the supply, so 2.5 V on a 5 V supply gives half of
            // full scale. A supply of 0 reads 0 and avoids the division.
            if (p->digital) p->value = v > threshold ? full : 0;
            else p->value = supply != 0.0 ? SaturateToInt(v / supply * full) : 0;
            // The pulse meter gets the value the port had before this step's sample, so it runs
            // one step behind the pin.
            if (model->GetPortNumberOf(p) == pulsePortNumber) PulseStep(before, threshold);
        }
        if (pwmActive && pwmWave) {
            pwmWave->frequency = pwmFrequency;
            pwmWave->sampleRate = circuit->sampleRate;
            pwmWave->Step();
        }
    }
    RequestScopeRedraw(circuit);
    // This holds in every step in which the reset pin is not high, so the flowcharts are restarted
    // again and again until the pin is released.
    if (model->IsResetEnabled() && model->ResetPort()->value != full) RestartFlowcharts();
    // One bit goes out per step: with serialCount at 10, ten steps set bits and the eleventh ends
    // the sending and returns the line to full scale, its resting level. This follows the input
    // sampling because the model that lists its send pin among the inputs has that port
    // overwritten there. The new value reaches the circuit with the next Stamp.
    if (serialSending && IsSerialEnabled()) {
        CChipPort* send = model->SerialSendPort();
        if (serialIndex < serialCount && serialIndex >= 0 && serialIndex < kSerialBits) {
            send->value = full * serialBits[static_cast<size_t>(serialIndex)];
            ++serialIndex;
        } else {
            serialSending = 0;
            send->value = full;
        }
    }
}

int CChip::GetRequiredSampleRate(double& rate) {
    if (pwmWave) {
        // Twenty samples are asked for in each period, so a wave of 1000 Hz needs a rate of 20000.
        // The request stands as long as the wave object exists, even while pwmActive is off.
        rate = 20.0 * pwmWave->frequency;
        return 3;
    }
    rate = 0.0;
    return 0;
}

}  // namespace KX_CHIP
