/*
 * Lets a flowchart block test a condition and continue through one of two exits. The base class
 * builds terminals from the picture of the current orientation, keeps the code from Evaluate in
 * `status` and stamps the exits from `exitTaken`; the decision adds the test of a chip input, the
 * caption, the BASIC text and the property page. Simulation and BASIC text read the same settings:
 * `digitalTest` picks an on/off test or a comparison, and `compareWithVariable` picks a variable
 * or a number as the right side. A property edit updates these settings first, then the caption,
 * then the program.
 */
#include "programming/flowchart/flow_decision.h"

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part_pictures.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "graphics/visual/visual.h"
#include "platform/property_page.h"
#include "platform/saturate.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "platform/numbers/number_exchange.h"

IMPLEMENT_SERIAL(CFlowDecision, CFlowObject, 2)

namespace {

constexpr int kIdsOnOff = 724;
constexpr int kIdsOn = 725;
constexpr int kIdsOff = 726;
constexpr int kIdsInputOn = 727;
constexpr int kIdsInput = 728;
constexpr int kIdsQuestion = 730;
constexpr int kIdsLegacyInputs[4] = {763, 764, 765, 766};
constexpr int kIdsThen = 777;
constexpr int kIdsLowerOn = 783;
constexpr int kIdsLowerOff = 784;
constexpr int kIdsIs = 786;
constexpr int kIdsStates = 877;
constexpr int kIdsPin = 910;
constexpr int kIdsStampClass = 912;
constexpr int kIdsPic18Class = 873;
constexpr int kIdsReadAdc = 921;
constexpr int kIdsAnalog = 923;
constexpr int kIdsIf = 778;

// These mark the absence of a usable index. Both lie above 10, so AnalogChannelText does not print
// them as channel numbers.
constexpr int kNoPort = 50;
constexpr int kDigitalPort = 51;
// The line break and the indent before the test of an analog input.
constexpr const char* kAnalogTestIndent = "\n             ";

// The stamp's branches.
constexpr double kExitConductance = 1e-9;
constexpr double kExitBias = -2e-5;
constexpr double kExitPulse = -5.0;

// The spaces belong to the texts, so ComparisonOperatorIndex matches only with them. The order
// must agree with the cases of CompareByIndex, because `operatorIndex` is used for both.
constexpr const char* kOperators[6] = {" = ", " > ", " >= ", " < ", " <= ", " <> "};

// The terminal marks of one orientation's picture, in the order a component
// scans them.
std::vector<CVisual::Mark> MarksOf(CVisual& visual, int orientation) {
    std::vector<CVisual::Mark> marks;
    // Without a picture for this orientation the list is empty, and CreateTerminals then adds no
    // terminals and keeps its origin at (0, 0).
    if (!visual.GetBitmap(orientation)) return marks;
    const CSize size = visual.GetFrameSize(orientation);
    const int w = size.cx, h = size.cy, i = visual.GetDescription().markInset;
    // The edges are walked clockwise from the right one, with the top edge last, so that the back
    // of the list can be the input. Each hit pixel becomes a mark of its own. With w = 40 and an
    // inset of 3 the right scan uses column 37 and the left scan column 2, each with two columns
    // outside it.
    for (int row = 0; row < h; ++row)
        if (visual.HitTestPixel(w - i, row, orientation)) marks.push_back({1, w - i, row});
    for (int col = w - 1; col >= 0; --col)
        if (visual.HitTestPixel(col, h - i, orientation)) marks.push_back({2, col, h - i});
    for (int row = h - 1; row >= 0; --row)
        if (visual.HitTestPixel(i - 1, row, orientation)) marks.push_back({3, i - 1, row});
    for (int col = 0; col < w; ++col)
        if (visual.HitTestPixel(col, i - 1, orientation)) marks.push_back({0, col, i - 1});
    return marks;
}

}  // namespace

std::string AnalogChannelText(int index, const std::string& label) {
    if (index <= 10) return std::to_string(index);
    if (!label.empty()) {
        // Just one character is read: index 51 with a label ending in "12" gives "2". A final "0"
        // fails the non-zero test and reaches the same "0" below.
        const std::string last = label.substr(label.size() - 1);
        if (ParseLeadingInt(last) != 0) return last;
    }
    return "0";
}

bool IsNoAnalogClass(const std::string& chipClass) {
    return chipClass == LoadStringResource(kIdsStampClass) || chipClass == LoadStringResource(kIdsPic18Class);
}

