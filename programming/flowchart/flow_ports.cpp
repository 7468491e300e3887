/*
 * Implements the two flowchart blocks that move data between a program's variables and a
 * microcontroller: one reads pins or memory, the other writes them. Both blocks can also describe
 * themselves as lines of BASIC. A block keeps one strategy object for each kind of access it has
 * been switched to, and passes execution, BASIC text, page exchange and storage on to the selected
 * one. During a run the block first checks its variable on the head, the start block that holds
 * the variables and leads to the chip; the strategy then does the transfer and reports through the
 * block's status. A strategy must be selected before anything is passed on, so the constructors
 * select one, and loading selects the stored one before reading its data.
 */
#include "programming/flowchart/flow_ports.h"

#include <algorithm>
#include <cmath>

#include "core/circuit.h"
#include "core/context.h"
#include "platform/property_page.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_chip.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "platform/numbers/number_exchange.h"

IMPLEMENT_SERIAL(CFlowReadInput, CFlowObject, 1)
IMPLEMENT_SERIAL(CFlowWriteOutput, CFlowObject, 1)

namespace {

// These texts are more than labels. Some become parts of the generated BASIC lines, and others are
// compared with the chip class or the programmer's name, so editing a resource can change which
// branch the code takes.
constexpr int kIdsInputBuiltIn = 728;
constexpr int kIdsLet = 810;
constexpr int kIdsLetPins = 842;
constexpr int kIdsRead = 859;
constexpr int kIdsPiclab = 893;
constexpr int kIdsPin = 910;
constexpr int kIdsReadAdc = 921;
constexpr int kIdsOutputStem = 994;
constexpr int kIdsInputStem = 995;
constexpr int kIdsAll = 1031;
constexpr int kIdsPins = 1038;
constexpr int kIdsMemory = 1039;
constexpr int kIdsReadMemory = 1040;
constexpr int kIdsPulseLength = 1041;
constexpr int kIdsPulsin = 1042;
constexpr int kIdsPulsout = 1043;
constexpr int kIdsStamp1 = 1044;
constexpr int kIdsStamp1Ext = 1045;
constexpr int kIdsPicaxe08 = 1046;
constexpr int kIdsWriteMemory = 1063;
constexpr int kIdsEeprom = 1065;
constexpr int kIdsAndDirs = 1071;
constexpr int kIdsWrite = 2016;
constexpr int kIdsVariableLabel = 2017;
constexpr int kIdsSequenceLabel = 2018;

// A conversion as atoi reads a text (leading white space, sign, digits),
// saturated at the int range.
int AtoiSaturating(std::string_view text) {
    // The leading white space is removed here so that ParseLeadingInt starts at the sign or first
    // digit. Blank text counts as 0, which ends a number sequence in DecodeNumberSequence.
    const size_t start = text.find_first_not_of(" \t\n\v\f\r");
    return start == std::string_view::npos ? 0 : ParseLeadingInt(text.substr(start));
}

// True when `port` is `stem` followed by one of 0 to 7.
bool IsStemWithDigit(const std::string& port, int stemId) {
    // The whole name has to match, so the stem followed by 3 is accepted, while the stem followed
    // by 8, 03 or nothing is not.
    const std::string stem = LoadStringResource(stemId);
    for (int k = 0; k < 8; ++k)
        if (port == stem + std::to_string(k)) return true;
    return false;
}

// The chip a head programs, looked up once without keeping it on the head;
// null without a head or a chip.
FlowChipAccess* ChipOf(CFlowStart* head) {
    if (!head) return nullptr;
    FlowChipAccess* chip = head->ChipAccess();
    head->chip = nullptr;
    return chip;
}

// A block's run on the chip its head programs: the chip, or null with the
// block's status saying there is no microcontroller.
template <class Block>
FlowChipAccess* BeginOnChip(Block& b, CFlowStart*& head) {
    // The head is handed back even when there is no chip. A chip that is not null implies a head
    // that is not null, which is why callers test only the chip before using both.
    b.status = kFlowOk;
    head = b.Head();
    FlowChipAccess* chip = ChipOf(head);
    if (!chip) b.status = kFlowNoMicrocontroller;
    return chip;
}

// The memory size the address box allows: the chip's, 256 without a
// head, and no limit with a head but no chip.
double AddressLimit(CFlowObject& block) {
    CFlowStart* head = block.GetOwningStart();
    // The result is the highest address and not the size: 255 without a head, and 127 for a chip
    // with 128 bytes.
    if (!head) return 255.0;
    FlowChipAccess* chip = ChipOf(head);
    if (!chip) return 4294967295.0;
    return static_cast<double>(chip->GetMemorySize()) - 1.0;
}

// Fills the pin box of a page.
void FillPins(PropertyPageHost* page, int comboId, const std::string& lines, const std::string& selected) {
    FillCombo(page, comboId, lines, selected, true);
}

void ShowControls(PropertyPageHost* page, std::initializer_list<int> ids, bool show) {
    // A missing page is accepted because ExchangeType passes on pageWindow, which is null while no
    // page is open.
    if (!page) return;
    for (int id : ids) page->ShowControl(id, show);
}

// The chosen radio of a group, by the group's ids in type order.
void ExchangeRadioGroup(PropertyExchange& dx, std::initializer_list<int> ids, int32_t& chosen) {
    // The position in the list is the type number, so the callers' lists must keep the order of
    // the type constants. For the pulse trigger, the first radio gives 0 and the second gives 1.
    int type = 0;
    for (int id : ids) {
        bool on = chosen == type;
        dx.ExchangeCheck(id, on);
        // A radio the page does not have cannot change the choice, so a partial page leaves the
        // current type alone.
        if (dx.IsSaving() && on && dx.HasControl(id)) chosen = type;
        ++type;
    }
}

}  // namespace

