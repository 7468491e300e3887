/*
 * Turns the logic levels at the input terminals into pictures, sign text, a buzzer bit and a radio
 * mask, once per AfterSolve. Each block runs the base AfterSolve first, then refreshes its own
 * state, draws, and marks the recording changed. Blocks with a panel form make their copies
 * through NewPanelCopy, and later push the result to them through ForEachLinkedOf, so copies need
 * not test any input to be up to date. The circuit carries what blocks share: buzzerOn, set by the
 * alarm, and changeMask, which transmitters write after a solve and receivers read when stamping.
 */
#include "components/electronic/output_blocks.h"

#include <vector>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/logic_gates.h"
#include "core/circuit.h"
#include "core/context.h"
#include "core/logic_levels.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "export/xml_exporter.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"
#include "platform/services.h"
#include "text/flow_meter_message.h"

// These class records are what NewPanelCopy builds from: GetRuntimeClass()->CreateObject() gives
// the most derived class, so a lamp yields a lamp and not a plain heater.
IMPLEMENT_SERIAL(CSystemOutput, CComponent, 2)
IMPLEMENT_SERIAL(CSystemHeater, CSystemOutput, 2)
IMPLEMENT_SERIAL(CSystemLamp, CSystemOutput, 2)
IMPLEMENT_SERIAL(CSystemAlarm, CSystemOutput, 2)
IMPLEMENT_SERIAL(CSystemCan, CSystemOutput, 2)
IMPLEMENT_SERIAL(CSystemMessage, CSystemOutput, 2)
IMPLEMENT_SERIAL(CSystemASend, CSystemOutput, 2)
IMPLEMENT_SERIAL(CSystemMotor, CComponent, 2)
IMPLEMENT_SERIAL(CSystem7SLED, CComponent, 2)
IMPLEMENT_SERIAL(CSystemAReceive, CComponent, 2)

namespace {

// The can dispenser divides its counter into the same number of frames, so a change here alters
// both it and the radios.
constexpr int kAnimationFrames = 4;  // the radios' frames 0 to 3
// Positions run from 0 to 11.
constexpr int kWheelPositions = 12;
// ORed into the circuit's buzzerOn, so other bits there are kept.
constexpr int kBuzzerBit = 0x1;
// The sign's text box: where it sits, and how wide it is.
constexpr int kSignTextWidth = 50;
const CPoint kSignTextAt(77, -2);
const CPoint kSignPanelTextAt(30, 13);

// The parts linked to this one that are of the class T (a copy of the
// list: what a linked part does may change the links).
template <class T, class F>
void ForEachLinkedOf(CPart& part, F&& f) {
    // Only the list is copied, not the parts: f may change links, but must not delete a part that
    // is still to be visited. The cast also accepts derived classes, so asking for CSystemHeater
    // reaches lamps and alarms too.
    const std::vector<CPart*> linked = part.GetLinks();
    for (CPart* p : linked)
        if (auto* t = dynamic_cast<T*>(p)) f(*t);
}

// Counts 0, 1, 2, 3 and back to 0: from 2, 3 > 3 is false and gives 3; from 3, 4 > 3 gives 0.
int NextRadioFrame(int frame) { return frame + 1 > kAnimationFrames - 1 ? 0 : frame + 1; }

// A new part of the same class as a panel copy (its default children
// take the panel pictures), linked to the original.
CComponent* NewPanelCopy(CComponent& original) {
    CObject* made = original.GetRuntimeClass()->CreateObject();
    auto* copy = dynamic_cast<CComponent*>(made);
    // An object of another type is deleted here, since nobody else holds it yet; callers get null.
    if (!copy) {
        delete made;
        return nullptr;
    }
    // The flag has to be set before the default children are made, because CreateDefaultChildren
    // reads it to pick the panel pictures and, for the sign, the text position.
    copy->isBlockCopy = 1;
    copy->AttachToCircuit(original.circuit);
    // Without this link ForEachLinkedOf would not find the copy, and its picture would stay as it
    // was created.
    LinkPartsByName(copy, &original);
    return copy;
}

}  // namespace

// Runs both when a block's default children are made and after a load, so new and reloaded copies
// alike get their panel look. If the set is not found, the visual already in place stays.
void UsePanelPictures(CComponent& c, int panelSet) {
    if (!c.isBlockCopy || !panelSet) return;
    if (CVisual* v = CPictureLibrary::Instance().FindSet(panelSet)) c.SetVisual(v);
}

