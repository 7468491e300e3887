/*
 * Carries up to six values from one flowchart to the receive blocks of others, and writes the
 * matching BASIC serial statements. The send block gathers a variable, the digital inputs and up
 * to four analog inputs, has its head arm the receivers, counts the steps of the transfer and then
 * has the values delivered. Arming must come first, because a receiver ignores a delivery it was
 * not armed for. The six slots keep one order throughout: variable, digital, then analog 0 to 3.
 * Both ends must have a chip, or neither; with chips the receiver must also have seen a high level
 * on its serial input.
 */
#include "programming/flowchart/flow_serial.h"

#include <algorithm>

#include "core/circuit.h"
#include "core/context.h"
#include "core/terminal.h"
#include "platform/property_page.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_start.h"
#include "platform/numbers/number_exchange.h"

IMPLEMENT_SERIAL(CFlowSend, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowReceive, CFlowObject, 2)

namespace {

constexpr int kIdsChipStamp1 = 1044;
constexpr int kIdsChipStamp1Ext = 1045;
constexpr int kIdsChip18Pin = 873;
constexpr int kIdsReadAdc = 921;
constexpr int kIdsSend = 935;
constexpr int kIdsDigitalPort = 936;
constexpr int kIdsAddressList = 937;
constexpr int kIdsDigitalName = 938;
constexpr int kIdsAnalogName = 939;
constexpr int kIdsFirstAddress = 940;
constexpr int kIdsReceive = 946;
// Returned by PrepareReceivers when no receiver qualifies, in place of the sum of active flags.
constexpr int kNoReceivers = 52;
// Steps a serial byte pair takes on the line, and the lead-in.
constexpr int kStepsPerPair = 20;
constexpr const char* kIndent = "            ";
constexpr const char* kSendLead = "         : ";

// Turns any nonzero flag into 1, so that flags can be added up as a number of values.
int Flag(int32_t v) { return v ? 1 : 0; }

}  // namespace

// --- The head's receivers ---

std::vector<CFlowReceive*> CFlowStart::CollectReceivers(int mode, bool senderHasChip) {
    // With mode 1 only receivers ready for this sender are kept; with mode 0 readiness is not
    // asked. In both cases blocks under this head are left out, so a flowchart does not send to
    // itself. receiverCount holds the result of the latest call.
    std::vector<CFlowReceive*> kept;
    for (CPart* p : CollectPartsOf("CFlowReceive")) {
        auto* r = static_cast<CFlowReceive*>(p);
        if (r->IsOtherFlowchart(this) && r->IsReady(mode, senderHasChip)) kept.push_back(r);
    }
    receiverCount = SaturateToInt(static_cast<int64_t>(kept.size()));
    return kept;
}

int CFlowStart::PrepareReceivers(bool senderHasChip) {
    const std::vector<CFlowReceive*> kept = CollectReceivers(1, senderHasChip);
    if (kept.empty()) return kNoReceivers;
    int sum = 0;
    for (CFlowReceive* r : kept) sum += r->Prepare(senderHasChip);
    return sum;
}

// Uses mode 0, as readiness was settled when the transfer began: a receiver that has become
// inactive since can still take the values, and Deliver itself turns away those that are not
// armed.
void CFlowStart::DeliverToReceivers(const int values[6]) {
    for (CFlowReceive* r : CollectReceivers(0, true)) r->Deliver(values);
}

// --- CFlowSend ---

CFlowSend::CFlowSend() {
    SetVisual(FlowPictures(kFlowSendSet));
    propertyPageId = kFlowSendPage;
    analogCount.Set(4.0, kPrefixNone, "", CNumber::kDefaultRangeKind);
    analogCount.SetDisplayFactor(1.0);
    name = "x";
    const std::string send = LoadStringResource(kIdsSend), digital = LoadStringResource(kIdsDigitalPort);
    text = send + " x\n" + kSendLead + digital + "\n";
    caption = send + " x; " + digital + ";";
}

// Held to 1 to 4 because the result is used as a loop bound into the six-value array: with 4 the
// last index is 2 + 3 = 5. A stored 7 would count as 4.
int CFlowSend::AnalogCount() const { return std::clamp(SaturateToInt(analogCount.GetValue()), 1, 4); }