// --- Shared pieces ---

std::string ProgramVariableName(const std::string& name) {
    // Generated lines need a single word as operand. An empty name or one with a space, such as
    // "my var", is replaced by x so that the line keeps its form.
    if (name.empty() || name.find(' ') != std::string::npos) return "x";
    return name;
}

FlowAddress::FlowAddress() {
    number.Set(0.0, kPrefixNone, "", CNumber::kDefaultRangeKind);
    number.SetDisplayFactor(1.0);
}

// An address has two forms, and isVariable tells which one counts: the name of a variable, or a
// fixed number. This text is what both the page and the stored file hold.
std::string FlowAddress::Text() const { return isVariable ? name : number.FormatMantissa(); }

void FlowAddress::SetFromText(const std::string& text) {
    if (IsNameText(text)) {
        isVariable = 1;
        name = text;
        // The value -1 lies below the range that Exchange allows. A number typed later, even 0,
        // therefore differs from it and is recognized as a change to the numeric form.
        number.SetValue(-1.0);
    } else {
        isVariable = 0;
        name.clear();
        number.SetValue(AtoiSaturating(text));
    }
    edit = Text();
}

int FlowAddress::Resolve(CFlowStart* head) const {
    // The mask keeps the address within 0 to 255: 300 becomes 44. A variable that cannot be looked
    // up because there is no head gives -1, which becomes 255.
    const int address = isVariable ? (head ? head->FindVariableValue(name) : -1) : SaturateToInt(number.GetValue());
    return address & 0xFF;
}

void FlowAddress::Exchange(PropertyExchange& dx, int controlId, CFlowObject& block, bool emptyResets) {
    const CNumber::Range range{0.0, AddressLimit(block), kPrefixNone, kPrefixNone};
    // The custom range is static in CNumber and so shared by all numbers. It has to be set again
    // right before each exchange, or the box would be checked against the limits some other number
    // left there.
    CNumber::SetCustomRange(range);
    number.SetRangeKind(CNumber::kCustomRangeKind);
    const std::string oldName = name;
    const double oldValue = number.GetValue();
    DDX_NameOrInteger(dx, controlId, edit, number, name, IsValidNumber, IsValidFlowName);
    if (!dx.IsSaving()) return;
    std::string trimmed = edit;
    // For text of blanks only, find_first_not_of returns npos, and erase(0, npos) then empties the
    // string. Blank and empty boxes thus take the same path.
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    if (trimmed.empty()) {
        // The caller decides what an empty box means: the write block passes true and gets the
        // numeric address 0, while the read block passes false and keeps the form it had.
        if (emptyResets) {
            isVariable = 0;
            number.SetValue(0.0);
        }
        return;
    }
    // The form is worked out from what the exchange changed. A new name selects the variable form;
    // otherwise a new number selects the numeric form, and clears the name so that typing the same
    // name again later counts as a change. If neither changed, the form stays as it was.
    if (name != oldName) {
        isVariable = 1;
        number.SetValue(-1.0);
    } else if (number.GetValue() != oldValue) {
        isVariable = 0;
        name.clear();
    }
}