// --- CSystemOutput ---

CSystemOutput::CSystemOutput() : CSystemOutput("CSystemOutput", 0) {}

CSystemOutput::CSystemOutput(const char* pictureClass, int panelSet) : panelSet_(panelSet) {
    SetVisual(ElectronicPictures(pictureClass));
    isDummyArea = 1;
    // A panel set of 0, as the transmitter passes, leaves panelId untouched and also makes
    // UsePanelPictures return at once.
    if (panelSet) panelId = 1;
}

void CSystemOutput::CreateDefaultChildren() {
    UsePanelPictures(*this, panelSet_);
    CreateTerminals(0);
}

// Derived AfterSolve methods call this first, directly or through ShowChange, because it runs the
// base after-solve and everything they do next depends on the fresh state.
void CSystemOutput::TestInput() {
    CComponent::AfterSolve();
    state = IsLogicHigh(*this, 0) ? 1 : 0;
    MarkRecordingChanged(circuit);
}

void CSystemOutput::ShowFrame(int on) {
    displayState = static_cast<uint16_t>(on);
    Draw(DesignFlags(circuit));
}

void CSystemOutput::AfterSolve() { TestInput(); }

void CSystemOutput::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        // After a load shownState holds the inverse of the file's value. With 1 in the file,
        // shownState is 0 and storedShown_ is 1; saving before ShowChange has shown a change
        // writes 1 again, not 0.
        ar << state << (shownFromFile_ ? storedShown_ : shownState);
        return;
    }
    int32_t shown = 0;
    ar >> state >> shown;
    // The picture is redrawn by the first after-solve whose input matches
    // the stored state.
    shownState = shown == 0 ? 1 : 0;
    storedShown_ = shown;
    shownFromFile_ = true;
    UsePanelPictures(*this, panelSet_);
}

void CSystemOutput::OnEditSuspendToggled() {
    CComponent::OnEditSuspendToggled();
    if (shownState) ShowFrame(1);
}

int CSystemOutput::Describe(std::string& text, int stringId, CCircuit* design, int x, int y) {
    return DescribeLogicTerminalPart(*this, text, stringId, design, x, y);
}

int CSystemOutput::GetElementKind() { return kLogicElementKind; }

void CSystemOutput::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- Heater, lamp, alarm ---

CSystemHeater::CSystemHeater() : CSystemOutput("CSystemHeater", kHeaterPanelSet) {}
CSystemHeater::CSystemHeater(const char* pictureClass, int panelSet) : CSystemOutput(pictureClass, panelSet) {}

void CSystemHeater::ShowState(int on) { ShowFrame(on); }

// Draws only when the input differs from what was last shown, so a steady level costs no redraw.
// Copies get ShowState alone: their picture changes, but their own state and shownState do not.
void CSystemHeater::ShowChange() {
    TestInput();
    if (state == shownState) return;
    shownState = state ? 1 : 0;
    // From here on shownState is a real value again, and saves write it in place of the one from
    // the file.
    shownFromFile_ = false;
    ShowState(shownState);
    const int shown = shownState;
    ForEachLinkedOf<CSystemHeater>(*this, [shown](CSystemHeater& copy) { copy.ShowState(shown); });
}

void CSystemHeater::AfterSolve() { ShowChange(); }

CPart* CSystemHeater::CreateBlockCopy() { return NewPanelCopy(*this); }

std::string& CSystemHeater::GetXmlClassName(std::string& out) { return out = "digital-heater"; }

CSystemLamp::CSystemLamp() : CSystemHeater("CSystemLamp", kOutputLampPanelSet) {}
std::string& CSystemLamp::GetXmlClassName(std::string& out) { return out = "digital-lamp"; }

CSystemAlarm::CSystemAlarm() : CSystemHeater("CSystemAlarm", kAlarmPanelSet) {}

// The bit is set at every step with a high input, not just on a change, so it cannot move into
// ShowChange, which returns early while the level is steady. ShowChange must come first, as it
// refreshes state.
void CSystemAlarm::AfterSolve() {
    ShowChange();
    if (state == 1 && circuit) circuit->buzzerOn |= kBuzzerBit;
}