// Length of a transfer in simulation steps. Without a chip it takes one step, and with a chip but
// no full animation one pair. Full animation takes a pair for each value plus one for the lead-in:
// variable, digital and four analog values give (1 + 1 + 4 + 1) * 20 = 140 steps.
int CFlowSend::PacketSteps(bool withChip) const {
    if (!withChip) return 1;
    if (!animateFull) return kStepsPerPair;
    return (Flag(sendVariable) + Flag(sendDigital) + (sendAnalog ? AnalogCount() : 0) + 1) * kStepsPerPair;
}

void CFlowSend::CreateDefaultChildren() {
    CreateTerminals(kFlowWireKind);
    if (CFlowMeterMessage* m = AddMessageCaption(-23, 17, 72, 40)) m->flags = 258;
    // -1 marks a slot with nothing gathered; Deliver turns it into 0 at the receiver.
    sendValues.fill(-1);
}

void CFlowSend::Execute() {
    status = kFlowOk;
    AdoptServedStart();
    CFlowStart* head = GetOwningStart();
    if (!head) return;
    const bool withChip = HasChip();
    // Port values need a chip to read them from. Without one nothing is sent, not even a chosen
    // variable, and the status stays good.
    if ((sendDigital || sendAnalog) && !withChip) return;
    if (sendVariable) {
        // A result of -1 is sent as 0, while a value above the block's range stops the whole
        // transfer through the status.
        const int v = head->FindVariableValue(name);
        if (v == -1) sendValues[0] = 0;
        else if (v > VariableRange()) status = kFlowSerialVariableRange;
        else sendValues[0] = v;
    }
    if (sendDigital) {
        const int v = head->ReadInputsAsNumber();
        sendValues[1] = v == -1 ? 0 : v;
    }
    if (sendAnalog)
        for (int i = 0; i < AnalogCount(); ++i) {
            const int v = head->ReadAnalogInput(i);
            // The codes -1 and -2 are no readings and must not travel as values, so both become 0.
            sendValues[static_cast<size_t>(2 + i)] = v == -1 || v == -2 ? 0 : v;
        }
    // Leaving here after a range error means that no receiver is armed and no data goes out.
    if (status != kFlowOk) return;
    sending = 1;
    stepCount = 0;
    // Remembered for the whole transfer, so that AfterSolve measures its length by the chip state
    // at the start, even if the chip changes meanwhile.
    sentWithChip_ = withChip;
    // The receivers are armed before the data is put on the line, because only an armed one counts
    // the high levels it sees there.
    head->PrepareReceivers(withChip);
    if (withChip) head->SendSerialData(sendValues.data(), animateFull);
}

// Counts the steps since Execute and delivers when the count equals the packet length; without a
// chip that is the first step counted. The slots are then emptied, so that values of this transfer
// cannot turn up in the next.
void CFlowSend::AfterSolve() {
    CFlowObject::AfterSolve();
    CFlowStart* head = GetOwningStart();
    if (!head || !sending) return;
    ++stepCount;
    if (stepCount != PacketSteps(sentWithChip_) || status != kFlowOk) return;
    sending = 0;
    head->DeliverToReceivers(sendValues.data());
    sendValues.fill(-1);
    stepCount = 0;
}

double CFlowSend::GetDuration() {
    const double base = CFlowObject::GetDuration();
    CFlowStart* head = GetOwningStart();
    // The time counts when the block triggers (and, kept from then, while
    // it runs): only then is the chip looked for, not in every step.
    CTerminal* in = GetInputTerminal();
    if (!chipKnown_ || (in && in->Value() > kFlowInputThreshold && !latched)) {
        // A block without a head is timed as if it had a chip.
        durationWithChip_ = !head || HasChip();
        chipKnown_ = true;
    }
    if (!durationWithChip_) return base;
    const double rate = circuit ? circuit->sampleRate : 0.0;
    // The steps are turned into time by the sample rate: 140 steps at a rate of 1000 add 0.14 to
    // the base duration. A missing circuit or a rate of zero adds nothing, which also avoids the
    // division.
    return rate > 0.0 ? base + PacketSteps(true) / rate : base;
}