// Turns a list such as (65,66,67) into the bytes ABC. All outer parentheses are dropped, each item
// is reduced to its low byte, and reading ends after the last item, at the limit, or at the first
// byte that is zero.
std::string DecodeNumberSequence(std::string_view text, size_t limit) {
    while (!text.empty() && text.front() == '(') text.remove_prefix(1);
    while (!text.empty() && text.back() == ')') text.remove_suffix(1);
    std::string bytes;
    while (bytes.size() < limit) {
        const size_t comma = text.find(',');
        const int v = AtoiSaturating(text.substr(0, comma));
        // An empty item reads as 0 and also ends the sequence, as does a multiple of 256:
        // (65,256,67) yields only A, while 321 yields A because its low byte is 65.
        if ((v & 0xFF) == 0) break;
        bytes.push_back(static_cast<char>(v & 0xFF));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return bytes;
}

// Returns -1 for anything but an unsigned number with optional blanks around it: " 12 " gives 12,
// but "-5", "b1" and blank text give -1. Callers take a negative result to mean that the text
// names a variable.
int ParseDigits(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return -1;
    const size_t last = text.find_last_not_of(" \t");
    text = text.substr(first, last - first + 1);
    for (char c : text)
        if (c < '0' || c > '9') return -1;
    return ParseLeadingInt(text);
}

// --- The read-input strategies ---

using ReadImpl = CFlowReadInput::CFlowReadInput_impl;

void ReadImpl::InitPropertyPage(PropertyPageHost*) { varEdit = varName; }

void ReadImpl::ExchangeVariable(PropertyExchange& dx) {
    dx.ExchangeText(kReadInputVariableBox, varEdit);
    // The page edits varEdit, and varName takes it over only when it is a valid name. A rejected
    // entry leaves the running block and its BASIC text with the previous variable.
    if (dx.IsSaving() && dx.HasControl(kReadInputVariableBox) && IsValidFlowName(varEdit)) varName = varEdit;
    // The base method is named explicitly because a virtual call would reach the block's own
    // exchange, which leads back to this strategy without end.
    block->CComponent::DoPropertyExchange(dx);
}

void ReadImpl::DoPropertyExchange(PropertyExchange& dx) {
    if (dx.IsSaving()) block->UpdateProgram();
    ExchangeVariable(dx);
}

// Here too the qualified call is needed: the block's override forwards to the strategy, so a
// virtual call would recurse.
int ReadImpl::OnUpdatePropertyControl(CmdUI& ui) { return block->CFlowObject::OnUpdatePropertyControl(ui); }

std::string ReadImpl::GetBasicDeclarations(int& kind, CFlowStart*) {
    // The kind tells the caller what the returned text is. The strategies here use 1 for a
    // variable's name, 3 for a "port = pin" line, and 0 with empty text when nothing has to be
    // declared.
    kind = 1;
    return ProgramVariableName(varName);
}

void ReadImpl::Serialize(CArchive& ar) {
    // The variable's name comes first in the stored data, and derived strategies append their own
    // fields after it. Reading must follow the same order as writing, or existing files no longer
    // load correctly.
    if (ar.IsStoring()) ar << varName;
    else ar >> varName;
    varEdit = varName;
}

// Reads all digital inputs as one number, in which each input that is on contributes the bit of
// its pin number. Inputs on pins 0 and 2 give 1 + 4 = 5.
class CFlowReadInput::CFlowReadInput_digImpl : public ReadImpl {
public:
    using ReadImpl::ReadImpl;

    void Execute() override {
        CFlowReadInput& b = *block;
        b.status = kFlowOk;
        CFlowStart* head = b.Head();
        if (!head || !b.HasChip()) {
            b.status = kFlowNoMicrocontroller;
            return;
        }
        double sum = 0.0;
        for (const std::string& input : SplitLines(b.GetInputNames())) {
            if (!head->IsDigitalPort(input)) continue;
            if (head->GetInputValue(input) == 0) continue;
            const int p = head->GetPinNumber(input);
            // The sum is built in double and brought back into the int range after each input. A
            // high pin number such as 40 therefore saturates instead of overflowing an integer
            // shift.
            sum = static_cast<double>(SaturateToInt(sum + std::ldexp(1.0, std::clamp(p, 0, 62))));
        }
        const int value = SaturateToInt(sum);
        // An excessive value is reported through the status, but it is still passed to the
        // variable. The analog strategy differs: it leaves the variable untouched in that case.
        if (value > b.VariableRange()) b.status = kFlowVariableOutOfRange;
        head->SetVariable(varName, value);
    }

    void InitPropertyPage(PropertyPageHost* page) override {
        ShowControls(page, {kReadInputOffsetLabel, kReadInputAddressBox, kReadInputTriggerLabel,
                            kReadInputPositiveRadio, kReadInputNegativeRadio},
                     false);
        // This strategy always reads the whole port, so the list offers a single entry instead of
        // separate pins.
        FillPins(page, kReadInputPinCombo, LoadStringResource(kIdsAll), LoadStringResource(kIdsAll));
        ReadImpl::InitPropertyPage(page);
    }

    std::string GetBasicLines(int& error, CFlowStart* head) override {
        error = 0;
        const std::string chipClass = head ? head->GetChipClass() : std::string();
        std::string line = LoadStringResource(kIdsLet) + ProgramVariableName(varName) + " = " + LoadStringResource(kIdsPins);
        // For these three chip classes a further term follows the pins expression; for other
        // classes, the line ends with the pins themselves.
        if (chipClass == LoadStringResource(kIdsStamp1) || chipClass == LoadStringResource(kIdsStamp1Ext) ||
            chipClass == LoadStringResource(kIdsPicaxe08))
            line += LoadStringResource(kIdsAndDirs);
        return line + "\n";
    }

    std::string GetCaptionText() override { return varName + " = " + LoadStringResource(kIdsPins); }
    int GetFeatureFlags() override { return kFeatureDigitalRead; }
};

class CFlowReadInput::CFlowReadInput_anImpl : public ReadImpl {
public:
    explicit CFlowReadInput_anImpl(CFlowReadInput& owner) : ReadImpl(owner) {
        const std::vector<std::string> names = SplitLines(owner.GetAnalogInputNames());
        // A new strategy starts on the first analog input the block offers. Without such inputs
        // the port name stays empty until one is chosen or loaded.
        if (!names.empty()) portName = names.front();
    }

    void Execute() override {
        CFlowReadInput& b = *block;
        b.status = kFlowOk;
        CFlowStart* head = b.Head();
        if (!head) {
            b.status = kFlowNoMicrocontroller;
            return;
        }
        // Negative answers are codes and are tested before the ordinary value. For -5 the input is
        // reported as not found; for -1 the variable is set to 0 and the status stays good. A
        // value above the variable's range, or a port that is digital, is reported without
        // changing the variable.
        const int v = head->GetInputValue(portName);
        if (v == -5) b.status = kFlowInputNotFound;
        else if (v == -1) head->SetVariable(varName, 0);
        else if (v > b.VariableRange()) b.status = kFlowVariableOutOfRange;
        else if (head->IsDigitalPort(portName)) b.status = kFlowPortIsDigital;
        else head->SetVariable(varName, v);
    }

    void InitPropertyPage(PropertyPageHost* page) override {
        ShowControls(page, {kReadInputOffsetLabel, kReadInputAddressBox, kReadInputTriggerLabel,
                            kReadInputPositiveRadio, kReadInputNegativeRadio},
                     false);
        FillPins(page, kReadInputPinCombo, block->GetAnalogInputNames(), portName);
        ReadImpl::InitPropertyPage(page);
    }

    void DoPropertyExchange(PropertyExchange& dx) override {
        if (dx.IsSaving()) {
            // The list needs an exchange only when saving, because InitPropertyPage fills it and
            // selects the current port. The name is taken over before UpdateProgram so that the
            // program is rebuilt with the new port.
            dx.ExchangeText(kReadInputPinCombo, portName);
            block->UpdateProgram();
        }
        ExchangeVariable(dx);
    }

    std::string GetBasicLines(int& error, CFlowStart* head) override {
        error = 0;
        // The error is reported next to the line and does not replace it: the caller receives the
        // BASIC text in both cases.
        if (head && IsNoAnalogClass(head->GetChipClass())) error = kBasicNoAnalogInputs;
        const int index = head ? head->GetAnalogPortIndex(portName) : 50;
        return LoadStringResource(kIdsReadAdc) + AnalogChannelText(index, portName) + ", " +
               ProgramVariableName(varName) + "\n";
    }

    void Serialize(CArchive& ar) override {
        ReadImpl::Serialize(ar);
        if (ar.IsStoring()) ar << portName;
        else ar >> portName;
    }

    std::string GetCaptionText() override { return varName + " = " + portName; }

    std::string portName;
};

class CFlowReadInput::CFlowReadInput_memImpl : public ReadImpl {
public:
    using ReadImpl::ReadImpl;

    void Execute() override {
        CFlowReadInput& b = *block;
        CFlowStart* head = nullptr;
        FlowChipAccess* chip = BeginOnChip(b, head);
        if (!chip) return;
        // The address is resolved on each run, so an address held in a variable follows that
        // variable's current value.
        head->SetVariable(varName, chip->ReadMemory(address.Resolve(head)));
    }

    void InitPropertyPage(PropertyPageHost* page) override {
        ShowControls(page, {kReadInputOffsetLabel, kReadInputAddressBox}, true);
        ShowControls(page, {kReadInputTriggerLabel, kReadInputPositiveRadio, kReadInputNegativeRadio}, false);
        // The box text is renewed from the address itself, which discards an edit that was never
        // accepted. The pin list is emptied, and OnUpdatePropertyControl keeps it disabled, since
        // memory has no pin to choose.
        address.edit = address.Text();
        if (page) {
            page->SetControlText(kReadInputAddressBox, address.edit);
            page->ClearList(kReadInputPinCombo);
        }
        ReadImpl::InitPropertyPage(page);
    }

    void DoPropertyExchange(PropertyExchange& dx) override {
        if (dx.IsSaving()) {
            address.Exchange(dx, kReadInputAddressBox, *block, false);
            block->UpdateProgram();
        }
        ExchangeVariable(dx);
    }

    int OnUpdatePropertyControl(CmdUI& ui) override {
        if (ui.Id() == kReadInputPinCombo) {
            ui.Enable(false);
            return 1;
        }
        return ReadImpl::OnUpdatePropertyControl(ui);
    }

    std::string GetBasicLines(int& error, CFlowStart*) override {
        error = 0;
        return LoadStringResource(kIdsReadMemory) + " " + address.Text() + "," + ProgramVariableName(varName) + "\n";
    }

    void Serialize(CArchive& ar) override {
        ReadImpl::Serialize(ar);
        if (ar.IsStoring()) {
            ar << address.Text();
            return;
        }
        // Both forms of the address are stored as one text. SetFromText decides again on loading
        // whether it is a name or a number, so no separate flag is needed in the file.
        std::string stored;
        ar >> stored;
        address.SetFromText(stored);
    }

    std::string GetCaptionText() override { return varName + " = " + LoadStringResource(kIdsMemory); }
    int GetFeatureFlags() override { return kFeatureMemory; }

    FlowAddress address;
};

// Measures a pulse over several calls, with the block's countdown as the state: 2 starts the
// measurement, 1 waits for its end and 0 stores the length. This code never lowers the countdown;
// that happens between the calls.
class CFlowReadInput::CFlowReadInput_pulseImpl : public ReadImpl {
public:
    explicit CFlowReadInput_pulseImpl(CFlowReadInput& owner) : ReadImpl(owner) {
        const std::vector<std::string> names = SplitLines(owner.GetDigitalInputNames());
        if (!names.empty()) portName = names.front();
    }

    // One step of the measurement, run when the block triggers and then
    // after every step while it waits.
    void Execute() override {
        CFlowReadInput& b = *block;
        b.status = kFlowOk;
        CFlowStart* head = b.Head();
        if (!head || !b.HasChip()) {
            b.status = kFlowNoMicrocontroller;
            return;
        }
        // Any longer countdown is cut to 2 so that the measurement starts in this call. A run that
        // begins at 5 starts at 2, waits at 1 for as long as needed, and stores the length at 0.
        if (b.countdown > 1) b.countdown = 2;
        if (b.countdown == 2) {
            // A port without a number starts nothing: the block reports it
            // and stops waiting.
            if (head->StartChipPulseMeasure(portName, trigger == 0 ? 1 : 0) != 0) b.status = kFlowInputNotFound;
        } else if (b.countdown == 1) {
            // Setting 2 again holds the block: the next lowering brings it back to 1, where the
            // chip is asked once more. Without this the countdown would reach 0 and store a length
            // before the pulse had ended.
            if (!head->IsChipPulseDone()) b.countdown = 2;
        } else if (b.countdown == 0) {
            head->SetVariable(varName, head->GetChipPulseLength());
        }
    }

    void OnFinish() override {
        // Leaving the block also ends the measurement on the chip, whether or not a pulse was
        // seen.
        if (FlowChipAccess* chip = ChipOf(block->Head())) chip->StopPulseMeasure();
    }

    void InitPropertyPage(PropertyPageHost* page) override {
        ShowControls(page, {kReadInputOffsetLabel, kReadInputAddressBox}, false);
        ShowControls(page, {kReadInputTriggerLabel, kReadInputPositiveRadio, kReadInputNegativeRadio}, true);
        FillPins(page, kReadInputPinCombo, block->GetDigitalInputNames(), portName);
        ReadImpl::InitPropertyPage(page);
    }

    void DoPropertyExchange(PropertyExchange& dx) override {
        if (dx.IsSaving()) {
            dx.ExchangeText(kReadInputPinCombo, portName);
            block->UpdateProgram();
        }
        ExchangeRadioGroup(dx, {kReadInputPositiveRadio, kReadInputNegativeRadio}, trigger);
        ExchangeVariable(dx);
    }

    std::string GetBasicLines(int& error, CFlowStart* head) override {
        error = 0;
        // Without a head there is no pin to look up, and 50 is written in its place so that a line
        // can still be produced.
        const int pin = head ? head->GetPinNumber(portName) : 50;
        return LoadStringResource(kIdsPulsin) + " " + LoadStringResource(kIdsInputStem) + std::to_string(pin) + "," +
               std::to_string(trigger == 0 ? 1 : 0) + "," + ProgramVariableName(varName) + "\n";
    }

    std::string GetBasicDeclarations(int& kind, CFlowStart* head) override {
        const int language = DesignProgramLanguage(block->circuit);
        const int pin = head ? head->GetPinNumber(portName) : 50;
        const std::string builtIn = LoadStringResource(language == 0 ? kIdsPin : kIdsInputBuiltIn) + std::to_string(pin);
        kind = 3;
        // No declaration is needed if the port already bears the built-in name of its pin or, in a
        // language other than 0, is the input stem with a digit from 0 to 7. Any other port gets a
        // line that equates its name with the built-in one.
        if (portName == builtIn || (language != 0 && IsStemWithDigit(portName, kIdsInputStem))) {
            kind = 0;
            return {};
        }
        return portName + " = " + builtIn;
    }

    void Serialize(CArchive& ar) override {
        ReadImpl::Serialize(ar);
        if (ar.IsStoring()) ar << trigger << portName;
        else ar >> trigger >> portName;
    }

    std::string GetCaptionText() override { return varName + " = " + LoadStringResource(kIdsPulseLength); }
    int GetFeatureFlags() override { return kFeaturePulseIn; }

    // Holds 0 for the positive radio and 1 for the negative one. The chip and the BASIC line
    // expect the reverse, so both uses turn 0 into 1 and anything else into 0.
    int32_t trigger = 0;
    std::string portName;
};

// --- CFlowPortBlock ---

CFlowPortBlock::CFlowPortBlock(int typeCount, int captionId)
    : strategies_(static_cast<size_t>(typeCount)), captionId_(captionId) {}

CFlowPortBlock::~CFlowPortBlock() = default;

// Strategies are created on first use and then kept, so switching away and back finds the earlier
// settings again. strategies_ owns them and impl_ only points to the selected one. A type outside
// the table is ignored, which leaves the current strategy in place.
void CFlowPortBlock::SelectStrategy(int type) {
    if (type < 0 || type >= static_cast<int>(strategies_.size())) return;
    auto& slot = strategies_[static_cast<size_t>(type)];
    // MakeStrategy is virtual and belongs to the concrete block. The first selection therefore
    // happens in that block's constructor and could not be moved into the constructor of
    // CFlowPortBlock.
    if (!slot) slot = MakeStrategy(type);
    portType = type;
    impl_ = slot.get();
}

void CFlowPortBlock::OnFinish() { impl_->OnFinish(); }

// The head given by the caller is not used; the strategy gets the block's own head, which may be
// null.
std::string CFlowPortBlock::GetBasicLines(int& error, CFlowStart*) { return impl_->GetBasicLines(error, Head()); }

std::string CFlowPortBlock::GetBasicDeclarations(int& kind, CFlowStart*) {
    return impl_->GetBasicDeclarations(kind, Head());
}

int CFlowPortBlock::GetFeatureFlags() { return impl_->GetFeatureFlags(); }

void CFlowPortBlock::UpdateCaption() {
    const std::string full = LoadStringResource(captionId_) + ": " + impl_->GetCaptionText();
    // caption keeps the full wording, while text may be shortened with an ellipsis. Shortening
    // needs a caption child to measure the width, so without one both stay equal.
    text = caption = full;
    if (CFlowMeterMessage* m = GetCaptionChild())
        text = FitWithEllipsis(full, [m](const std::string& s) { return m->IsTooWide(s); }, 3);
    ShowBlockCaption(*this);
}

void CFlowPortBlock::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << portType;
    } else {
        int32_t type = 0;
        ar >> type;
        // The type has to be read and selected before the strategy is loaded, because it
        // determines which fields follow. Only the selected strategy is stored; settings of the
        // others are not kept in the file.
        SelectStrategy(type);
    }
    impl_->Serialize(ar);
}