// --- Shared helpers ---

std::string FitCaptionCopies(CFlowObject& block, const std::function<std::string()>& build,
                             const std::function<bool()>& shrink, const std::function<void()>& finish) {
    // `build` and `shrink` work on the same copies held by the caller, so each call of `shrink`
    // changes what the next `build` returns.
    std::string shown = build();
    CFlowMeterMessage* m = block.GetCaptionChild();
    if (!m) return shown;
    bool removed = false;
    // The width is tested first, so a caption that fits is left alone. A false answer from
    // `shrink` ends the loop even if the text is still too wide.
    while (m->IsTooWide(shown) && shrink()) {
        removed = true;
        shown = build();
    }
    if (!removed) return shown;
    // Runs once, after the last cut, and its result is not measured again.
    finish();
    return build();
}

void CutWithDots(std::string& copy, int n) {
    // With n = 2 the dots replace as many characters as they add, so the length found by the
    // fitting loop is kept: "Temperat" becomes "Temper..".
    for (int k = 0; k < n; ++k) DropLastCharacter(copy);
    copy += "..";
}

void ShowBlockCaption(CFlowObject& block) {
    if (CFlowMeterMessage* m = block.GetCaptionChild())
        m->SetMessageShortened(block.text, DesignFlags(block.circuit), block.caption);
}

void FillCombo(PropertyPageHost* page, int comboId, const std::string& lines, const std::string& selected,
               bool selectFirst) {
    if (!page || !page->HasControl(comboId)) return;
    page->ClearList(comboId);
    int chosen = -1;
    for (const std::string& line : SplitLines(lines)) {
        const int index = page->AddListItem(comboId, line, 0);
        // Of duplicate lines the first match wins. The index comes from the list itself, not from
        // a count of the lines.
        if (chosen < 0 && line == selected) chosen = index;
    }
    // If nothing matches and no first line is wanted, -1 is passed on as the selection.
    if (chosen < 0 && selectFirst && page->GetListCount(comboId) > 0) chosen = 0;
    page->SetListSelection(comboId, chosen);
}

int DesignProgramLanguage(const CCircuit* design) { return design ? design->GetProgramLanguage() : 0; }

const char* ComparisonOperatorText(int index) { return index >= 0 && index < 6 ? kOperators[index] : ""; }

int ComparisonOperatorIndex(const std::string& text) {
    for (int k = 0; k < 6; ++k)
        if (text == kOperators[k]) return k;
    return -1;
}

bool CompareByIndex(int64_t a, int index, int64_t b) {
    switch (index) {
        case 0: return a == b;
        case 1: return a > b;
        case 2: return a >= b;
        case 3: return a < b;
        case 4: return a <= b;
        case 5: return a != b;
        // An unknown index makes the condition false, so the block still gets an exit.
        default: return false;
    }
}

// --- CFlowTwoExit ---

CFlowTwoExit::CFlowTwoExit() = default;

bool CFlowTwoExit::IsTwoExitBlock() { return true; }

void CFlowTwoExit::CreateDefaultChildren() {
    // The terminals come first because CreateTerminals resets the bounds and shifts the block; the
    // caption is then added to the finished shape. ApplyRotation keeps the same order.
    CreateTerminals(kFlowWireKind);
    AddDecisionCaption();
}