void CFlowSend::Abort() {
    sendValues.fill(-1);
    stepCount = 0;
    sending = 0;
    CFlowObject::Abort();
}

std::string CFlowSend::GetBasicLines(int& error, CFlowStart* compiled) {
    // While a program is being compiled the head is passed in; otherwise the block looks up its
    // own. With neither, port 7 is written and the missing serial link is reported.
    CFlowStart* head = compiled ? compiled : GetOwningStart();
    const std::string port = std::to_string(head ? head->GetSerialSendNumber() : 7);
    error = head && head->IsSerialEnabled() ? 0 : kBasicNoSerial;
    const std::string line = std::string("\n") + kIndent;
    std::string out = "high " + port + line;
    const int count = AnalogCount();
    if (sendAnalog) {
        if (head && head->HasChip()) {
            const std::string cls = head->GetChipClass();
            if (cls == LoadStringResource(kIdsChipStamp1) || cls == LoadStringResource(kIdsChipStamp1Ext) ||
                cls == LoadStringResource(kIdsChip18Pin))
                error = kBasicNoAnalogInputs;
        }
        for (int i = 0; i < count; ++i)
            out += LoadStringResource(kIdsReadAdc) + std::to_string(i) + ", a" + std::to_string(i) + line;
    }
    if (sendDigital) out += "let dig = pins" + line;
    // A slot that is not sent still goes out, as $00, so that the message has the same length
    // whatever is chosen and the receiver's fixed list of pairs stays in step.
    auto analog = [&](int i) { return sendAnalog && count > i ? "a" + std::to_string(i) : std::string("$00"); };
    // After $99, the byte the serin line waits for, come six pairs of slot number and value, then
    // two closing bytes. With only variable x chosen the pairs read 1, x, 2, $00, 3, $00 and so on
    // up to 6, $00.
    out += "serout " + port + ", T1200,($AA, $AA, $AA, $AA, $00, $00, $99, 1, " +
           (sendVariable ? ProgramVariableName(name) : std::string("$00")) + ", 2, " +
           (sendDigital ? "dig" : "$00") + ", 3, " + analog(0) + ", 4, " + analog(1) + ", 5, " + analog(2) +
           ", 6, " + analog(3) + ", $66, $66)";
    out += line + "pause 50\n";
    return out;
}

std::string CFlowSend::GetBasicDeclarations(int& kind, CFlowStart* compiled) {
    CFlowStart* head = compiled ? compiled : GetOwningStart();
    if (sendVariable && head) head->DeclareSymbols(ProgramVariableName(name), 1);
    // Digital alone declares one symbol by name. With analog values the name stays empty and kind
    // tells the set: the count plus 4, or plus 8 with digital. Three analog values give 7 or 11,
    // so the ranges 5 to 8 and 9 to 12 never overlap.
    if (sendDigital && !sendAnalog) {
        kind = 1;
        return "dig";
    }
    kind = sendAnalog ? AnalogCount() + (sendDigital ? 8 : 4) : 0;
    return {};
}

void CFlowSend::UpdateCaption() {
    const std::string send = LoadStringResource(kIdsSend);
    // Names of up to six characters stay whole; longer ones keep five, so "counter" becomes
    // "count..".
    const std::string shortName = name.size() < 7 ? name : name.substr(0, 5) + "..";
    // The first line written starts with the block's word and later ones with the indented colon.
    // This depends on text being cleared before the first use.
    auto lead = [&] { return text.empty() ? send + " " : std::string(kSendLead); };
    text.clear();
    if (sendVariable) text = send + " " + shortName + "\n";
    if (sendDigital) text += lead() + LoadStringResource(kIdsDigitalPort) + "\n";
    const std::string countText = analogCount.FormatMantissa();
    if (sendAnalog) text += lead() + countText + " Analog";
    if (!sendVariable && !sendDigital && !sendAnalog) text = send + " --- ";
    caption = send + " ";
    if (sendVariable) caption += name + "; ";
    if (sendDigital) caption += LoadStringResource(kIdsDigitalPort) + "; ";
    if (sendAnalog) caption += countText + " Analog";
    ShowBlockCaption(*this);
}