std::string& CSystemAlarm::GetXmlClassName(std::string& out) { return out = "digital-alarm"; }

// --- CSystemCan ---

CSystemCan::CSystemCan() : CSystemOutput("CSystemCan", kCanPanelSet) {}

// A small state machine: a high input while ready starts a can, and ready comes back only once the
// can is out and the input is low. The starting call draws nothing; counting begins with the next
// one. With n = 2 the counter values 1, 2-3, 4-5 and 6-7 show frames 0, 1, 2 and 3, and 8 ends the
// run at frame 0.
void CSystemCan::Animate(int n, uint32_t drawFlags, int input) {
    if (n < 1) n = 1;
    state = input;
    if (dispensing) {
        ++counter;
        // The bound keeps counter / n at 3 or below, the last frame.
        if (counter < kAnimationFrames * n) {
            displayState = static_cast<uint16_t>(counter / n);
            Draw(drawFlags);
        } else {
            displayState = 0;
            counter = 0;
            dispensing = 0;
            Draw(drawFlags);
        }
    }
    if (input && ready && !dispensing) {
        ready = 0;
        dispensing = 1;
        return;
    }
    // Not an else of the run above: if the input has already dropped when the last frame ends, the
    // same call makes the block ready again.
    if (!input && !ready && !dispensing) {
        ready = 1;
        displayState = 0;
        counter = 0;
        Draw(drawFlags);
    }
}

void CSystemCan::AfterSolve() {
    TestInput();
    const double rate = circuit ? circuit->sampleRate : 0.0;
    // Steps per frame, rounded down: a rate of 50 gives 5 and 25 gives 2. Rates below 10, and a
    // missing circuit, give 1, so Animate never divides by zero.
    const int n = rate < 10.0 ? 1 : static_cast<int>(rate / 10.0);
    const uint32_t flags = DesignFlags(circuit);
    const int input = state;
    Animate(n, flags, input);
    // Copies run the state machine on their own counter and ready fields instead of being handed a
    // frame. They stay in step with the block because they receive the same n and input at each
    // call.
    ForEachLinkedOf<CSystemCan>(*this, [&](CSystemCan& copy) { copy.Animate(n, flags, input); });
    MarkRecordingChanged(circuit);
}

void CSystemCan::Serialize(CArchive& ar) {
    CSystemOutput::Serialize(ar);
    // Saving all three fields lets a can that is halfway out continue after a load. Reading must
    // keep the order of writing, after the base part.
    if (ar.IsStoring()) ar << dispensing << ready << counter;
    else ar >> dispensing >> ready >> counter;
}

CPart* CSystemCan::CreateBlockCopy() { return NewPanelCopy(*this); }

std::string& CSystemCan::GetXmlClassName(std::string& out) { return out = "digital-can-dispenser"; }

// --- CSystemMessage ---

CSystemMessage::CSystemMessage() : CSystemOutput("CSystemMessage", kSignPanelSet) { propertyPageId = kPageSign; }

CFlowMeterMessage* CSystemMessage::FindMessageChild() {
    for (CPart* c = firstChild; c; c = c->next)
        if (auto* m = dynamic_cast<CFlowMeterMessage*>(c)) return m;
    return nullptr;
}

void CSystemMessage::CreateDefaultChildren() {
    CSystemOutput::CreateDefaultChildren();
    // isBlockCopy must already be set here, since the text is placed once, at creation.
    const CPoint at = isBlockCopy ? kSignPanelTextAt : kSignTextAt;
    AddChild(new CFlowMeterMessage(at.x, at.y, message, kSignTextWidth, 0, 0));
}

// Refits the text after the message changes and updates only this block's own child; copies
// receive the new text at the next AfterSolve. An empty message becomes a single blank.
void CSystemMessage::UpdateMessage() {
    if (message.empty()) message = " ";
    CFlowMeterMessage* child = FindMessageChild();
    // The width test belongs to the child, so without one the message is kept unshortened.
    if (!child) {
        displayText = message;
        return;
    }
    // Characters go from the end while the text overflows its box; then two
    // more make room for "..". Shortening stops at an empty text.
    displayText = FitWithEllipsis(message, [child](const std::string& s) { return child->IsTooWide(s); });
    const uint32_t flags = DesignFlags(circuit);
    if (state == 1) child->SetMessageShortened(displayText, flags, message);
    else child->SetMessage(" ", flags);
}

