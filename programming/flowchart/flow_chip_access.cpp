// How a flowchart reaches the chip it programs: every request finds the
// chip anew by the flowchart's name, forwards one call and forgets it
// again. Without a chip each request answers as for a default controller
// with four outputs, four inputs and one analog input.
#include <cstdint>
#include <string_view>

#include "core/circuit.h"
#include "platform/saturate.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_chip.h"
#include "programming/flowchart/flow_start.h"
#include "text/question_range.h"

namespace {

constexpr int kIdsInput = 728;
constexpr int kIdsOutput = 731;
constexpr int kIdsNoPartner = 828;
constexpr int kIdsStampClass = 912;
constexpr int kIdsDefaultClass = 873;
constexpr int kNoPort = 50;

// The number after `prefix` in `name`, as a decimal conversion reads it
// (leading blanks, a sign, digits; saturated); 0 counts only when the
// character after the prefix is '0'. 50 when the name does not begin with
// the prefix or has no number.
int NumberAfter(std::string_view name, std::string_view prefix, bool* found = nullptr) {
    // found tells a port really numbered 50 from the answer for no port, which is the same number.
    if (found) *found = false;
    if (name.substr(0, prefix.size()) != prefix) return kNoPort;
    std::string_view rest = name.substr(prefix.size());
    const size_t start = rest.find_first_not_of(" \t\n\v\f\r");
    const int n = start == std::string_view::npos ? 0 : ParseLeadingInt(rest.substr(start));
    // After the prefix, 3 gives 3 and 0 gives 0, but a letter, or a blank followed by 0, gives 50.
    if (n == 0 && (rest.empty() || rest.front() != '0')) return kNoPort;
    if (found) *found = true;
    return n;
}

// Finds the head's chip, forgets it again and answers what `with` makes of
// it, or `without` when there is none.
template <class R, class F>
R Ask(CFlowStart& head, R without, F&& with) {
    FlowChipAccess* c = head.ChipAccess();
    // The chip is looked up for one request only; clearing the pointer before the call means the
    // head keeps no reference to a part that may be deleted later.
    head.chip = nullptr;
    return c ? with(*c) : without;
}

}  // namespace

// Leaves the match in chip as well as returning it, so a caller has to set chip back to null when
// done. Names are compared without regard to case, and with no circuit or no match the result is
// null.
CPart* CFlowStart::FindChip() {
    chip = nullptr;
    if (!circuit) return nullptr;
    // The last match in walk order wins.
    CPartIterator it(circuit);
    while (CPart* p = it.Next())
        if (auto* c = dynamic_cast<FlowChipAccess*>(p))
            if (TextEqualsIgnoringCase(c->GetFlowchartName(), name)) chip = p;
    return chip;
}

FlowChipAccess* CFlowStart::ChipAccess() { return dynamic_cast<FlowChipAccess*>(FindChip()); }

bool CFlowObject::HasChip() {
    CFlowStart* head = GetOwningStart();
    if (!head) return false;
    const bool found = head->FindChip() != nullptr;
    head->chip = nullptr;
    return found;
}

// Sets programmable and shows or removes the program button to match. Unlike FindChip it stops at
// the first match and compares with GetTargetName(), case included. Without a circuit nothing
// changes.
void CFlowStart::UpdateProgrammable() {
    if (!circuit) return;
    bool anyChip = false;
    CPartIterator it(circuit);
    while (CPart* p = it.Next()) {
        auto* c = dynamic_cast<FlowChipAccess*>(p);
        if (!c) continue;
        anyChip = true;
        if (c->GetFlowchartName() != GetTargetName()) continue;
        programmable = 1;
        if (showProgramButton) AddProgramButton();
        else RemoveProgramButton();
        return;
    }
    (void)anyChip;
    programmable = 0;
    RemoveProgramButton();
}

std::string CFlowStart::GetChipClass() {
    FlowChipAccess* c = ChipAccess();
    chip = nullptr;
    if (c) return c->GetChipTypeName();
    return circuit ? circuit->chipPackage : LoadStringResource(kIdsDefaultClass);
}

std::string CFlowStart::GetOutputNamesOfChip() {
    return Ask(*this, DefaultOutputNames(), [](FlowChipAccess& c) { return c.GetOutputNames(); });
}

std::string CFlowStart::GetInputNamesOfChip() {
    return Ask(*this, DefaultInputNames(), [](FlowChipAccess& c) { return c.GetInputNames(); });
}

std::string CFlowStart::GetAnalogInputNamesOfChip() {
    return Ask(*this, DefaultAnalogInputNames(), [](FlowChipAccess& c) { return c.GetAnalogInputNames(); });
}

std::string CFlowStart::GetMotorOutputNames() {
    FlowChipAccess* c = ChipAccess();
    chip = nullptr;
    if (c) return c->GetMotorOutputNames();
    const std::string output = LoadStringResource(kIdsOutput);
    // The first pins of the default motor pairs: each partner is one number higher, as in
    // GetPartnerPinName, so with outputs 0 to 3 the last pair starts at 2.
    return output + "2\n" + output + "1\n" + output + "0";
}

void CFlowStart::StopChipPwm() {
    if (FlowChipAccess* c = ChipAccess()) c->StopPwm();
    chip = nullptr;
}

// 1 when the chip took the action, 0 when it did not, -1 when there is no chip; SetChipMotor
// answers the same way.
int CFlowStart::SetChipOutput(const std::string& port, int action) {
    return Ask(*this, -1, [&](FlowChipAccess& c) { return c.SetOutputByName(port, action) == 1 ? 1 : 0; });
}

int CFlowStart::SetChipMotor(const std::string& firstPort, int direction) {
    return Ask(*this, -1, [&](FlowChipAccess& c) { return c.SetMotorPins(firstPort, direction) == 1 ? 1 : 0; });
}

