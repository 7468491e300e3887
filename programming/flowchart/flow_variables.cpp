/*
 * Gives flowchart variables their values: by assignment, by adding one, or by reading an analog
 * input. Execute works on the table of the flowchart head found through AdoptServedStart, and
 * leaves its outcome in status. Page edits pass from the boxes into the fields, then through
 * UpdateCaption, and last to UpdateProgram. That order matters most for the assignment, whose
 * BASIC line is its caption. The blocks share no state with each other except the head's
 * variables, so what one block stores the next one reads.
 */
#include "programming/flowchart/flow_variables.h"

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
#include "text/question_range.h"

IMPLEMENT_SERIAL(CFlowVariable, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowIncrement, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowXanal, CFlowObject, 2)

namespace {

constexpr int kIdsAddOneTo = 734;
constexpr int kIdsOperators = 745;
constexpr int kIdsLet = 810;
constexpr int kIdsAnalogInput = 920;
constexpr int kIdsReadAdc = 921;
constexpr int kIdsAnalogReadCaption = 922;
// The names the program generator keeps for itself.
constexpr int kIdsInternalNames[] = {790,  923,  851,  956,  996,  997,  998,  999,  1000, 1001, 1003,
                                     1002, 1005, 1004, 1006, 1007, 1008, 1009, 1010, 1011, 1012};

// The position in this table is the arithmeticIndex that ApplyArithmetic switches on, so the two
// orders must agree. The blanks are part of the operator text and are compared with it.
constexpr const char* kArithmetic[4] = {" + ", " - ", " * ", " / "};

// Stores the result of an assignment, or its out-of-range mark: -10 for a
// result not above 0, -2 above. Answers the status.
int StoreInRange(CFlowStart& head, const std::string& variable, int64_t result, int range) {
    // The limit itself still fits: with a range of 255, 255 is stored as it is, 400 stores -2 and
    // 3 - 5 stores -10. The mark replaces the variable's former value.
    if (result < 0 || result > range) {
        head.SetVariable(variable, result <= 0 ? -10 : -2);
        return kFlowVariableOutOfRange;
    }
    head.SetVariable(variable, static_cast<int>(result));
    return kFlowOk;
}

bool HoldsBlank(const std::string& s) { return s.find(' ') != std::string::npos; }

// The head whose symbols a program line checks against.
CFlowStart* SymbolsOf(CFlowObject& block, CFlowStart* compiled) {
    // The head passed in is preferred, and the block's own head is only looked up without one.
    // Either way the callers allow for null.
    return compiled ? compiled : block.AdoptServedStart();
}

}  // namespace

bool IsInternalProgramName(const std::string& name) {
    // The comparison is exact, upper and lower case included.
    for (int id : kIdsInternalNames)
        if (name == LoadStringResource(id)) return true;
    return false;
}

int64_t ApplyArithmetic(int32_t a, int operatorIndex, int32_t b, int range) {
    // Sums, differences and products wrap as 32-bit two's complement
    // numbers; computed unsigned so that the wrap is defined.
    const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    // The index is a position in kArithmetic; any other index answers the first operand unchanged.
    switch (operatorIndex) {
        case 0: return static_cast<int32_t>(ua + ub);
        case 1: return static_cast<int32_t>(ua - ub);
        case 2: return static_cast<int32_t>(ua * ub);
        case 3: {
            // One above the range makes StoreInRange report the result as out of range, so a
            // division by 0 needs no status of its own.
            if (b == 0) return static_cast<int64_t>(range) + 1;
            // Exact, halves away from zero.
            const int64_t n = a, d = b;
            // Worked in 64 bits because the lowest 32-bit number has no positive counterpart in 32
            // bits. Adding half the divisor before dividing does the rounding: 7 / 2 gives (14 +
            // 2) / 4 = 4, and 7 / 3 gives (14 + 3) / 6 = 2. The sign is put back afterwards, so -7
            // / 2 gives -4.
            const int64_t an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
            const int64_t q = (2 * an + ad) / (2 * ad);
            return (n < 0) != (d < 0) ? -q : q;
        }
        default: return a;
    }
}

// --- CFlowVariable ---

CFlowVariable::CFlowVariable() {
    SetVisual(FlowPictures(kFlowVariableSet));
    propertyPageId = kFlowVariablePage;
    name = "x";
    auxText = LoadStringResource(kIdsOperators);
    // Matches the member defaults: first operand 0 and no operator. The second operand stays out
    // of the caption until an operator is chosen.
    text = caption = "x = 0";
    secondValue.Set(0.0, 4, "", CNumber::kDefaultRangeKind);
    secondValue.SetDisplayFactor(1.0);
}