void CFlowPortBlock::InitPropertyPage(PropertyPageHost* page) {
    // The page is remembered while it is open so that a change of type or a new label can be shown
    // at once. OnPropertyPageClosed sets it back to null.
    pageWindow = page;
    impl_->InitPropertyPage(page);
    CFlowObject::InitPropertyPage(page);
}

void CFlowPortBlock::OnPropertyPageClosed(int value) {
    pageWindow = nullptr;
    CFlowObject::OnPropertyPageClosed(value);
}

int CFlowPortBlock::OnUpdatePropertyControl(CmdUI& ui) { return impl_->OnUpdatePropertyControl(ui); }

// Returns true when saving has switched the block to another strategy. The caller must then skip
// the rest of the exchange, since the page data still belongs to the previous strategy and would
// overwrite the new one's settings.
bool CFlowPortBlock::ExchangeType(PropertyExchange& dx, std::initializer_list<int> radios) {
    int32_t type = portType;
    ExchangeRadioGroup(dx, radios, type);
    if (!dx.IsSaving() || type == portType) return false;
    SelectStrategy(type);
    // The page is refilled from the new strategy first; the caption and the program follow, both
    // built from the strategy just selected.
    impl_->InitPropertyPage(pageWindow);
    UpdateCaption();
    UpdateProgram();
    return true;
}

