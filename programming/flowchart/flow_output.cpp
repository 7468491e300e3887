/*
 * Drives the chip's outputs from a flowchart block, both when the block runs and as generated
 * program lines. The block forwards execution, captions, program text and page handling to one
 * strategy object, which works directly on the block's fields and holds nothing but a pointer to
 * it. `action` decides what is done. A page edit reaches it through `name`, and the caption is
 * then rebuilt from it, so the action must be parsed before the caption is built. A new block
 * starts with the current form, and loading may swap in the legacy one.
 */
#include "programming/flowchart/flow_output.h"

#include <cmath>
#include <cstdlib>

#include "core/circuit.h"
#include "core/context.h"
#include "platform/property_page.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "platform/numbers/number_exchange.h"

IMPLEMENT_SERIAL(CFlowOutput, CFlowObject, 2)

namespace {

// Some of these string-table entries are compared as well as shown: the switch texts against
// `name`, the class names against the head's chip class. Changing such an entry changes behaviour,
// not just wording.
constexpr int kIdsOutput = 731;
constexpr int kIdsActions = 747;
constexpr int kIdsSwitchOn = 748;
constexpr int kIdsSwitchOff = 749;
constexpr int kIdsLegacyNames[4] = {767, 768, 769, 770};
constexpr int kIdsBasicOn = 788;
constexpr int kIdsBasicOff = 789;
constexpr int kIdsHigh = 814;
constexpr int kIdsLow = 815;
constexpr int kIdsOutputsIs = 841;
constexpr int kIdsLetPins = 842;
constexpr int kIdsGenericClass = 872;
constexpr int kIdsStampClass = 912;
constexpr int kIdsOutputStem = 994;
constexpr int kIdsLegacyAllOutputs = 1026;
constexpr int kIdsToggle = 1034;
constexpr int kIdsBasicToggle = 1035;
constexpr int kIdsStamp1Class = 1044;
constexpr int kIdsPicaxe08Class = 1046;

// Stands for "no pin number". It is used when there is no head, and SwitchLine turns it into error
// 709.
constexpr int kNoPort = 50;

using Impl = CFlowOutput::CFlowOutput_impl;

// The statement of a switch action in the program language.
std::string SwitchStatement(int action, int language, const std::string& pin) {
    // Toggle has one string for every language; on and off have one for language 0 and another for
    // the rest. The legacy form handles its third action before coming here, so that action never
    // ends up as a toggle.
    int id = kIdsBasicToggle;
    if (action == kOutputOff) id = language == 0 ? kIdsLow : kIdsBasicOff;
    else if (action == kOutputOn) id = language == 0 ? kIdsHigh : kIdsBasicOn;
    return LoadStringResource(id) + pin + "\n";
}

// The line of a switch action: error 709 when the head cannot number the
// pin (the number goes to the legacy index).
std::string SwitchLine(CFlowOutput& block, int& error, CFlowStart* head) {
    error = 0;
    // `legacyIndex` is overwritten on each call, and Serialize stores whatever was put there last.
    // The statement is returned even when the error is set, so callers have to look at `error`.
    block.legacyIndex = head ? head->GetPinNumber(block.pinName) : kNoPort;
    if (block.legacyIndex == kNoPort) error = kBasicOutputNotFound;
    return SwitchStatement(block.action, DesignProgramLanguage(block.circuit), block.pinName);
}

// Switches the named output: 256 without a head or when the chip has no
// such output.
int SwitchOutput(CFlowOutput& block) {
    CFlowStart* head = block.AdoptServedStart();
    if (!head) return kFlowOutputNotFound;
    return head->SetChipOutput(block.pinName, block.action) == 0 ? kFlowOutputNotFound : kFlowOk;
}

// True when `pin` is the stem "Output" followed by one of 0 .. count - 1.
bool IsBuiltInOutput(const std::string& pin, int count) {
    const std::string stem = LoadStringResource(kIdsOutputStem);
    // The whole text must match: with a count of 8, the suffix "7" is accepted, while "8" and "07"
    // are not. A count of zero accepts nothing.
    for (int k = 0; k < count; ++k)
        if (pin == stem + std::to_string(k)) return true;
    return false;
}

// 2^(8 - outputs), as the legacy form scales patterns for the STAMP family.
double PatternScale(int outputs) { return std::ldexp(1.0, 8 - std::clamp(outputs, -64, 64)); }

// Offers the same switch texts that ParseOldCaption compares with, so a chosen entry maps back to
// its action. The legacy page leaves toggle out because its third action means all outputs.
void FillPinAndAction(CFlowOutput& block, PropertyPageHost* page, bool withToggle) {
    std::string actions = LoadStringResource(kIdsSwitchOn) + "\n" + LoadStringResource(kIdsSwitchOff);
    if (withToggle) actions += "\n" + LoadStringResource(kIdsToggle);
    FillCombo(page, kOutputActionCombo, actions, block.name, true);
    block.outputNames = block.GetOutputNames();
    FillCombo(page, kOutputPinCombo, block.outputNames, block.pinName);
    // The page edits this copy; resetting it here drops a value typed earlier but never taken over
    // into `valueText`.
    block.valueEdit = block.valueText;
}

}  // namespace