void CFlowVariable::CreateDefaultChildren() {
    CreateTerminals(kFlowWireKind);
    AddCaption();
    ShowCaption();
}

void CFlowVariable::ShowCaption() { ShowBlockCaption(*this); }

bool CFlowVariable::ReadOperand(CFlowStart& head, bool isVariable, const std::string& operand, const CNumber& number,
                                int32_t& out) const {
    if (!isVariable) {
        out = SaturateToInt(number.GetValue());
        return true;
    }
    out = head.FindVariableValue(operand);
    // -1 is the mark for a variable without a value, so it cannot also be passed on as an operand.
    return out != -1;
}

// Makes sure the target exists, reads the operands, applies the operator if there is one, and
// stores the result through StoreInRange. Without a head it does nothing and answers kFlowOk.
int CFlowVariable::Evaluate() {
    CFlowStart* head = AdoptServedStart();
    if (!head) return kFlowOk;
    if (!head->HasVariable(name)) {
        // A new variable may not appear in its own first assignment: x = x + 1 fails here while x
        // is unknown. The check has to come before AddVariable, which would put the name in the
        // table. Names are matched without regard to case.
        if (firstIsVariable && TextEqualsIgnoringCase(firstOperand, name)) return kFlowVariableWithoutValue;
        if (!noOperator && secondIsVariable && TextEqualsIgnoringCase(secondOperand, name))
            return kFlowVariableWithoutValue;
        // The target is added before the operands are read, so it stays in the table even when an
        // operand then turns out to have no value.
        if (head->AddVariable(name) != 0) return kFlowTooManyVariables;
    }
    int32_t a = 0;
    if (!ReadOperand(*head, firstIsVariable != 0, firstOperand, value, a)) return kFlowVariableWithoutValue;
    int64_t result = a;
    const int range = head->GetVariableRange();
    if (!noOperator) {
        int32_t b = 0;
        if (!ReadOperand(*head, secondIsVariable != 0, secondOperand, secondValue, b))
            return kFlowVariableWithoutValue;
        result = ApplyArithmetic(a, arithmeticIndex, b, range);
    }
    return StoreInRange(*head, name, result, range);
}

void CFlowVariable::Execute() {
    status = Evaluate();
    // An incomplete block is still evaluated; this status then replaces whatever Evaluate
    // answered.
    if (incomplete) status = kFlowBadExpression;
}

std::string CFlowVariable::WholeNumberText(CNumber& number) {
    // The number itself is changed to the shown whole part, so 2.9 becomes "2" and is 2 from then
    // on. UpdateCaption calls this for number operands, which keeps the caption and the value used
    // by Evaluate in step.
    const auto whole = static_cast<uint32_t>(SaturateToInt64(number.GetValue()));
    number.SetMantissa(static_cast<double>(whole), 4);
    return std::to_string(whole);
}

void CFlowVariable::UpdateCaption() {
    const std::string first = firstIsVariable ? firstOperand : WholeNumberText(value);
    const std::string second = secondIsVariable ? secondOperand : WholeNumberText(secondValue);
    auto build = [this](const std::string& n, const std::string& f, const std::string& s) {
        std::string out = n + " = " + f;
        if (!noOperator) out += operatorText + s;
        return out;
    };
    // The full caption is also the text of the program line, so shortening is done on copies and
    // ends up in text alone.
    caption = build(name, first, second);
    std::string n = name, f = first, s = second;
    text = FitCaptionCopies(
        *this, [&] { return build(n, f, s); },
        [&] {
            // Variable operands give way before the target: the second shrinks to one character,
            // then the first, and only then the name. Number operands are left whole, since a cut
            // number would read as another value.
            if (secondIsVariable && !noOperator && s.size() > 1) return DropLastCharacter(s);
            if (firstIsVariable && f.size() > 1) return DropLastCharacter(f);
            return DropLastCharacter(n);
        },
        [&] {
            if (n.size() < name.size()) CutWithDots(n, 2);
            if (f.size() < first.size()) CutWithDots(f, 2);
            if (s.size() < second.size()) CutWithDots(s, 2);
        });
    ShowCaption();
}

