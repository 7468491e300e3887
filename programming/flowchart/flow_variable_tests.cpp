/*
 * Decides which of two exits a flowchart takes, judging by a variable held in the flowchart head's
 * table. When the chart runs, Evaluate reads the variable from the head, works out a yes or no and
 * hands it to ChooseExit. When the page is edited, DoPropertyExchange moves accepted text into the
 * fields and then calls UpdateCaption and UpdateProgram, in that order. GetBasicLines writes the
 * same test as BASIC text from the same fields, so a change in what a test means has to be made
 * both there and in Evaluate.
 */
#include "programming/flowchart/flow_variable_tests.h"

#include "core/context.h"
#include "platform/property_page.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "platform/numbers/number_exchange.h"

// The last argument is the schema number. The Serialize methods below write no version of their
// own, so a field added, dropped or moved there changes the stored layout with nothing but this
// number to tell the forms apart.
IMPLEMENT_SERIAL(CFlowCheckVar, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowTestBit, CFlowObject, 2)

namespace {

constexpr int kIdsOnOff = 724;
constexpr int kIdsOn = 725;
constexpr int kIdsQuestion = 730;
constexpr int kIdsOperators = 735;
constexpr int kIdsThen = 777;
constexpr int kIdsIf = 778;
constexpr int kIdsLet = 810;
constexpr int kIdsHasBit = 924;
constexpr int kIdsBits = 925;
constexpr int kIdsBit = 926;
// 0 to 7, prefix fixed at none.
constexpr uint16_t kBitRangeKind = 29;
// Carries the same value as the enumerator in flow_variables.h; a change to one has to be made to
// the other.
constexpr int kBasicVariableWithoutValue = 1025;
constexpr const char* kBitTestIndent = "\n             ";

bool HoldsBlank(const std::string& s) { return s.find(' ') != std::string::npos; }

// The head whose symbols a program line checks against.
CFlowStart* SymbolsOf(CFlowObject& block, CFlowStart* compiled) {
    // A head passed in wins; a null one falls back to the block's own head. That can be null as
    // well, so callers test the result before asking it for symbols.
    return compiled ? compiled : block.AdoptServedStart();
}

}  // namespace

// --- CFlowCheckVar ---

CFlowCheckVar::CFlowCheckVar() {
    SetVisual(FlowPictures(kFlowCheckVarSet));
    SetImageVariants(15);
    propertyPageId = kFlowCheckVarPage;
    name = "x";
    auxText = LoadStringResource(kIdsOperators);
    // Spells out the member defaults (name x, operator " = ", right side 0), so a changed default
    // has to be changed here too.
    text = caption = "x = 0 " + LoadStringResource(kIdsQuestion);
}

// The variables involved must be in the head's table before a value is read; otherwise the status
// is returned and ChooseExit is not called. The casts make the comparison unsigned: a variable
// holding -1 counts as 4294967295 and is therefore greater than 5.
int CFlowCheckVar::Evaluate() {
    CFlowStart* head = AdoptServedStart();
    if (!head || !head->HasVariable(name)) return kFlowVariableWithoutValue;
    if (compareWithVariable && !head->HasVariable(compareText)) return kFlowVariableWithoutValue;
    const auto left = static_cast<uint32_t>(head->FindVariableValue(name));
    const auto right = static_cast<uint32_t>(compareWithVariable ? head->FindVariableValue(compareText)
                                                                 : SaturateToInt(value.GetValue()));
    ChooseExit(CompareByIndex(left, operatorIndex, right));
    return kFlowOk;
}

// Not a plain getter: in the number case it writes the whole part back into value, so 3.7 is shown
// as "3" and stays 3 afterwards. UpdateCaption relies on this to keep the number and its shown
// text equal.
std::string CFlowCheckVar::RightSide() {
    if (compareWithVariable) return compareText;
    const auto whole = static_cast<uint32_t>(SaturateToInt64(value.GetValue()));
    value.SetMantissa(static_cast<double>(whole), 4);
    return std::to_string(whole);
}

void CFlowCheckVar::UpdateCaption() {
    const std::string right = RightSide();
    const std::string question = " " + LoadStringResource(kIdsQuestion);
    caption = name + operatorText + right + question;
    std::string n = name, r = right;
    // The caption stays whole; text is built from the copies n and r, which may be shortened. The
    // second callback drops one character per call: a variable on the right gives way first, down
    // to 3 characters ("limit", "limi", "lim"), then the name. A number on the right is never cut,
    // since a shortened number would read as a different one. Only copies that lost characters get
    // dots.
    text = FitCaptionCopies(
        *this, [&] { return n + operatorText + r + question; },
        [&] {
            if (compareWithVariable && r.size() > 3) return DropLastCharacter(r);
            return DropLastCharacter(n);
        },
        [&] {
            if (n.size() < name.size()) CutWithDots(n, 2);
            if (r.size() < right.size()) CutWithDots(r, 2);
        });
    ShowBlockCaption(*this);
}