// --- The current form ---

class CFlowOutput::CFlowOutput_newImpl : public CFlowOutput_impl {
public:
    using CFlowOutput_impl::CFlowOutput_impl;

    void InitPropertyPage(PropertyPageHost* page) override { FillPinAndAction(*block, page, true); }

    void DoPropertyExchange(PropertyExchange& dx) override {
        CFlowOutput& b = *block;
        // The exchange runs on copies because the same code also fills the page; in that direction
        // it returns at the saving check with the block unchanged.
        std::string chosenAction = b.name, chosenPin = b.pinName;
        dx.ExchangeText(kOutputActionCombo, chosenAction);
        dx.ExchangeText(kOutputPinCombo, chosenPin);
        if (!dx.IsSaving()) return;
        const std::string previous = b.name;
        b.name = b.switchText = chosenAction;
        // Must come before UpdateCaption, which overwrites `name` with the text belonging to
        // `action`. Any text other than the two switch texts selects toggle.
        if (b.name != previous) b.ParseOldCaption(1);
        b.pinName = chosenPin;
        b.valueIsText = 1;
        b.UpdateCaption();
        b.ParseOldCaption(2);
        b.UpdateProgram();
    }

    // The qualified call is needed: a plain virtual call would land in CFlowOutput's override,
    // which forwards here again without end.
    int OnUpdatePropertyControl(CmdUI& ui) override { return block->CFlowObject::OnUpdatePropertyControl(ui); }

    void BuildCaption() override {
        CFlowOutput& b = *block;
        b.name = LoadStringResource(b.action == kOutputOff ? kIdsSwitchOff
                                    : b.action == kOutputOn ? kIdsSwitchOn
                                                            : kIdsToggle);
        b.text = b.name + b.pinName;
    }

    std::string GetBasicDeclarations(int& kind, CFlowStart* head) override {
        CFlowOutput& b = *block;
        b.legacyIndex = head ? head->GetPinNumber(b.pinName) : kNoPort;
        kind = 3;
        // Outside language 0, a built-in output within the head's count gets no declaration: with
        // 8 outputs, those numbered 0 to 7 are left out and any other name is declared.
        if (DesignProgramLanguage(b.circuit) != 0 && head && IsBuiltInOutput(b.pinName, head->GetOutputCount())) {
            kind = 0;
            return {};
        }
        return b.pinName + " = " + std::to_string(b.legacyIndex);
    }

    std::string GetBasicLines(int& error, CFlowStart* head) override { return SwitchLine(*block, error, head); }