void CSystemMessage::ShowMessage(const std::string& display, uint32_t drawFlags, const std::string& full) {
    if (CFlowMeterMessage* child = FindMessageChild()) child->SetMessageShortened(display, drawFlags, full);
}

void CSystemMessage::AfterSolve() {
    TestInput();
    const uint32_t flags = DesignFlags(circuit);
    const std::string blank = " ";
    // Both choices are existing strings, so these are references and nothing is copied per step;
    // blank has to live until the copies have been served.
    const std::string& display = state == 1 ? displayText : blank;
    const std::string& full = state == 1 ? message : blank;
    ShowMessage(display, flags, full);
    // Copies are handed the text as fitted to this block's box, so their own message and
    // displayText are not consulted.
    ForEachLinkedOf<CSystemMessage>(*this, [&](CSystemMessage& copy) { copy.ShowMessage(display, flags, full); });
    MarkRecordingChanged(circuit);
}

void CSystemMessage::Serialize(CArchive& ar) {
    CSystemOutput::Serialize(ar);
    // The fitted text is stored along with the message, because AfterSolve shows displayText
    // without fitting it again.
    if (ar.IsStoring()) ar << message << displayText;
    else ar >> message >> displayText;
}

CPart* CSystemMessage::CreateBlockCopy() { return NewPanelCopy(*this); }

void CSystemMessage::DoPropertyExchange(PropertyExchange& dx) {
    std::string text = message;
    dx.ExchangeText(kSignMessageBox, text);
    // Works on a local copy so that an unchanged box causes no refit or redraw. A box the user has
    // emptied differs from the message, and UpdateMessage then turns it into a blank.
    if (dx.IsSaving() && text != message) {
        message = text;
        UpdateMessage();
    }
    CSystemOutput::DoPropertyExchange(dx);
}

std::string& CSystemMessage::GetXmlClassName(std::string& out) { return out = "digital-message"; }

void CSystemMessage::ExportXml(CXmlExporter& xml) {
    // Exports the full message, not the shortened displayText.
    ExportComponentElement(*this, xml, [&] { xml.WriteTextProperty(CXmlPropertyTag("message"), message); });
}

// --- CSystemASend ---

CSystemASend::CSystemASend() : CSystemOutput("CSystemASend", 0) {}

void CSystemASend::AfterSolve() {
    TestInput();
    frame = NextRadioFrame(frame);
    displayState = static_cast<uint16_t>(frame);
    // The input of the step before: receivers read the mask in the next
    // step's stamp.
    if (circuit) circuit->changeMask |= previousState;
    Draw(DesignFlags(circuit));
    MarkRecordingChanged(circuit);
    // Must come after the mask is written. An input that goes high at step 1 is stored here,
    // enters the mask in step 2 and reaches a receiver's stamp in step 3.
    previousState = state;
}

void CSystemASend::Serialize(CArchive& ar) {
    CSystemOutput::Serialize(ar);
    if (ar.IsStoring()) ar << frame << previousState;
    else ar >> frame >> previousState;
}

std::string& CSystemASend::GetXmlClassName(std::string& out) { return out = "digital-transmitter"; }

// --- CSystemMotor ---

CSystemMotor::CSystemMotor() {
    SetVisual(ElectronicPictures("CSystemMotor"));
    isDummyArea = 1;
    panelId = 1;
}

void CSystemMotor::CreateDefaultChildren() {
    UsePanelPictures(*this, kWheelPanelSet);
    CreateTerminals(0);
}

// Equal inputs, both low or both high, stop the wheel. Only the second high steps forward, 10, 11,
// 0; only the first high steps back, 1, 0, 11.
void CSystemMotor::AfterSolve() {
    CComponent::AfterSolve();
    const bool a = IsLogicHigh(*this, 0);
    const bool b = IsLogicHigh(*this, 1);
    if (a == b) {
        direction = 1;
    } else if (b) {
        direction = 0;
        displayState = static_cast<uint16_t>(displayState >= kWheelPositions - 1 ? 0 : displayState + 1);
    } else {
        direction = 2;
        // displayState is unsigned, so 0 is tested before subtracting; 0 - 1 would otherwise
        // become 65535.
        displayState = static_cast<uint16_t>(displayState == 0 ? kWheelPositions - 1 : displayState - 1);
    }
    const uint32_t flags = DesignFlags(circuit);
    if (direction != 1) Draw(flags);
    const uint16_t shown = displayState;
    const int32_t turning = direction;
    ForEachLinkedOf<CSystemMotor>(*this, [&](CSystemMotor& copy) {
        // Copies are given the position instead of stepping themselves, so they cannot drift from
        // the block.
        copy.displayState = shown;
        copy.direction = turning;
        if (turning != 1) copy.Draw(flags);
    });
    MarkRecordingChanged(circuit);
}