// --- CFlowReadInput ---

CFlowReadInput::CFlowReadInput() : CFlowPortBlock(4, kIdsRead) {
    SetVisual(FlowPictures(kFlowReadInputSet));
    propertyPageId = kFlowReadInputPage;
    text = caption = LoadStringResource(kIdsRead);
    // From here on impl_ is set, which UpdateCaption needs. The plain caption assigned above is
    // then replaced by one that includes the strategy's own text.
    SelectStrategy(kReadDigital);
    UpdateCaption();
}

std::unique_ptr<FlowPortStrategy> CFlowReadInput::MakeStrategy(int type) {
    switch (type) {
        case kReadDigital: return std::make_unique<CFlowReadInput_digImpl>(*this);
        case kReadAnalog: return std::make_unique<CFlowReadInput_anImpl>(*this);
        case kReadMemory: return std::make_unique<CFlowReadInput_memImpl>(*this);
        // SelectStrategy lets only the types 0 to 3 through, so the default case serves the pulse
        // type and not unknown numbers.
        default: return std::make_unique<CFlowReadInput_pulseImpl>(*this);
    }
}

void CFlowReadInput::Execute() {
    // The start block is adopted before Head() is asked, so that the lookup below works with the
    // head of the current run.
    AdoptServedStart();
    CFlowStart* head = Head();
    const std::string& variable = Strategy()->varName;
    // The target variable is created on first use. If the head cannot add it, the strategy does
    // not run, as its result would have no place to go. Without a head the strategy still runs,
    // and reports the missing microcontroller itself.
    if (head && !head->HasVariable(variable) && head->AddVariable(variable) != 0) {
        status = kFlowTooManyVariables;
        return;
    }
    impl_->Execute();
}