// Brings the fields that depend on one edited part back into line: 1 the target name, 2 the first
// operand, 3 the operator, 4 the second operand. Whatever the selector, the incomplete flag is
// worked out again at the end.
void CFlowVariable::ParseOldCaption(int selector) {
    switch (selector) {
        case 1:
            if (name.empty()) name = " ";
            else if (HoldsBlank(name)) name = "x";
            break;
        case 2:
            // A number operand keeps its text form in firstOperand. For a variable, an empty name
            // becomes a single blank, which the last statement counts as incomplete.
            if (!firstIsVariable) firstOperand = value.FormatWithUnit();
            else if (firstOperand.empty()) firstOperand = " ";
            else if (HoldsBlank(firstOperand)) firstOperand = "x";
            break;
        case 3:
            // A single blank is the entry for a plain assignment. Any other text switches the
            // operator on, and " * " for instance gives index 2; a text not in the table keeps the
            // old index.
            if (operatorText == " ") {
                noOperator = 1;
            } else {
                noOperator = 0;
                for (int k = 0; k < 4; ++k)
                    if (operatorText == kArithmetic[k]) arithmeticIndex = k;
            }
            break;
        case 4:
            if (!secondIsVariable) secondOperand = secondValue.FormatWithUnit();
            else if (secondOperand.empty()) secondOperand = " ";
            else if (HoldsBlank(secondOperand)) secondOperand = "y";
            break;
        default: break;
    }
    // The second operand counts only while an operator is in use, so a plain assignment is not
    // held back by an unused operand.
    incomplete = ((!noOperator && secondIsVariable && secondOperand == " ") || (firstIsVariable && firstOperand == " "))
                     ? 1
                     : 0;
}

std::string CFlowVariable::GetBasicLines(int& error, CFlowStart* compiled) {
    error = 0;
    CFlowStart* symbols = SymbolsOf(*this, compiled);
    auto declared = [symbols](const std::string& s) { return symbols && symbols->IsSymbolDeclared(s); };
    // Only the operands have to be declared already; the target is declared by this block through
    // GetBasicDeclarations.
    if ((firstIsVariable && !declared(firstOperand)) || (!noOperator && secondIsVariable && !declared(secondOperand))) {
        error = kBasicVariableWithoutValue;
        return {};
    }
    // Unlike an undeclared operand, a reserved name only sets the code; the line is still written.
    if (IsInternalProgramName(name)) error = kBasicInternalName;
    // The line is taken from caption, so code that changes the name, the operator or an operand
    // must call UpdateCaption before the program is written.
    return LoadStringResource(kIdsLet) + caption + "\n";
}

std::string CFlowVariable::GetBasicDeclarations(int& kind, CFlowStart*) {
    kind = 1;
    return name;
}

void CFlowVariable::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The page's copies are what is stored.
        name = editName;
        firstOperand = editFirstOperand;
        secondOperand = editSecondOperand;
    }
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        // Nothing in this class works with reservedWord; it holds its place in the stored layout,
        // and leaving it out would shift the fields after it.
        ar << reservedWord << firstOperand << operatorText << secondOperand;
        secondValue.Serialize(ar);
        ar << firstIsVariable << secondIsVariable << arithmeticIndex << incomplete << noOperator;
        return;
    }
    ar >> reservedWord >> firstOperand >> operatorText >> secondOperand;
    secondValue.Serialize(ar);
    ar >> firstIsVariable >> secondIsVariable >> arithmeticIndex >> incomplete >> noOperator;
    // Refreshes all page copies after loading. Storing copies them back over the fields, so stale
    // ones would replace what was just read.
    editName = pageName = name;
    editFirstOperand = firstOperand;
    editSecondOperand = secondOperand;
}

void CFlowVariable::InitPropertyPage(PropertyPageHost* page) {
    FillCombo(page, kVariableOperatorCombo, LoadStringResource(kIdsOperators), operatorText);
    editFirstOperand = firstOperand;
    editSecondOperand = secondOperand;
    pageName = editName;
    CFlowObject::InitPropertyPage(page);
}