void CSystemMotor::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << direction;
        return;
    }
    ar >> direction;
    UsePanelPictures(*this, kWheelPanelSet);
}

CPart* CSystemMotor::CreateBlockCopy() { return NewPanelCopy(*this); }
int CSystemMotor::GetElementKind() { return kLogicElementKind; }
std::string& CSystemMotor::GetXmlClassName(std::string& out) { return out = "digital-wheel"; }
void CSystemMotor::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CSystem7SLED ---

CSystem7SLED::CSystem7SLED() {
    SetVisual(ElectronicPictures("CSystem7SLED"));
    isDummyArea = 1;
    panelId = 1;
}

void CSystem7SLED::CreateDefaultChildren() {
    UsePanelPictures(*this, kDigitPanelSet);
    CreateTerminals(0);
}

// Each block or copy compares with its own lastCode, so a copy that is behind redraws even when
// the original has nothing to change.
void CSystem7SLED::ShowCode(int code, uint32_t drawFlags) {
    displayState = static_cast<uint16_t>(code);
    if (displayState == lastCode) return;
    Draw(drawFlags);
    lastCode = displayState;
}

void CSystem7SLED::AfterSolve() {
    CComponent::AfterSolve();
    // Inputs high, low, high, low give 8 + 0 + 2 + 0 = 10; the range is 0 to 15.
    const int code = 8 * IsLogicHigh(*this, 0) + 4 * IsLogicHigh(*this, 1) + 2 * IsLogicHigh(*this, 2) +
                     IsLogicHigh(*this, 3);
    displayState = static_cast<uint16_t>(code);
    const uint32_t flags = DesignFlags(circuit);
    ShowCode(code, flags);
    ForEachLinkedOf<CSystem7SLED>(*this, [&](CSystem7SLED& copy) { copy.ShowCode(code, flags); });
    MarkRecordingChanged(circuit);
}

void CSystem7SLED::ResetDisplayState() {
    // The digit stays shown.
}

void CSystem7SLED::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        ar << lastCode;
        return;
    }
    ar >> lastCode;
    UsePanelPictures(*this, kDigitPanelSet);
}

CPart* CSystem7SLED::CreateBlockCopy() { return NewPanelCopy(*this); }
int CSystem7SLED::GetElementKind() { return kLogicElementKind; }
std::string& CSystem7SLED::GetXmlClassName(std::string& out) { return out = "digital-7seg-display"; }
void CSystem7SLED::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }

// --- CSystemAReceive ---

CSystemAReceive::CSystemAReceive() { SetVisual(ElectronicPictures("CSystemAReceive")); }

void CSystemAReceive::Stamp(CMatrix& m) {
    // Guards the GetTerminal(0) below.
    if (GetTerminalCount() < 1) return;
    // Any set bit counts, whichever transmitter it came from; without a circuit the output is
    // driven low.
    const bool received = circuit && circuit->changeMask != 0;
    StampLogicOutput(m, LogicLevelsOf(*this), received, GetTerminal(0));
}

void CSystemAReceive::AfterSolve() {
    CComponent::AfterSolve();
    // The picture advances at every step, whether or not a level is being received.
    frame = NextRadioFrame(frame);
    displayState = static_cast<uint16_t>(frame);
    Draw(DesignFlags(circuit));
    MarkRecordingChanged(circuit);
}

void CSystemAReceive::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) ar << frame;
    else ar >> frame;
}

std::string& CSystemAReceive::GetXmlClassName(std::string& out) { return out = "digital-receiver"; }
void CSystemAReceive::ExportXml(CXmlExporter& xml) { ExportComponentElement(*this, xml, nullptr); }