    int Execute() override { return SwitchOutput(*block); }
};

// --- The legacy form ---

class CFlowOutput::CFlowOutput_origImpl : public CFlowOutput_impl {
public:
    using CFlowOutput_impl::CFlowOutput_impl;

    void InitPropertyPage(PropertyPageHost* page) override {
        FillPinAndAction(*block, page, false);
        // Makes the page open on the all-outputs choice when the block already holds that action.
        if (block->action == kOutputThird) block->legacyMode = 1;
    }

    void DoPropertyExchange(PropertyExchange& dx) override {
        CFlowOutput& b = *block;
        bool single = b.legacyMode == 0, all = b.legacyMode == 1;
        dx.ExchangeCheck(kOutputSingleRadio, single);
        dx.ExchangeCheck(kOutputAllRadio, all);
        std::string chosenAction = b.name, chosenPin = b.pinName;
        dx.ExchangeText(kOutputActionCombo, chosenAction);
        dx.ExchangeText(kOutputPinCombo, chosenPin);
        // `named` is a throwaway target. The typed value reaches `valueEdit`, and `valueText`
        // takes it over only in all-outputs mode, so an edit made in single-output mode does not
        // change the stored value.
        std::string named = b.valueText;
        DDX_NameOrNumber(dx, kOutputValueBox, b.valueEdit, b.value, named, IsValidNumber, IsValidFlowName);
        if (!dx.IsSaving()) return;
        // A page without the radio button keeps the mode it had.
        if (dx.HasControl(kOutputAllRadio)) b.legacyMode = all ? 1 : 0;
        const std::string previous = b.name;
        if (b.legacyMode == 1) {
            // This text has to differ from both switch texts, since that is how ParseOldCaption
            // arrives at the third action. UpdateCaption replaces it afterwards.
            b.name = LoadStringResource(kIdsLegacyAllOutputs);
            b.valueText = b.valueEdit;
        } else {
            b.name = b.switchText = chosenAction;
        }
        if (b.name != previous) b.ParseOldCaption(1);
        if (b.legacyMode == 0) {
            b.pinName = chosenPin;
            b.valueIsText = 1;
            b.ParseOldCaption(2);
        }
        b.UpdateCaption();
        b.UpdateProgram();
    }

    int OnUpdatePropertyControl(CmdUI& ui) override {
        CFlowOutput& b = *block;
        const int id = ui.Id();
        const bool ours = id == kOutputValueBox || id == kOutputPinCombo || id == kOutputActionCombo;
        if (!ours || !b.MayChangeValues()) return b.CFlowObject::OnUpdatePropertyControl(ui);
        // The value box and the two combos exclude each other: mode 1 enables the box, mode 0 the
        // combos.
        ui.Enable(id == kOutputValueBox ? b.legacyMode == 1 : b.legacyMode == 0);
        return 1;
    }

    void BuildCaption() override {
        CFlowOutput& b = *block;
        if (b.action == kOutputThird) {
            b.name = LoadStringResource(kIdsOutputsIs);
            b.text = b.name + b.valueText;
            return;
        }
        b.name = LoadStringResource(b.action == kOutputOff ? kIdsSwitchOff : kIdsSwitchOn);
        b.text = b.name + b.pinName;
    }

    std::string GetBasicDeclarations(int& kind, CFlowStart* head) override {
        CFlowOutput& b = *block;
        const std::string chipClass = head ? head->GetChipClass() : std::string();
        const int language = DesignProgramLanguage(b.circuit);
        if (b.action == kOutputThird) {
            kind = chipClass == LoadStringResource(kIdsStampClass) ? 2 : 0;
            // Only the left side of the assignment is given here; no value follows it.
            return b.valueText + " = ";
        }
        kind = 3;
        b.legacyIndex = head ? head->GetPinNumber(b.pinName) : kNoPort;
        // The pin number is made relative to the head's output offset, except for exactly the
        // STAMP class in language 0, which keeps the number as the head gives it.
        if (!(chipClass == LoadStringResource(kIdsStampClass) && language == 0) && head)
            b.legacyIndex -= head->GetOutputPinOffset();
        if (language != 0 && IsBuiltInOutput(b.pinName, 8)) kind = 0;
        return b.pinName + " = " + std::to_string(b.legacyIndex);
    }