int CFlowStart::SetChipOutputsFromVariable(const std::string& variable) {
    const int value = FindVariableValue(variable);
    // -1 is taken as no value: the outputs are left alone and the answer is 0, while -1 from this
    // method means no chip.
    if (value == -1) return 0;
    return SetChipOutputsToNumber(value);
}

int CFlowStart::SetChipOutputsToNumber(int n) {
    // The comma drops the chip's own result, so the answer is 1 whenever there is a chip.
    return Ask(*this, -1, [n](FlowChipAccess& c) { return c.SetOutputsToNumber(n), 1; });
}

bool CFlowStart::IsDigitalPort(const std::string& port) {
    return Ask(*this, true, [&](FlowChipAccess& c) { return c.IsDigitalPort(port) != 0; });
}

int CFlowStart::GetInputValue(const std::string& port) {
    return Ask(*this, -1, [&](FlowChipAccess& c) { return c.GetPortValueByName(port); });
}

int CFlowStart::GetPinNumber(const std::string& port) {
    FlowChipAccess* c = ChipAccess();
    chip = nullptr;
    if (c) return c->GetPortNumber(port);
    const std::string input = LoadStringResource(kIdsInput);
    // An input prefix settles the matter: if no number follows it, the answer is 50 and the output
    // prefix is not tried.
    if (std::string_view(port).substr(0, input.size()) == input) return NumberAfter(port, input);
    return NumberAfter(port, LoadStringResource(kIdsOutput));
}

int CFlowStart::GetAnalogPortIndex(const std::string& port) {
    FlowChipAccess* c = ChipAccess();
    chip = nullptr;
    if (c) return c->GetAnalogPortNumber(port);
    return NumberAfter(port, "a_" + LoadStringResource(kIdsInput));
}

int CFlowStart::GetOutputPinOffset() {
    // Counts the pins ahead of the outputs, the inputs and then an enabled reset: 8 inputs with
    // reset give 9.
    return Ask(*this, 0, [&](FlowChipAccess& c) { return c.CountInputs() + (c.IsResetEnabled() ? 1 : 0); });
}

int CFlowStart::GetOutputCount() {
    FlowChipAccess* c = ChipAccess();
    chip = nullptr;
    if (c) return c->CountOutputs();
    // The default controller: four outputs for a STAMP, else eight.
    const std::string cls = circuit ? circuit->chipPackage : std::string();
    return cls == LoadStringResource(kIdsStampClass) ? 4 : 8;
}

std::string CFlowStart::GetPartnerPinName(const std::string& port) {
    FlowChipAccess* c = ChipAccess();
    chip = nullptr;
    if (c) return c->GetMotorPartnerName(port);
    const std::string output = LoadStringResource(kIdsOutput);
    bool found = false;
    const int n = NumberAfter(port, output, &found);
    if (!found) return LoadStringResource(kIdsNoPartner);
    // NumberAfter can return the largest int, so the sum is made in 64 bits: 2147483647 gives
    // 2147483648 instead of overflowing.
    return output + std::to_string(static_cast<int64_t>(n) + 1);
}

int CFlowStart::ReadInputsAsNumber() {
    return Ask(*this, -1, [&](FlowChipAccess& c) { return c.ReadInputsAsNumber(); });
}

int CFlowStart::ReadAnalogInput(int index) {
    return Ask(*this, -1, [&](FlowChipAccess& c) { return c.GetAnalogInputValue(index); });
}

int CFlowStart::SendSerialData(const int values[6], int animate) {
    FlowChipAccess* c = ChipAccess();
    chip = nullptr;
    if (c) return c->SendSerialData(values, animate);
    // Without a chip this succeeds only if entries 1 to 5 are all -1; entry 0 is not looked at. So
    // 65 followed by five -1 gives 1, and 65, 66 and four -1 give 0.
    for (int k = 1; k < 6; ++k)
        if (values[k] != -1) return 0;
    return 1;
}

int CFlowStart::ReadSerialInput() {
    return Ask(*this, kNoPort, [&](FlowChipAccess& c) { return c.ReadSerialInput(); });
}

bool CFlowStart::IsSerialEnabled() {
    return Ask(*this, false, [](FlowChipAccess& c) { return c.IsSerialEnabled(); });
}

int CFlowStart::GetSerialReceiveNumber() {
    // With no chip, or with its serial mode off, 0 is used for receiving and 7 for sending, the
    // same pins as in the STAMP layout.
    return Ask(*this, 0, [](FlowChipAccess& c) { return c.IsSerialEnabled() ? c.GetSerialReceiveNumber() : 0; });
}

int CFlowStart::GetSerialSendNumber() {
    return Ask(*this, 7, [](FlowChipAccess& c) { return c.IsSerialEnabled() ? c.GetSerialSendNumber() : 7; });
}

int CFlowStart::StartChipPulseMeasure(const std::string& port, int level) {
    const int pin = GetPinNumber(port);
    // A negative number can come from a name with a minus sign after its prefix. 512 reports the
    // bad pin; a good pin gives 0 even when there is no chip to measure.
    if (pin < 0 || pin == kNoPort) return 512;
    if (FlowChipAccess* c = ChipAccess()) c->StartPulseMeasure(pin, level);
    chip = nullptr;
    return 0;
}

int CFlowStart::GetChipPulseLength() {
    return Ask(*this, 0, [&](FlowChipAccess& c) { return c.GetPulseLength(); });
}

bool CFlowStart::IsChipPulseDone() {
    // True without a chip, where no measurement could finish, so a caller waiting for the end is
    // let go; GetChipPulseLength then gives 0.
    return Ask(*this, true, [&](FlowChipAccess& c) { return c.IsPulseDone() != 0; });
}