void CFlowTwoExit::CreateTerminals(int kind) {
    CVisual* visual = GetVisual();
    if (!visual) return;
    const CSize size = visual->GetFrameSize(orientation);
    // Mark positions count from the picture's corner, so the block has to stand at (0, 0) while
    // terminals are added. A block copy gets these bounds but no terminals.
    bounds = CRect(0, 0, size.cx, size.cy);
    if (isBlockCopy) return;
    DeleteTerminals();
    // The upright picture's marks are in the program's table; a turned
    // block scans its own picture.
    const std::vector<CVisual::Mark> marks = orientation == 0 ? TerminalMarks(*visual) : MarksOf(*visual, orientation);
    for (const CVisual::Mark& m : marks) {
        // A mark lies inside the picture, so its coordinate across the edge is moved out to the
        // frame: in a 40 wide frame a right mark at (37, 20) gives a terminal at (40, 20).
        CPoint p(m.x, m.y);
        if (m.side == 1) p.x = size.cx;
        else if (m.side == 2) p.y = size.cy;
        else if (m.side == 3) p.x = 0;
        else p.y = 0;
        AddTerminal(m.side, p.x, p.y, kind, 0);
    }
    // The origin lies 4 units outside the last mark (the input on the top
    // edge), as for every component.
    CPoint origin(0, 0);
    if (!marks.empty()) {
        const CVisual::Mark& m = marks.back();
        origin = m.side == 1 ? CPoint(size.cx + 4, m.y)
               : m.side == 2 ? CPoint(m.x, size.cy + 4)
               : m.side == 3 ? CPoint(-4, m.y)
                             : CPoint(m.x, -4);
    }
    // The snap offset is worked out from the origin in picture coordinates, before the shift
    // below. With the input mark at x = 30 the origin is (30, -4), and the block moves by (-30, 4)
    // to bring it to (0, 0).
    const CPoint ref = SnapReferenceOffset(origin.x, origin.y, size);
    refOffsetX = ref.x;
    refOffsetY = ref.y;
    Offset(CSize(-origin.x, -origin.y));
    CTerminal* first = nullptr;
    // Children of other kinds may stand in the list, so the search runs to the first terminal; it
    // stays null when the picture had no marks.
    for (CPart* c = firstChild; c && !first; c = c->next) first = dynamic_cast<CTerminal*>(c);
    terminalRelBounds = CRect();
    BuildTerminalArray(first);
}

int CFlowTwoExit::ApplyRotation(int newOrientation, int, int, int, CFloatPoint, int, int) {
    // The same orientation answers 6 and leaves the terminals and caption untouched; a real turn
    // answers 0.
    if (newOrientation == orientation) return 6;
    Erase();
    // CreateTerminals puts the block back at its own origin, so the old corner is kept here and
    // restored by the Offset after the rebuild.
    const CPoint corner(bounds.left, bounds.top);
    orientation = newOrientation;
    DeleteTerminals();
    // Removes the old caption, which AddDecisionCaption makes anew; without this each turn would
    // leave one more.
    DeleteChildren();
    CreateTerminals(kFlowWireKind);
    AddDecisionCaption();
    Offset(CSize(corner.x - bounds.left, corner.y - bounds.top));
    displayState = kFlowIdle;
    return 0;
}

void CFlowTwoExit::Stamp(CMatrix& m) {
    CTerminal* in = GetTerminal(0);
    CTerminal* exits[2] = {GetTerminal(1), GetTerminal(2)};
    // A block with fewer than three terminals, such as one without a picture, puts nothing into
    // the matrix.
    if (!in || !exits[0] || !exits[1]) return;
    CTerminal* ground = GroundTerminal();
    m.AddConductance(1.0, in, ground);
    // Both exits get the same bias branch on each stamp, whichever was chosen.
    for (CTerminal* out : exits) m.AddBranch(kExitConductance, kExitBias, out, ground, out, ground);
    if (errorShown || (exitTaken != 1 && exitTaken != 2)) return;
    CTerminal* chosen = exits[exitTaken - 1];
    // This second branch adds to the bias of the chosen exit: 0 until `done` is set, then the
    // pulse. The other exit stays at its bias.
    m.AddBranch(kExitConductance, done ? kExitPulse : 0.0, chosen, ground, chosen, ground);
}

// Keeps the code in `status`, while the chosen exit reaches Stamp through `exitTaken`.
void CFlowTwoExit::Execute() { status = Evaluate(); }

void CFlowTwoExit::ChooseExit(bool truth) {
    const bool firstForTrue = orientation == 0 || orientation == 3;
    // For orientation 0 true gives exit 1 and false exit 2; for orientation 1 true gives exit 2
    // and false exit 1.
    exitTaken = (truth == firstForTrue) ? 1 : 2;
}

// --- CFlowDecision ---

CFlowDecision::CFlowDecision() {
    SetVisual(FlowPictures(kFlowDecisionSet));
    SetImageVariants(15);
    propertyPageId = kFlowDecisionPage;
    // `name` has two uses: the state word in an on/off test and the operator text in a comparison.
    // A new block starts as an on/off test for on, matching the member defaults.
    name = LoadStringResource(kIdsOn);
    auxText = LoadStringResource(kIdsOnOff);
    text = caption = LoadStringResource(kIdsInputOn);
    inputLabel = LoadStringResource(kIdsInput) + "0";
    for (int k = 0; k < 4; ++k) legacyInputNames[k] = LoadStringResource(kIdsLegacyInputs[k]);
}