    std::string GetBasicLines(int& error, CFlowStart* head) override {
        CFlowOutput& b = *block;
        if (b.action != kOutputThird) return SwitchLine(b, error, head);
        error = 0;
        const std::string chipClass = head ? head->GetChipClass() : std::string();
        const int outputs = head ? head->GetOutputCount() : 8;
        std::string line = LoadStringResource(kIdsLetPins);
        // "x" counts as a name and is written as it stands. "0" does not, because a leading '0'
        // rules a name out, so it takes the number path below.
        if (IsNameText(b.valueText)) {
            line += b.valueText;
            // A variable's value is not known here, so the scaling goes into the program line
            // itself: with 6 outputs the factor is 2^(8 - 6), and "x" becomes "x * 4".
            if (chipClass == LoadStringResource(kIdsStamp1Class) || chipClass == LoadStringResource(kIdsPicaxe08Class))
                line += " * " + std::to_string(SaturateToInt(PatternScale(outputs)));
            return line + "\n";
        }
        const int bits = chipClass == LoadStringResource(kIdsGenericClass) ? 16 : 8;
        int number = SaturateToInt(std::atof(b.valueText.c_str()));
        // Matches every class name that begins with the STAMP text, not just that name. With 6
        // outputs, 5 becomes 5 * 4 = 20.
        if (chipClass.rfind(LoadStringResource(kIdsStampClass), 0) == 0)
            number = SaturateToInt(static_cast<double>(number) * PatternScale(outputs));
        line += "%";
        const auto pattern = static_cast<uint32_t>(number);
        // Writes the highest bit first and always the full width, so 20 in 8 bits gives %00010100.
        // Bits above the width are dropped.
        for (int k = bits - 1; k >= 0; --k) line += ((pattern >> k) & 1u) ? '1' : '0';
        return line + "\n";
    }

    int Execute() override {
        CFlowOutput& b = *block;
        if (b.action != kOutputThird) return SwitchOutput(b);
        CFlowStart* head = b.AdoptServedStart();
        // Without a head nothing can be written, as for the switch actions.
        if (!head) return kFlowOutputNotFound;
        int answer;
        if (IsNameText(b.valueText)) answer = head->SetChipOutputsFromVariable(b.valueText);
        else answer = head->SetChipOutputsToNumber(SaturateToInt(std::atof(b.valueText.c_str())));
        // Both ways of writing report a zero answer with the same status, for a plain number too.
        return answer == 0 ? kFlowVariableWithoutValue : kFlowOk;
    }
};

// --- CFlowOutput ---

CFlowOutput::CFlowOutput() : impl_(std::make_unique<CFlowOutput_newImpl>(*this)) {
    // `name` must agree with the default `action`, which is on. The strategy is created before
    // this body runs, which works because its constructor only keeps the pointer.
    SetVisual(FlowPictures(kFlowOutputSet));
    propertyPageId = kFlowOutputPage;
    name = switchText = LoadStringResource(kIdsSwitchOn);
    auxText = LoadStringResource(kIdsActions);
    pinName = LoadStringResource(kIdsOutput) + "0";
    for (int k = 0; k < 4; ++k) legacyNames[k] = LoadStringResource(kIdsLegacyNames[k]);
    text = caption = name + pinName;
}

CFlowOutput::~CFlowOutput() = default;

bool CFlowOutput::IsLegacyForm() const { return dynamic_cast<CFlowOutput_origImpl*>(impl_.get()) != nullptr; }