void CFlowCheckVar::ParseOldCaption(int selector) {
    if (selector == 1) {
        if (name.empty()) name = " ";
        else if (HoldsBlank(name)) name = "x";
    } else if (selector == 2) {
        const int index = ComparisonOperatorIndex(operatorText);
        // A text that matches no operator leaves the previous index in force.
        if (index >= 0) operatorIndex = index;
    } else if (selector == 3 && !compareWithVariable) {
        compareText = value.FormatMantissa();
    }
}

int CFlowCheckVar::GetEditDecimals(int controlId) {
    return controlId == kCheckVarValueBox ? 0 : CFlowTwoExit::GetEditDecimals(controlId);
}

std::string CFlowCheckVar::GetBasicLines(int& error, CFlowStart* compiled) {
    error = 0;
    const std::string line = LoadStringResource(kIdsIf);
    CFlowStart* symbols = SymbolsOf(*this, compiled);
    auto declared = [symbols](const std::string& s) { return symbols && symbols->IsSymbolDeclared(s); };
    // An undeclared variable on either side gives the error code and just the opening of the line,
    // without a condition.
    if (!declared(name) || (compareWithVariable && !declared(compareText))) {
        error = kBasicVariableWithoutValue;
        return line;
    }
    // operatorText brings its own blanks, as in " = ", so nothing is put between the parts.
    const std::string right =
        compareWithVariable ? compareText : std::to_string(SaturateToInt(value.GetValue()));
    return line + name + operatorText + right + LoadStringResource(kIdsThen);
}

void CFlowCheckVar::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The page's copies are what is stored.
        name = editName;
        compareText = editCompareText;
    }
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << operatorIndex << exitTaken << operatorText << compareText << compareWithVariable;
        return;
    }
    // Reads in exactly the order written above. The edit copies are then refreshed, because
    // storing writes them over name and compareText; without that, a block loaded and stored again
    // would fall back to the default "x" and "0".
    ar >> operatorIndex >> exitTaken >> operatorText >> compareText >> compareWithVariable;
    editName = name;
    editCompareText = compareText;
}