int CFlowDecision::Evaluate() {
    CFlowStart* head = AdoptServedStart();
    if (!head) {
        // Without a start the block still names an exit, although the status reports the missing
        // controller. The other error returns leave `exitTaken` as the previous evaluation set it.
        exitTaken = 1;
        return kFlowNoMicrocontroller;
    }
    int v = head->GetInputValue(inputLabel);
    if (v == -5) return kFlowInputNotFound;
    if (v == -1) {
        // An answer of -1 counts as the value 0, and the check of the port's kind is skipped for
        // it.
        v = 0;
    } else if (head->IsDigitalPort(inputLabel) != (digitalTest != 0)) {
        return digitalTest ? kFlowPortIsAnalog : kFlowPortIsDigital;
    }
    bool truth;
    if (digitalTest) {
        // On means exactly full scale; any other value counts as off. A test for off is therefore
        // true at half scale, and a test for on is false there.
        truth = (v == FullScale()) == (onState == 1);
    } else {
        int64_t right;
        if (compareWithVariable) {
            right = head->FindVariableValue(compareText);
            // Returns before ChooseExit, so a variable without a value selects no new exit.
            if (right == -1) return kFlowVariableWithoutValue;
        } else {
            // The number may hold a fraction or a large value, so it is turned into an integer
            // before it meets the integer input.
            right = SaturateToInt(value.GetValue());
        }
        truth = CompareByIndex(v, operatorIndex, right);
    }
    ChooseExit(truth);
    return kFlowOk;
}

std::string CFlowDecision::RightSideText() const {
    return compareWithVariable ? compareText : value.FormatMantissa();
}

std::string CFlowDecision::BuildCaption(const std::string& label, const std::string& right) const {
    if (digitalTest) return label + " " + name + LoadStringResource(kIdsQuestion);
    // The operator brings its own spaces: label "A", name " > " and right side "128" give "A  >
    // 128 ?", with two spaces before the operator.
    return label + " " + name + right + " " + "?";
}

void CFlowDecision::UpdateCaption() {
    // The state word is derived from `onState`, so it follows the string table. In a comparison
    // `name` keeps its operator text.
    if (digitalTest) name = LoadStringResource(onState == 1 ? kIdsOn : kIdsOff);
    // The member itself changes, not just the shown text, so later lookups use the single space
    // too.
    if (inputLabel.empty()) inputLabel = " ";
    caption = BuildCaption(inputLabel, RightSideText());
    std::string label = inputLabel;
    std::string right = compareText;
    const bool variable = !digitalTest && compareWithVariable;
    text = FitCaptionCopies(
        *this,
        [&] { return BuildCaption(label, variable ? right : value.FormatMantissa()); },
        [&] {
            // The variable's name is shortened first, down to one character, then the input's
            // label. With a number or an on/off test `right` is not in the shown text, so cutting
            // it changes no width and the loop goes on to the label.
            if (right.size() > 1) return DropLastCharacter(right);
            return DropLastCharacter(label);
        },
        [&] {
            if (!variable) {
                CutWithDots(label, 2);
                return;
            }
            // Dots go just to a part that lost characters: if shortening the variable's name was
            // enough, the input's label stays whole.
            if (label.size() < inputLabel.size()) CutWithDots(label, 2);
            if (right.size() < compareText.size()) CutWithDots(right, 2);
        });
    ShowBlockCaption(*this);
}

void CFlowDecision::ParseOldCaption(int selector) {
    if (selector == 3) {
        // The state text decides the kind of test: the on and off words make it digital, anything
        // else a comparison. Text that is no known operator keeps the earlier `operatorIndex`.
        if (name == LoadStringResource(kIdsOn)) {
            onState = 1;
            digitalTest = 1;
        } else if (name == LoadStringResource(kIdsOff)) {
            onState = 0;
            digitalTest = 1;
        } else {
            digitalTest = 0;
            const int index = ComparisonOperatorIndex(name);
            if (index >= 0) operatorIndex = index;
        }
    } else if (selector == 4 && !compareWithVariable) {
        compareText = value.FormatMantissa();
    }
}