void CFlowReadInput::AfterSolve() {
    CFlowObject::AfterSolve();
    // Only a pulse read spans several steps, so only it is continued here. The status check stops
    // the polling once an error such as a missing input has been reported.
    if (active && status == kFlowOk && portType == kReadPulse) impl_->Execute();
}

void CFlowReadInput::DoPropertyExchange(PropertyExchange& dx) {
    if (ExchangeType(dx, {kReadInputDigitalRadio, kReadInputAnalogRadio, kReadInputMemoryRadio, kReadInputPulseRadio}))
        return;
    impl_->DoPropertyExchange(dx);
    // The caption contains the variable's name and must be rebuilt after the strategy has taken
    // over the saved values.
    if (dx.IsSaving()) UpdateCaption();
}

// --- The write-output strategies ---

using WriteImpl = CFlowWriteOutput::CFlowWriteOutput_impl;

int WriteImpl::OnUpdatePropertyControl(CmdUI& ui) { return block->CFlowObject::OnUpdatePropertyControl(ui); }

std::string WriteImpl::GetBasicDeclarations(int& kind, CFlowStart*) {
    // Writing introduces no new variable, so there is nothing to declare unless a derived strategy
    // needs a name for its port.
    kind = 0;
    return {};
}

void WriteImpl::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << valueText;
    else ar >> valueText;
}

namespace {

// The value box, and its label: "Sequence" or "Variable".
void ExchangeValue(CFlowWriteOutput& block, PropertyExchange& dx, std::string& valueText, bool sequence) {
    dx.ExchangeText(kWriteOutputValueBox, valueText);
    // The label is set again with each exchange because its wording depends on the sequence check
    // box, which can change while the page is open.
    if (PropertyPageHost* page = block.pageWindow)
        page->SetControlText(kWriteOutputValueLabel, LoadStringResource(sequence ? kIdsSequenceLabel : kIdsVariableLabel));
}

// The controls only one strategy uses are disabled in the others.
int DisableForeign(CFlowWriteOutput& block, CmdUI& ui, std::initializer_list<int> ids) {
    if (std::find(ids.begin(), ids.end(), ui.Id()) != ids.end()) {
        ui.Enable(false);
        // Returning 1 marks the control as handled, so the base class does not get to decide about
        // it.
        return 1;
    }
    return block.CFlowObject::OnUpdatePropertyControl(ui);
}

}  // namespace

class CFlowWriteOutput::CFlowWriteOutput_digImpl : public WriteImpl {
public:
    using WriteImpl::WriteImpl;

    void Execute() override {
        CFlowWriteOutput& b = *block;
        CFlowStart* head = b.Head();
        if (!head) {
            b.status = kFlowVariableWithoutValue;
            return;
        }
        const int n = ParseDigits(valueText);
        // Plain digits are written as a number; any other text is looked up as a variable. The
        // answer 0 from either call means that no value could be written.
        const int answer = n < 0 ? head->SetChipOutputsFromVariable(valueText) : head->SetChipOutputsToNumber(n);
        b.status = answer == 0 ? kFlowVariableWithoutValue : kFlowOk;
    }

    void InitPropertyPage(PropertyPageHost* page) override {
        FillPins(page, kWriteOutputPinCombo, LoadStringResource(kIdsAll), LoadStringResource(kIdsAll));
    }

    void DoPropertyExchange(PropertyExchange& dx) override {
        ExchangeValue(*block, dx, valueText, false);
        if (dx.IsSaving()) block->UpdateProgram();
    }

    int OnUpdatePropertyControl(CmdUI& ui) override {
        return DisableForeign(*block, ui, {kWriteOutputAddressBox, kWriteOutputSequenceCheck, kWriteOutputOffsetLabel});
    }