void CFlowSend::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The loading branch must read in exactly this order. The analog count is stored as a
        // plain whole number, not as a CNumber.
        ar << stepCount << sending << sendAnalog << animateFull << sendDigital << sendVariable
           << static_cast<int32_t>(SaturateToInt(analogCount.GetValue()));
        for (int32_t v : sendValues) ar << v;
        return;
    }
    int32_t count = 4;
    ar >> stepCount >> sending >> sendAnalog >> animateFull >> sendDigital >> sendVariable >> count;
    analogCount.SetValue(count);
    for (int32_t& v : sendValues) ar >> v;
    // The edit copy is not stored, so it is set from the name that was loaded.
    variableEdit = name;
}

void CFlowSend::InitPropertyPage(PropertyPageHost* page) {
    variableEdit = name;
    if (page) {
        page->ClearList(kSendAnalogCombo);
        for (int k = 1; k <= 4; ++k) page->AddListItem(kSendAnalogCombo, std::to_string(k), k);
        // The list holds 1 to 4 and its selection counts from 0, so a count of 3 selects index 2.
        page->SetListSelection(kSendAnalogCombo, AnalogCount() - 1);
    }
    CFlowObject::InitPropertyPage(page);
}

void CFlowSend::DoPropertyExchange(PropertyExchange& dx) {
    auto check = [&dx](int id, int32_t& flag) {
        bool on = flag != 0;
        dx.ExchangeCheck(id, on);
        // A flag changes only when the page really has its check box; otherwise the value is kept.
        if (dx.IsSaving() && dx.HasControl(id)) flag = on ? 1 : 0;
    };
    check(kSendVariableCheck, sendVariable);
    check(kSendAnalogCheck, sendAnalog);
    check(kSendDigitalCheck, sendDigital);
    check(kSendAnimateCheck, animateFull);
    dx.ExchangeText(kSendVariableBox, variableEdit);
    std::string chosen = analogCount.FormatMantissa();
    dx.ExchangeText(kSendAnalogCombo, chosen);
    if (dx.IsSaving()) {
        // The custom range belongs to the CNumber class rather than to this number, so it is set
        // right before the text is converted.
        CNumber::SetCustomRange({1.0, 4.0, kPrefixNone, kPrefixNone});
        analogCount.SetRangeKind(CNumber::kCustomRangeKind);
        analogCount.SetFromText(chosen, nullptr);
        // An entry that is no valid name leaves the variable as it was, while the other settings
        // are still taken over.
        if (variableEdit != name && IsValidFlowName(variableEdit)) name = variableEdit;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

int CFlowSend::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() == kSendAnalogCombo) {
        ui.Enable(sendAnalog && MayChangeValues());
        return 1;
    }
    if (ui.Id() == kSendVariableBox) {
        ui.Enable(sendVariable && MayChangeValues());
        return 1;
    }
    return CFlowObject::OnUpdatePropertyControl(ui);
}

int CFlowSend::GetToolButtons(int, int) { return static_cast<int>(std::size(kSendToolCommands)); }

// The tool buttons show the same three flags as the check boxes on the page, so a nonzero state
// means that the value is sent.
int CFlowSend::GetToolButtonState(int button, int) {
    switch (button) {
        case 36111: return sendVariable;
        case 36112: return sendDigital;
        case 36113: return sendAnalog;
        default: return 0;
    }
}

// --- CFlowReceive ---

CFlowReceive::CFlowReceive() {
    SetVisual(FlowPictures(kFlowReceiveSet));
    propertyPageId = kFlowReceivePage;
    text = caption = LoadStringResource(kIdsReceive);
    addressText = LoadStringResource(kIdsFirstAddress);
    SetDefaultNames();
}

// The positions must match the order of the sender's slots, as values are assigned by index: slot
// 0 is the variable, 1 the digital number and 2 to 5 the analog inputs 0 to 3.
void CFlowReceive::SetDefaultNames() {
    receiveNames[0] = "x";
    receiveNames[1] = LoadStringResource(kIdsDigitalName);
    for (int k = 0; k < 4; ++k) receiveNames[static_cast<size_t>(2 + k)] = LoadStringResource(kIdsAnalogName) + std::to_string(k);
}