std::string CFlowDecision::GetBasicLines(int& error, CFlowStart* compiled) {
    (void)compiled;
    // The checks below overwrite one another, so the last one that applies is reported. A
    // comparison of a digital port, for example, ends with kBasicDigitalCompared even if an
    // earlier check had set a code. The text is built and returned in spite of an error.
    error = 0;
    CFlowStart* head = AdoptServedStart();
    const int language = DesignProgramLanguage(circuit);
    const std::string chipClass = head ? head->GetChipClass() : std::string();
    if (!digitalTest && IsNoAnalogClass(chipClass)) error = kBasicNoAnalogController;
    const int analogIndex = head ? head->GetAnalogPortIndex(inputLabel) : kNoPort;
    // A port of the chip's analog map has no pin number, yet it is found.
    const bool chipAnalogInput =
        head && analogIndex != kNoPort && analogIndex != kDigitalPort && head->HasChip();
    if (!head || (head->GetPinNumber(inputLabel) == kNoPort && !chipAnalogInput)) error = kBasicInputNotFound;
    // An on/off test of an input that is analog: the chip holds the port
    // as analog, or, without a chip, the name reads as an analog input.
    if (digitalTest && analogIndex != kNoPort && analogIndex != kDigitalPort) error = kBasicAnalogOnOff;
    std::string line;
    if (!digitalTest) {
        if (head && head->HasChip() && IsNoAnalogClass(chipClass)) error = kBasicNoAnalogInputs;
        const std::string analog = LoadStringResource(kIdsAnalog);
        // A comparison takes two BASIC lines in one string: the first reads the channel into the
        // analog variable, the second tests that variable.
        line = LoadStringResource(kIdsReadAdc) + AnalogChannelText(analogIndex, inputLabel) + ", " + analog +
               kAnalogTestIndent + LoadStringResource(kIdsIf) + analog;
        if (analogIndex == kDigitalPort) error = kBasicDigitalCompared;
        line += ComparisonOperatorText(operatorIndex);
        // Uses the same conversion as Evaluate, so the program compares with the same integer as
        // the simulation.
        line += compareWithVariable ? compareText : std::to_string(SaturateToInt(value.GetValue()));
    } else {
        line = LoadStringResource(kIdsIf) + inputLabel;
        // Language 0 compares the input with 1 or 0; the other languages write the state as a
        // word.
        if (language != 0)
            line += LoadStringResource(kIdsIs) + LoadStringResource(onState == 1 ? kIdsLowerOn : kIdsLowerOff);
        else
            line += std::string(" = ") + (onState == 1 ? "1" : "0");
    }
    return line + LoadStringResource(kIdsThen);
}

std::string CFlowDecision::GetBasicDeclarations(int& kind, CFlowStart* compiled) {
    (void)compiled;
    CFlowStart* head = AdoptServedStart();
    const int language = DesignProgramLanguage(circuit);
    // Also updates the stored `portNumber`, which Serialize writes; without a start it becomes
    // kNoPort.
    portNumber = head ? head->GetPinNumber(inputLabel) : kNoPort;
    std::string text;
    std::string target;
    if (digitalTest) {
        kind = 3;
        target = LoadStringResource(language == 0 ? kIdsPin : kIdsInput) + std::to_string(portNumber);
        text = inputLabel + " = ";
    } else {
        kind = 1;
        text = LoadStringResource(kIdsAnalog);
    }
    const std::string input = LoadStringResource(kIdsInput);
    // Built in means the input prefix plus exactly one digit from 0 to 7. The prefix followed by
    // "7" qualifies; followed by "8" or "10" it does not.
    const bool builtIn = inputLabel.size() == input.size() + 1 && inputLabel.compare(0, input.size(), input) == 0 &&
                         inputLabel.back() >= '0' && inputLabel.back() <= '7';
    if (language != 0 && builtIn) {
        // Kind 0 overrides the kind set above, here for a built-in name and below for a label that
        // equals its own target. The text is still returned without the target, so a caller has to
        // look at the kind.
        kind = 0;
    } else if (inputLabel == target) {
        kind = 0;
    } else {
        text += target;
    }
    return text;
}