void CFlowOutput::UseLegacyForm() {
    if (IsLegacyForm()) return;
    // Destroys the previous strategy, so this must not be called from inside one of its methods.
    // The page id changes along with it because the two forms use different controls.
    impl_ = std::make_unique<CFlowOutput_origImpl>(*this);
    propertyPageId = kFlowOutputLegacyPage;
}

void CFlowOutput::ParseOldCaption(int selector) {
    if (selector == 1) {
        action = name == LoadStringResource(kIdsSwitchOn) ? kOutputOn
                 : name == LoadStringResource(kIdsSwitchOff) ? kOutputOff
                                                             : kOutputThird;
    } else if (selector == 2) {
        legacyIndex = 4;
        // Counting down lets the lowest index win when names repeat; 4 remains when none matches.
        for (int k = 3; k >= 0; --k)
            if (pinName == legacyNames[k]) legacyIndex = k;
    }
}

void CFlowOutput::Execute() { status = impl_->Execute(); }

std::string CFlowOutput::GetBasicLines(int& error, CFlowStart*) {
    // The head passed in is ignored in favour of the adopted one, so a block in a subroutine body
    // uses the flowchart its subroutine head serves.
    return impl_->GetBasicLines(error, AdoptServedStart());
}

std::string CFlowOutput::GetBasicDeclarations(int& kind, CFlowStart*) {
    return impl_->GetBasicDeclarations(kind, AdoptServedStart());
}

void CFlowOutput::UpdateCaption() {
    impl_->BuildCaption();
    // Taken before the fitting below, so `caption` keeps the full wording while `text` may be
    // shortened to the child's width.
    caption = text;
    if (CFlowMeterMessage* m = GetCaptionChild())
        text = FitWithEllipsis(text, [m](const std::string& s) { return m->IsTooWide(s); }, 2);
    ShowBlockCaption(*this);
}

void CFlowOutput::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << action << outputNames << pinName << legacyIndex;
        for (int k = 0; k < 3; ++k) ar << legacyNames[k];
        // The fourth name slot doubles as the form marker, which leaves the field layout the same
        // for both forms. The legacy block's own fourth name is not stored.
        ar << (IsLegacyForm() ? std::string(kLegacyOutputMarker) : legacyNames[3]);
        ar << valueIsText << valueText;
        return;
    }
    ar >> action >> outputNames >> pinName >> legacyIndex;
    for (std::string& s : legacyNames) ar >> s;
    ar >> valueIsText;
    const uint16_t v = Ctx().fileVersion;
    // Older files lack this field, and the block keeps its default "x".
    if (IsFileVersionAtLeast(v, kOutputValueSibling, kOutputValueThis)) ar >> valueText;
    valueEdit = valueText;
    const bool marked = legacyNames[3] == kLegacyOutputMarker;
    // Files from before the form change carry no marker, so there the third action means all
    // outputs and selects the legacy form. Their plain on and off blocks load in the current form.
    if ((!IsFileVersionAtLeast(v, kOutputFormSibling, kOutputFormThis) && action == kOutputThird) || marked)
        UseLegacyForm();
    // Puts a real name back in place of the marker, since ParseOldCaption compares the pin with
    // this slot.
    if (marked) legacyNames[3] = LoadStringResource(kIdsLegacyNames[3]);
}

void CFlowOutput::InitPropertyPage(PropertyPageHost* page) {
    // The strategy runs first, so the combos are filled and the mode is set before the base
    // initialises the page.
    impl_->InitPropertyPage(page);
    CFlowObject::InitPropertyPage(page);
}

void CFlowOutput::DoPropertyExchange(PropertyExchange& dx) {
    impl_->DoPropertyExchange(dx);
    CComponent::DoPropertyExchange(dx);
}

int CFlowOutput::OnUpdatePropertyControl(CmdUI& ui) { return impl_->OnUpdatePropertyControl(ui); }