void CFlowCheckVar::InitPropertyPage(PropertyPageHost* page) {
    FillCombo(page, kCheckVarOperatorCombo, LoadStringResource(kIdsOperators), operatorText);
    editCompareText = compareText;
    editName = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowCheckVar::DoPropertyExchange(PropertyExchange& dx) {
    // The custom range is set on the class, not on this number, so it is set again on each
    // exchange before the box text is checked. With a VariableRange of 256 the box takes 0 to 255.
    CNumber::SetCustomRange({0.0, static_cast<double>(VariableRange() - 1), 4, 4});
    value.SetRangeKind(CNumber::kCustomRangeKind);
    const std::string oldName = editName, oldOperator = operatorText, oldCompare = editCompareText;
    std::string chosenOperator = operatorText;
    dx.ExchangeText(kCheckVarOperatorCombo, chosenOperator);
    dx.ExchangeText(kCheckVarNameBox, editName);
    std::string named = compareText;
    const int taken =
        DDX_NameOrNumber(dx, kCheckVarValueBox, editCompareText, value, named, IsValidNumber, IsValidFlowName);
    if (!dx.IsSaving()) {
        CComponent::DoPropertyExchange(dx);
        return;
    }
    // The operator is taken before the selector is chosen, because the test against oldOperator
    // below looks at operatorText.
    if (dx.HasControl(kCheckVarOperatorCombo)) operatorText = chosenOperator;
    int selector = 0;
    if (editName != oldName && IsValidFlowName(editName)) {
        name = editName;
        selector = 1;
    } else if (operatorText != oldOperator) {
        selector = 2;
    }
    // The kind of text typed decides the kind of operand: a number clears compareWithVariable, a
    // valid name sets it. Text that is neither changes no operand, but still sets the selector so
    // that the box copy is rebuilt below.
    if (editCompareText != oldCompare) {
        if (taken == kNameOrNumberNumber) {
            compareWithVariable = 0;
        } else if (taken == kNameOrNumberName) {
            compareWithVariable = 1;
            compareText = named;
        }
        selector = 3;
    }
    if (selector) {
        ParseOldCaption(selector);
        // A new operator always takes its index.
        ParseOldCaption(2);
        // Puts the operand in force back into the box copy, replacing refused text. Serialize
        // stores this copy, so it has to agree with the operand here.
        editCompareText = compareWithVariable ? compareText : value.FormatMantissa();
        if (!compareWithVariable) compareText = editCompareText;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

// --- CFlowTestBit ---

CFlowTestBit::CFlowTestBit() {
    SetVisual(FlowPictures(kFlowTestBitSet));
    SetImageVariants(15);
    propertyPageId = kFlowTestBitPage;
    name = "x";
    stateText = LoadStringResource(kIdsOn);
    // The range kind limits the number to the bits of one byte, which is also the width of the
    // mask GetBasicLines writes.
    bitNumber.Set(0.0, 4, "", kBitRangeKind);
    bitNumber.SetDisplayFactor(1.0);
    text = "x : " + LoadStringResource(kIdsBit) + "0 " + stateText + LoadStringResource(kIdsQuestion);
    caption = "x" + LoadStringResource(kIdsHasBit) + " 0 " + stateText + " " + LoadStringResource(kIdsQuestion);
}

int CFlowTestBit::Evaluate() {
    CFlowStart* head = AdoptServedStart();
    if (!head || !head->HasVariable(name)) return kFlowVariableWithoutValue;
    const auto v = static_cast<uint32_t>(head->FindVariableValue(name));
    const int n = SaturateToInt(bitNumber.GetValue());
    // The range test keeps the shift defined, as shifting a 32-bit value by 32 or more is not. Bit
    // 3 gives the mask 8; a variable holding 10 has that bit set, since 10 & 8 is 8.
    const uint32_t mask = n >= 0 && n < 32 ? (uint32_t{1} << n) : 0;
    const bool set = (v & mask) == mask;
    // The yes exit is taken when the bit is in the wanted state: a set bit with onState 1, or a
    // clear bit with onState 0.
    ChooseExit(set == (onState == 1));
    return kFlowOk;
}

void CFlowTestBit::UpdateCaption() {
    const std::string bit = bitNumber.FormatMantissa();
    const std::string question = LoadStringResource(kIdsQuestion);
    caption = name + LoadStringResource(kIdsHasBit) + bit + " " + stateText + " " + question;
    const std::string rest = " : " + LoadStringResource(kIdsBit) + bit + " " + stateText + question;
    std::string n = name;
    // Only the name is shortened; the bit number and state stay readable however narrow the block
    // is.
    text = FitCaptionCopies(
        *this, [&] { return n + rest; }, [&] { return DropLastCharacter(n); }, [&] { CutWithDots(n, 2); });
    ShowBlockCaption(*this);
}

std::string CFlowTestBit::GetBasicLines(int& error, CFlowStart* compiled) {
    error = 0;
    CFlowStart* symbols = SymbolsOf(*this, compiled);
    if (!symbols || !symbols->IsSymbolDeclared(name)) {
        error = kBasicVariableWithoutValue;
        return {};
    }
    const int n = SaturateToInt(bitNumber.GetValue());
    std::string mask = "%";
    // Writes the mask from bit 7 down to bit 0, so bit 3 gives %00001000.
    for (int k = 7; k >= 0; --k) mask += k == n ? '1' : '0';
    const std::string bit = LoadStringResource(kIdsBit);
    // Two statements: the masked value goes into a helper variable, which the IF then compares
    // with 0. A set bit leaves the mask's own value, 8 for bit 3, hence "> 0" and not "= 1".
    return LoadStringResource(kIdsLet) + bit + " = " + name + " & " + mask + kBitTestIndent +
           LoadStringResource(kIdsIf) + bit + (onState == 1 ? " > " : " = ") + "0" + LoadStringResource(kIdsThen);
}

// Declares the helper that GetBasicLines assigns to. The tested variable is not declared here;
// some other block has to do that, or GetBasicLines reports an error.
std::string CFlowTestBit::GetBasicDeclarations(int& kind, CFlowStart*) {
    kind = 1;
    return LoadStringResource(kIdsBit);
}

void CFlowTestBit::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        // stateText is only for showing; Evaluate and GetBasicLines go by onState, so both are
        // stored and must be changed together.
        ar << exitTaken << stateText << onState;
        bitNumber.Serialize(ar);
        return;
    }
    ar >> exitTaken >> stateText >> onState;
    bitNumber.Serialize(ar);
    editName = name;
}

void CFlowTestBit::InitPropertyPage(PropertyPageHost* page) {
    FillCombo(page, kTestBitBitCombo, LoadStringResource(kIdsBits), bitNumber.FormatMantissa());
    FillCombo(page, kTestBitStateCombo, LoadStringResource(kIdsOnOff), stateText);
    editName = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowTestBit::DoPropertyExchange(PropertyExchange& dx) {
    const std::string oldName = editName;
    std::string chosenBit = bitNumber.FormatMantissa(), chosenState = stateText;
    dx.ExchangeText(kTestBitNameBox, editName);
    dx.ExchangeText(kTestBitBitCombo, chosenBit);
    dx.ExchangeText(kTestBitStateCombo, chosenState);
    if (dx.IsSaving()) {
        bool changed = true;
        // Only the first change of the chain is applied.
        if (editName != oldName && IsValidFlowName(editName)) {
            name = editName;
        } else if (dx.HasControl(kTestBitStateCombo) && chosenState != stateText) {
            stateText = chosenState;
            // The state is recognised by comparing with the string table, so the combo's entry for
            // "on" must match that resource exactly.
            onState = stateText == LoadStringResource(kIdsOn) ? 1 : 0;
        } else {
            // Reached when neither name nor state changed. A bit text that is not accepted leaves
            // changed false, and the caption and program are not rebuilt.
            bitNumber.SetRangeKind(kBitRangeKind);
            changed = dx.HasControl(kTestBitBitCombo) && bitNumber.SetFromText(chosenBit, nullptr) == kNumberSet;
        }
        if (changed) {
            UpdateCaption();
            UpdateProgram();
        }
    }
    CComponent::DoPropertyExchange(dx);
}