void CFlowDecision::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The order of the fields is the file format: the loading part below must read them in the
        // same order.
        ar << exitTaken << onState << inputNames << inputLabel << portNumber;
        for (const std::string& s : legacyInputNames) ar << s;
        ar << digitalTest << operatorIndex << compareWithVariable << compareText;
        return;
    }
    ar >> exitTaken >> onState >> inputNames >> inputLabel >> portNumber;
    for (std::string& s : legacyInputNames) ar >> s;
    // Older files end before these fields, so a newly created block keeps its defaults: an on/off
    // test, with "0" as the right side.
    if (IsFileVersionAtLeast(Ctx().fileVersion, kDecisionTestSibling, kDecisionTestThis))
        ar >> digitalTest >> operatorIndex >> compareWithVariable >> compareText;
    editCompareText = compareText;
}

void CFlowDecision::InitPropertyPage(PropertyPageHost* page) {
    inputNames = GetInputNames();
    FillCombo(page, kDecisionInputCombo, inputNames, inputLabel);
    FillCombo(page, kDecisionStateCombo, LoadStringResource(kIdsStates), name);
    // Remembered because OnUpdatePropertyControl decides from it whether the value box is enabled.
    stateSelection_ = page && page->HasControl(kDecisionStateCombo) ? page->GetListSelection(kDecisionStateCombo) : -1;
    editCompareText = compareText;
    CFlowObject::InitPropertyPage(page);
}

void CFlowDecision::DoPropertyExchange(PropertyExchange& dx) {
    // The range is set on the class and not on `value`, so it is set again at each exchange,
    // before the number is shown or read.
    CNumber::SetCustomRange({0.0, static_cast<double>(FullScale()), 4, 4});
    value.SetRangeKind(CNumber::kCustomRangeKind);
    if (!dx.IsSaving()) {
        // Showing the page works on copies of the texts, so filling the controls cannot change the
        // block's own strings.
        std::string shownInput = inputLabel, shownState = name, typed = editCompareText, scratch = compareText;
        dx.ExchangeText(kDecisionInputCombo, shownInput);
        dx.ExchangeText(kDecisionStateCombo, shownState);
        DDX_NameOrNumber(dx, kDecisionValueBox, typed, value, scratch, IsValidNumber, IsValidFlowName);
        CComponent::DoPropertyExchange(dx);
        return;
    }
    // Taken before the exchange, which may write `value`; the comparisons further down find out
    // from these what the user changed.
    const std::string oldNumberText = value.FormatMantissa();
    const std::string oldCompare = compareText;
    std::string chosenInput = inputLabel;
    dx.ExchangeText(kDecisionInputCombo, chosenInput);
    bool inputChanged = false;
    if (chosenInput != inputLabel) {
        inputLabel = chosenInput;
        inputChanged = true;
        ParseOldCaption(2);
    }
    std::string chosenState = name;
    dx.ExchangeText(kDecisionStateCombo, chosenState);
    const int stateIndex = [&] {
        const std::vector<std::string> states = SplitLines(LoadStringResource(kIdsStates));
        for (size_t k = 0; k < states.size(); ++k)
            if (states[k] == chosenState) return static_cast<int>(k);
        return -1;
    }();
    // A text outside the list keeps the last selection.
    if (stateIndex >= 0) stateSelection_ = stateIndex;
    std::string taken = compareText;
    DDX_NameOrNumber(dx, kDecisionValueBox, editCompareText, value, taken, IsValidNumber, IsValidFlowName);
    // At most one branch runs, the state first. A new input chosen in the same exchange is covered
    // by any of them, because `inputLabel` is already set when the caption is rebuilt.
    if (chosenState != name) {
        name = chosenState;
        ParseOldCaption(3);
        UpdateCaption();
        UpdateProgram();
    } else if (value.FormatMantissa() != oldNumberText) {
        // Has to be cleared before ParseOldCaption(4), which copies the number into `compareText`
        // only while no variable is selected.
        compareWithVariable = 0;
        ParseOldCaption(4);
        UpdateCaption();
        UpdateProgram();
    } else if (taken != oldCompare) {
        compareText = taken;
        // Reached when the number's text stayed the same but a different right side was taken, so
        // that text is used as a variable's name.
        compareWithVariable = 1;
        ParseOldCaption(4);
        UpdateCaption();
        UpdateProgram();
    } else if (inputChanged) {
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

int CFlowDecision::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() == kDecisionValueBox || ui.Id() == kDecisionValueCaption) {
        // Selections 0 and 1 keep the value box and its caption disabled, and so does the -1 of a
        // page without the state box.
        ui.Enable(stateSelection_ > 1 && MayChangeValues());
        return 1;
    }
    return CFlowObject::OnUpdatePropertyControl(ui);
}