void CFlowReceive::CreateDefaultChildren() {
    CFlowObject::CreateDefaultChildren();
    SetDefaultNames();
}

// A receiver without a start of its own also counts as belonging to another flowchart.
bool CFlowReceive::IsOtherFlowchart(CFlowStart* head) const { return GetStart() != head; }

int CFlowReceive::IsReady(int mode, bool senderHasChip) {
    if (mode == 0) return 1;
    CFlowStart* head = GetOwningStart();
    // Both ends must agree on having a chip, and with chips the receiver's serial link must be
    // enabled too.
    if (!head || head->HasChip() != senderHasChip || (senderHasChip && !head->IsSerialEnabled())) return 0;
    return active;
}

// Arms the block for one delivery if the chips of both ends match. The result is the active flag,
// not whether arming succeeded, and PrepareReceivers adds these up.
int CFlowReceive::Prepare(bool senderHasChip) {
    CFlowStart* head = GetOwningStart();
    if (!head) return active;
    const bool withChip = head->HasChip();
    armed = 1;
    if (withChip != senderHasChip || (senderHasChip && !head->IsSerialEnabled())) armed = 0;
    armedWithChip_ = armed && withChip;
    return active;
}

int CFlowReceive::Deliver(const int values[6]) {
    if (!armed) return 0;
    CFlowStart* head = GetOwningStart();
    // With chips, values count only if at least one high level was seen on the serial input since
    // the last reset of the count; otherwise nothing arrives. Between flowcharts without chips no
    // level is needed.
    if (highCount == 0 && (!head || armedWithChip_)) return 0;
    for (size_t k = 0; k < 6; ++k) {
        // Slots the sender left at -1 are stored as 0, so all six variables are written on each
        // delivery.
        if (head) head->SetVariable(receiveNames[k], std::max(values[k], 0));
    }
    // One arming serves one delivery: the next needs a new Prepare, and the count of high levels
    // starts again from 0.
    armed = 0;
    highCount = 0;
    received = 1;
    return active ? 0 : 1;
}

// Creates the six variables where needed and sets them to 0, so they have values before anything
// arrives. If one cannot be added the status reports it and the remaining names are skipped.
void CFlowReceive::Execute() {
    AdoptServedStart();
    CFlowStart* head = GetOwningStart();
    if (!head || status != kFlowOk) return;
    for (const std::string& n : receiveNames) {
        if (!head->HasVariable(n) && head->AddVariable(n) != 0) {
            status = kFlowTooManyVariables;
            return;
        }
        head->SetVariable(n, 0);
    }
}

void CFlowReceive::AfterSolve() {
    CFlowObject::AfterSolve();
    if (armed && armedWithChip_)
        if (CFlowStart* head = GetOwningStart()) {
            const int level = head->ReadSerialInput();
            // Only the readings 0 and 1 are levels; other results are left out of the count.
            if (level == 0 || level == 1) highCount += level;
        }
    if (!active) return;
    // While nothing has arrived, countdown is raised by one in each active step. After a delivery
    // it is left alone, and at 0 received is cleared so that the next run waits again.
    if (!received) ++countdown;
    else if (countdown == 0) received = 0;
}

void CFlowReceive::OnCircuitEdited() {
    received = 0;
    CFlowObject::OnCircuitEdited();
}

void CFlowReceive::Abort() {
    received = armed = highCount = 0;
    armedWithChip_ = false;
    CFlowObject::Abort();
    // Set after the base class's Abort, so the status ends as good whatever that call leaves in
    // it.
    status = kFlowOk;
}

std::string CFlowReceive::GetBasicLines(int& error, CFlowStart* compiled) {
    CFlowStart* head = compiled ? compiled : GetOwningStart();
    error = head && head->IsSerialEnabled() ? 0 : kBasicNoSerial;
    // Waits for $99 and then takes six pairs. Each slot number lands in addr and is overwritten by
    // the next, so values are assigned by position; the last two addr take the closing bytes of
    // the serout line.
    std::string out = "serin " + std::to_string(head ? head->GetSerialReceiveNumber() : 0) + ", T1200, ($99)";
    for (const std::string& n : receiveNames) out += ", addr, " + ProgramVariableName(n);
    return out + ", addr, addr\n";
}