    std::string GetBasicLines(int& error, CFlowStart* head) override {
        error = 0;
        std::string line = LoadStringResource(kIdsLetPins);
        const int n = ParseDigits(valueText);
        if (n < 0) {
            line += ProgramVariableName(valueText);
            // The variable's value is unknown when the line is generated, so the shift to the
            // first output is written as a multiplication. A direction line ending in 11110000 has
            // four zeros at its end and gives " * 16".
            const int j = TrailingDirectionZeros(head);
            if (j > 0) line += " * " + std::to_string(1 << j);
            return line + "\n";
        }
        int64_t scaled = n;
        const std::string chipClass = head ? head->GetChipClass() : std::string();
        if (chipClass == LoadStringResource(kIdsStamp1) || chipClass == LoadStringResource(kIdsPicaxe08)) {
            // A fixed number can be shifted right here. With 4 outputs, 5 is moved up by 4 places
            // to 80 and written as %01010000. The clamp keeps the shift between 0 and 8, and the
            // 64-bit type leaves room for any int.
            const int outputs = std::clamp(head->GetOutputCount(), 0, 8);
            scaled <<= 8 - outputs;
        }
        line += "%";
        // Exactly eight digits are written, highest bit first. Bits above the eighth are dropped,
        // so an unshifted 300 appears as the pattern of 44.
        for (int k = 7; k >= 0; --k) line += ((scaled >> k) & 1) ? '1' : '0';
        return line + "\n";
    }

    std::string GetCaptionText() override { return LoadStringResource(kIdsPins) + " = " + valueText; }

private:
    // The zero digits the chip's direction line ends in (at most 8).
    static int TrailingDirectionZeros(CFlowStart* head) {
        FlowChipAccess* chip = ChipOf(head);
        const std::string line = chip ? chip->GetInitLine() : std::string();
        // The count starts at the last binary digit, so a line break or other text after it does
        // not matter. A line without such digits gives 0, and then no factor is written.
        const size_t last = line.find_last_of("01");
        if (last == std::string::npos) return 0;
        int j = 0;
        for (size_t i = last + 1; i-- > 0 && j < 8 && line[i] == '0';) ++j;
        return j;
    }
};

class CFlowWriteOutput::CFlowWriteOutput_memImpl : public WriteImpl {
public:
    using WriteImpl::WriteImpl;

    void Execute() override {
        CFlowWriteOutput& b = *block;
        CFlowStart* head = nullptr;
        FlowChipAccess* chip = BeginOnChip(b, head);
        if (!chip) return;
        const int at = address.Resolve(head);
        if (!sequenceMode) {
            // A memory cell holds one byte, so only the low eight bits of the variable are stored:
            // 300 is written as 44.
            chip->WriteMemory(at, static_cast<unsigned char>(head->FindVariableValue(valueText) & 0xFF));
            return;
        }
        // A negative size is raised to 0 before the conversion, which would otherwise turn it into
        // a huge limit for the decoder.
        const size_t size = static_cast<size_t>(std::max(chip->GetMemorySize(), 0));
        // An opening parenthesis marks a list of numbers, which is decoded into bytes. Any other
        // text is written to memory character by character as it stands.
        const std::string data =
            !valueText.empty() && valueText.front() == '(' ? DecodeNumberSequence(valueText, size) : valueText;
        chip->WriteMemoryString(at, data);
    }

    void InitPropertyPage(PropertyPageHost* page) override {
        address.edit = address.Text();
        if (page) {
            page->SetControlText(kWriteOutputAddressBox, address.edit);
            page->ClearList(kWriteOutputPinCombo);
        }
    }

    void DoPropertyExchange(PropertyExchange& dx) override {
        address.Exchange(dx, kWriteOutputAddressBox, *block, true);
        bool sequence = sequenceMode != 0;
        dx.ExchangeCheck(kWriteOutputSequenceCheck, sequence);
        if (dx.IsSaving()) {
            // The mode is settled before the value is exchanged below, so that the label shown
            // next to the box matches the mode just saved.
            if (dx.HasControl(kWriteOutputSequenceCheck)) sequenceMode = sequence ? 1 : 0;
            block->UpdateProgram();
        }
        ExchangeValue(*block, dx, valueText, sequenceMode != 0);
    }

    int OnUpdatePropertyControl(CmdUI& ui) override {
        return DisableForeign(*block, ui, {kWriteOutputPinCombo, kWriteOutputPinLabel});
    }

    std::string GetBasicLines(int& error, CFlowStart*) override {
        error = 0;
        const std::string at = address.Text();
        if (!sequenceMode)
            return LoadStringResource(kIdsWriteMemory) + " " + at + "," + ProgramVariableName(valueText) + "\n";
        const bool piclab = block->circuit && block->circuit->programmer == LoadStringResource(kIdsPiclab);
        std::string line = LoadStringResource(kIdsEeprom) + " " + at + ",";
        // The programmer decides about the parentheses. Text AB becomes "AB" for the one named by
        // kIdsPiclab and ("AB") for others; the list (65,66) becomes 65,66 for the first and stays
        // unchanged for the rest.
        if (valueText.empty() || valueText.front() != '(') {
            const std::string quoted = "\"" + valueText + "\"";
            line += piclab ? quoted : "(" + quoted + ")";
        } else if (piclab) {
            std::string_view bare = valueText;
            while (!bare.empty() && bare.front() == '(') bare.remove_prefix(1);
            while (!bare.empty() && bare.back() == ')') bare.remove_suffix(1);
            line += bare;
        } else {
            line += valueText;
        }
        return line + "\n";
    }

    void Serialize(CArchive& ar) override {
        WriteImpl::Serialize(ar);
        if (ar.IsStoring()) {
            ar << address.Text() << sequenceMode;
            return;
        }
        std::string stored;
        ar >> stored >> sequenceMode;
        address.SetFromText(stored);
    }

    std::string GetCaptionText() override { return LoadStringResource(kIdsMemory) + " = " + valueText; }
    int GetFeatureFlags() override { return kFeatureMemory; }
    // Lets the block's Execute skip the variable check, since a sequence such as AB might
    // otherwise be taken for the name of a variable without a value.
    bool IsSequence() const override { return sequenceMode != 0; }