void CFlowVariable::DoPropertyExchange(PropertyExchange& dx) {
    const CNumber::Range range{0.0, static_cast<double>(VariableRange() - 1), 4, 4};
    // The custom range belongs to the CNumber class, so it is set afresh before both numbers are
    // checked against it.
    CNumber::SetCustomRange(range);
    value.SetRangeKind(CNumber::kCustomRangeKind);
    secondValue.SetRangeKind(CNumber::kCustomRangeKind);
    // Taken after the range kinds are set and before the boxes are read, so that a difference
    // found later comes from the page.
    const std::string oldFirstNumber = value.FormatMantissa(), oldSecondNumber = secondValue.FormatMantissa();
    const std::string oldName = pageName, oldFirst = firstOperand, oldSecond = secondOperand;
    dx.ExchangeText(kVariableNameBox, pageName);
    std::string chosenOperator = operatorText;
    dx.ExchangeText(kVariableOperatorCombo, chosenOperator);
    std::string first = firstOperand, second = secondOperand;
    DDX_NameOrNumber(dx, kVariableFirstBox, editFirstOperand, value, first, IsValidNumber, IsValidFlowName);
    DDX_NameOrNumber(dx, kVariableSecondBox, editSecondOperand, secondValue, second, IsValidNumber, IsValidFlowName);
    if (dx.IsSaving()) {
        // pageName holds whatever was typed, while editName takes only a valid name. As Serialize
        // stores editName, a refused name stays on the page.
        if (pageName != oldName && IsValidFlowName(pageName)) {
            editName = name = pageName;
            ParseOldCaption(1);
        }
        // A change in the number's text makes the operand a number; failing that, a changed name
        // makes it a variable. The flag is set before ParseOldCaption, which reads it to choose
        // the operand's text.
        if (value.FormatMantissa() != oldFirstNumber) {
            firstIsVariable = 0;
            ParseOldCaption(2);
        } else if (first != oldFirst) {
            firstOperand = first;
            firstIsVariable = 1;
            ParseOldCaption(2);
        }
        if (dx.HasControl(kVariableOperatorCombo)) operatorText = chosenOperator;
        // Runs on each save, so noOperator is current before the second operand is handled and the
        // incomplete flag is worked out.
        ParseOldCaption(3);
        if (secondValue.FormatMantissa() != oldSecondNumber) {
            secondIsVariable = 0;
            ParseOldCaption(4);
        } else if (second != oldSecond) {
            secondOperand = second;
            secondIsVariable = 1;
            ParseOldCaption(4);
        }
        // Serialize writes these copies over the operands, so they are brought back to the
        // accepted values here; this also drops refused text.
        editFirstOperand = firstOperand;
        editSecondOperand = secondOperand;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

int CFlowVariable::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() == kVariableSecondBox) {
        // The second box is usable only while an operator is chosen. Answering 1 here keeps this
        // control from the base class.
        ui.Enable(!noOperator && MayChangeValues());
        return 1;
    }
    return CFlowObject::OnUpdatePropertyControl(ui);
}

// --- CFlowIncrement ---

CFlowIncrement::CFlowIncrement() {
    SetVisual(FlowPictures(kFlowIncrementSet));
    propertyPageId = kFlowIncrementPage;
    name = "x";
    text = caption = LoadStringResource(kIdsAddOneTo) + name;
}

void CFlowIncrement::Execute() {
    status = kFlowOk;
    CFlowStart* head = AdoptServedStart();
    if (!head) return;
    // This block never creates its variable: it must already have been given a value, since there
    // would be nothing to add one to.
    if (!head->HasVariable(name)) {
        status = kFlowVariableWithoutValue;
        return;
    }
    // Added in 64 bits so that the largest int does not overflow. With a range of 255, 254 becomes
    // 255, while 255 gives 256, which stores the mark -2 and sets the out-of-range status.
    const int64_t n = static_cast<int64_t>(head->FindVariableValue(name)) + 1;
    const int range = head->GetVariableRange();
    if (n > range) {
        head->SetVariable(name, n <= 0 ? -10 : -2);
        status = kFlowVariableOutOfRange;
        return;
    }
    head->SetVariable(name, static_cast<int>(n));
}

void CFlowIncrement::UpdateCaption() {
    caption = LoadStringResource(kIdsAddOneTo) + name;
    CFlowMeterMessage* m = GetCaptionChild();
    // Without a caption child there is no width to measure against, so the whole caption is used.
    text = m ? FitWithEllipsis(caption, [m](const std::string& s) { return m->IsTooWide(s); }, 2) : caption;
    ShowBlockCaption(*this);
}

std::string CFlowIncrement::GetBasicLines(int& error, CFlowStart* compiled) {
    error = 0;
    CFlowStart* symbols = SymbolsOf(*this, compiled);
    if (!symbols || !symbols->IsSymbolDeclared(name)) {
        error = kBasicVariableWithoutValue;
        return {};
    }
    return LoadStringResource(kIdsLet) + name + " = " + name + " + 1" + "\n";
}