std::string CFlowReceive::GetBasicDeclarations(int& kind, CFlowStart* compiled) {
    if (CFlowStart* head = compiled ? compiled : GetOwningStart())
        for (const std::string& n : receiveNames) head->DeclareSymbols(ProgramVariableName(n), 1);
    kind = 1;
    return "addr";
}

// Mode 1 follows a newly chosen address: its text gives the index, and the label becomes that
// slot's name. Mode 2 goes the other way and stores the label in the current slot, but a label
// with a blank is replaced by the name already there.
void CFlowReceive::UpdateCaption(int mode) {
    if (mode == 1) {
        for (int k = 0; k < 6; ++k)
            if (addressText == LoadStringResource(kIdsFirstAddress + k)) addressIndex = k;
        // The index may come from an unmatched text or an earlier state, and it must stay within
        // the six names.
        addressIndex = std::clamp(addressIndex, 0, 5);
        labelName = receiveNames[static_cast<size_t>(addressIndex)];
    } else if (mode == 2) {
        addressIndex = std::clamp(addressIndex, 0, 5);
        if (labelName.find(' ') != std::string::npos) labelName = receiveNames[static_cast<size_t>(addressIndex)];
        receiveNames[static_cast<size_t>(addressIndex)] = labelName;
    }
    UpdateCaption();
}

void CFlowReceive::UpdateCaption() {
    text = caption = LoadStringResource(kIdsReceive);
    ShowBlockCaption(*this);
}

void CFlowReceive::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << armed << received << highCount << addressIndex << addressText << labelName;
        for (const std::string& n : receiveNames) ar << n;
        return;
    }
    ar >> armed >> received >> highCount >> addressIndex >> addressText >> labelName;
    for (std::string& n : receiveNames) ar >> n;
    addressIndex = std::clamp(addressIndex, 0, 5);
    // Older files kept the label after " : ".
    const size_t colon = addressText.rfind(':');
    // Cuts the colon and the character before it, so "Address 1 : x" becomes "Address 1"; a text
    // that starts with its only colon becomes empty.
    if (colon != std::string::npos) addressText.resize(colon > 0 ? colon - 1 : 0);
    labelEdit = labelName;
}

void CFlowReceive::InitPropertyPage(PropertyPageHost* page) {
    FillCombo(page, kReceiveAddressCombo, LoadStringResource(kIdsAddressList), addressText);
    labelEdit = labelName;
    CFlowObject::InitPropertyPage(page);
}

void CFlowReceive::DoPropertyExchange(PropertyExchange& dx) {
    std::string chosen = addressText;
    dx.ExchangeText(kReceiveAddressCombo, chosen);
    dx.ExchangeText(kReceiveLabelBox, labelEdit);
    if (dx.IsSaving()) {
        // When the address changes, the text in the label box is ignored: it belonged to the
        // earlier slot and is replaced by the new slot's name.
        if (chosen != addressText) {
            addressText = chosen;
            UpdateCaption(1);
            labelEdit = labelName;
            UpdateProgram();
        } else if (IsValidFlowName(labelEdit)) {
            labelName = labelEdit;
            // A name another address uses is not taken: it loses characters
            // until it differs, and the user confirms it again.
            auto usedElsewhere = [this] {
                // An empty label never counts as used, so the shortening loop below ends at the
                // latest when no characters are left.
                for (size_t k = 0; k < 6; ++k)
                    if (static_cast<int>(k) != addressIndex && !labelName.empty() && labelName == receiveNames[k])
                        return true;
                return false;
            };
            if (usedElsewhere()) {
                while (usedElsewhere()) DropLastCharacter(labelName);
                labelEdit = labelName;
            } else if (labelName != receiveNames[static_cast<size_t>(addressIndex)]) {
                // Stores the label in the current slot; an unchanged name skips this and the
                // program update.
                UpdateCaption(2);
                UpdateProgram();
            }
        }
    }
    CComponent::DoPropertyExchange(dx);
}