    FlowAddress address;
    int32_t sequenceMode = 0;
};

class CFlowWriteOutput::CFlowWriteOutput_pulseImpl : public WriteImpl {
public:
    explicit CFlowWriteOutput_pulseImpl(CFlowWriteOutput& owner) : WriteImpl(owner) {
        const std::vector<std::string> names = SplitLines(owner.GetOutputNames());
        if (!names.empty()) portName = names.front();
    }

    // Switches the output on (1) or off (0).
    void Switch(int action) {
        CFlowWriteOutput& b = *block;
        b.status = kFlowOk;
        CFlowStart* head = b.Head();
        // A missing head is given the same answer, -1, as the head uses for a missing chip, so one
        // test covers both. The answer 0 means that the port cannot be switched because it is
        // analog.
        const int answer = head ? head->SetChipOutput(portName, action) : -1;
        if (answer == -1) b.status = kFlowNoMicrocontroller;
        else if (answer == 0) b.status = kFlowPortIsAnalog;
    }
    // The output goes on when the block runs and off when it finishes, so the pulse lasts as long
    // as the block is active. The length itself is not handled here.
    void Execute() override { Switch(1); }
    void OnFinish() override { Switch(0); }

    void InitPropertyPage(PropertyPageHost* page) override {
        FillPins(page, kWriteOutputPinCombo, block->GetOutputNames(), portName);
    }

    void DoPropertyExchange(PropertyExchange& dx) override {
        ExchangeValue(*block, dx, valueText, false);
        if (dx.IsSaving()) {
            dx.ExchangeText(kWriteOutputPinCombo, portName);
            block->UpdateProgram();
        }
    }

    int OnUpdatePropertyControl(CmdUI& ui) override {
        return DisableForeign(*block, ui, {kWriteOutputAddressBox, kWriteOutputSequenceCheck, kWriteOutputOffsetLabel});
    }

    std::string GetBasicDeclarations(int& kind, CFlowStart* head) override {
        const int language = DesignProgramLanguage(block->circuit);
        kind = 3;
        if (language != 0 && IsStemWithDigit(portName, kIdsOutputStem)) {
            kind = 0;
            return {};
        }
        int pin = head ? head->GetPinNumber(portName) : 50;
        const bool stamp1 = head && head->GetChipClass() == LoadStringResource(kIdsStamp1);
        // The declared number counts from the first output: pin 10 with an offset of 8 is declared
        // as 2. The chip class named by kIdsStamp1 keeps the full pin number when the language is
        // 0.
        if (head && !(stamp1 && language == 0)) pin -= head->GetOutputPinOffset();
        return portName + " = " + std::to_string(pin);
    }

    std::string GetBasicLines(int& error, CFlowStart* head) override {
        error = 0;
        const int pin = head ? head->GetPinNumber(portName) : 50;
        return LoadStringResource(kIdsPulsout) + " " + LoadStringResource(kIdsOutputStem) + std::to_string(pin) + "," +
               ProgramVariableName(valueText) + "\n";
    }

    void Serialize(CArchive& ar) override {
        // The field order after the value text is fixed by stored files. pulseUnits has to stay in
        // it even though nothing here computes with it.
        WriteImpl::Serialize(ar);
        if (ar.IsStoring()) ar << portName << pulseUnits;
        else ar >> portName >> pulseUnits;
    }

    std::string GetCaptionText() override { return LoadStringResource(kIdsPulseLength) + " = " + valueText; }
    int GetFeatureFlags() override { return kFeaturePulseOut; }

    std::string portName;
    // Stored and loaded only; a new block holds 0.
    int32_t pulseUnits = 0;
};

// --- CFlowWriteOutput ---

CFlowWriteOutput::CFlowWriteOutput() : CFlowPortBlock(3, kIdsWrite) {
    SetVisual(FlowPictures(kFlowWriteOutputSet));
    propertyPageId = kFlowWriteOutputPage;
    text = caption = LoadStringResource(kIdsWrite);
    // As in the read block, a strategy must be selected here before UpdateCaption can ask it for
    // its text.
    SelectStrategy(kWriteDigital);
    UpdateCaption();
}

std::unique_ptr<FlowPortStrategy> CFlowWriteOutput::MakeStrategy(int type) {
    switch (type) {
        case kWriteDigital: return std::make_unique<CFlowWriteOutput_digImpl>(*this);
        case kWriteMemory: return std::make_unique<CFlowWriteOutput_memImpl>(*this);
        default: return std::make_unique<CFlowWriteOutput_pulseImpl>(*this);
    }
}

void CFlowWriteOutput::Execute() {
    status = kFlowOk;
    AdoptServedStart();
    // For a variable name, the lookup result -1 means that it has no value, and the block stops
    // before the strategy can write anything to the chip.
    CFlowStart* head = Head();
    const std::string& value = Strategy()->valueText;
    // A sequence is data, not a variable's name; without a head the
    // strategy reports what is missing.
    if (head && !Strategy()->IsSequence() && IsNameText(value) && head->FindVariableValue(value) == -1) {
        status = kFlowVariableWithoutValue;
        return;
    }
    impl_->Execute();
}

void CFlowWriteOutput::DoPropertyExchange(PropertyExchange& dx) {
    if (ExchangeType(dx, {kWriteOutputDigitalRadio, kWriteOutputMemoryRadio, kWriteOutputPulseRadio})) return;
    impl_->DoPropertyExchange(dx);
    if (dx.IsSaving()) UpdateCaption();
    // The common exchange is done here for all write strategies. The read block has no such call,
    // because its strategies make it in ExchangeVariable.
    CComponent::DoPropertyExchange(dx);
}