void CFlowIncrement::InitPropertyPage(PropertyPageHost* page) {
    editName = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowIncrement::DoPropertyExchange(PropertyExchange& dx) {
    dx.ExchangeText(kIncrementNameBox, editName);
    // A name that is not valid is ignored, and the block keeps its old name, caption and program.
    if (dx.IsSaving() && IsValidFlowName(editName)) {
        name = editName;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

// --- CFlowXanal ---

CFlowXanal::CFlowXanal() {
    SetVisual(FlowPictures(kFlowAnalogReadSet));
    propertyPageId = kFlowAnalogReadPage;
    name = "x";
    inputLabel = LoadStringResource(kIdsAnalogInput) + "0";
    text = caption = LoadStringResource(kIdsAnalogReadCaption);
}

// Checks the input first and touches the variable table last, so a read that fails on the input
// neither creates the variable nor changes its value.
void CFlowXanal::Execute() {
    status = kFlowOk;
    CFlowStart* head = AdoptServedStart();
    if (!head) {
        status = kFlowNoMicrocontroller;
        return;
    }
    const int v = head->GetInputValue(inputLabel);
    if (v == -5) {
        status = kFlowInputNotFound;
        return;
    }
    int stored = 0;
    // An answer of -1 skips the range and port checks and stores 0 in the variable.
    if (v != -1) {
        if (v > head->GetVariableRange()) {
            status = kFlowVariableOutOfRange;
            return;
        }
        if (head->IsDigitalPort(inputLabel)) {
            status = kFlowPortIsDigital;
            return;
        }
        stored = v;
    }
    if (!head->HasVariable(name) && head->AddVariable(name) != 0) {
        status = kFlowTooManyVariables;
        return;
    }
    head->SetVariable(name, stored);
}

void CFlowXanal::UpdateCaption() {
    // Repairs the fields before building from them: an empty name or one with a blank becomes "x",
    // and an empty label becomes the one for input 0.
    if (name.empty() || HoldsBlank(name)) name = "x";
    if (inputLabel.empty()) inputLabel = LoadStringResource(kIdsAnalogInput) + "0";
    caption = name + " = " + inputLabel;
    std::string n = name, label = inputLabel;
    text = FitCaptionCopies(
        *this, [&] { return n + " = " + label; },
        [&] {
            // The label shrinks first, but only to 4 characters; after that the name is cut.
            if (label.size() >= 5) return DropLastCharacter(label);
            return DropLastCharacter(n);
        },
        [&] {
            if (n.size() < name.size()) CutWithDots(n, 3);
            // A label of 5 or more characters is the first to be cut, so once anything has been
            // shortened its full length tells that it was affected.
            if (inputLabel.size() >= 5) CutWithDots(label, 3);
        });
    ShowBlockCaption(*this);
}

std::string CFlowXanal::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    // Uses the block's own head and not the one passed in, since it needs the chip class and the
    // port index. A chip class without analog inputs sets the error, but the line is still
    // written; without a head the index falls back to 50.
    CFlowStart* head = AdoptServedStart();
    if (head && IsNoAnalogClass(head->GetChipClass())) error = kBasicNoAnalogInputs;
    const int index = head ? head->GetAnalogPortIndex(inputLabel) : 50;
    return LoadStringResource(kIdsReadAdc) + AnalogChannelText(index, inputLabel) + ", " + name + "\n";
}

std::string CFlowXanal::GetBasicDeclarations(int& kind, CFlowStart*) {
    kind = 1;
    return name;
}

void CFlowXanal::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    // The label follows the base class data in both directions; editName is not stored, as
    // InitPropertyPage fills it from name.
    if (ar.IsStoring()) ar << inputLabel;
    else ar >> inputLabel;
}

void CFlowXanal::InitPropertyPage(PropertyPageHost* page) {
    // A name refused on an earlier visit is forgotten.
    editName = name;
    if (page) page->SetControlText(kAnalogReadNameBox, editName);
    FillCombo(page, kAnalogReadInputCombo, GetAnalogInputNames(), inputLabel);
    CFlowObject::InitPropertyPage(page);
}

void CFlowXanal::DoPropertyExchange(PropertyExchange& dx) {
    // The box keeps what was typed; a name that is no variable name (say
    // "2x") never reaches the caption or the program: the block keeps its
    // old one and the box turns red.
    dx.ExchangeText(kAnalogReadNameBox, editName);
    std::string chosen = inputLabel;
    dx.ExchangeText(kAnalogReadInputCombo, chosen);
    if (dx.IsSaving()) {
        const bool valid = IsValidFlowName(editName);
        if (valid) name = editName;
        // Called for valid names too, so that a corrected name clears the mark.
        dx.MarkInvalid(kAnalogReadNameBox, !valid);
        // The chosen input is taken even when the name was refused; the two are accepted
        // independently.
        inputLabel = chosen;
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}
