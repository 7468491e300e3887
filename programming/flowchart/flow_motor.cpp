/*
 * Drives a motor through two of the chip's output pins and writes the matching BASIC text. The
 * user's choice lives in three linked fields, the motor label, the lower pin's name and the
 * direction text, and ParseOldCaption turns changes in them into slot names and codes.
 * GetOutputNames must run before the label list is built or a label is turned into a pin, because
 * it fills the count and the name slots that those steps read. Execute and the BASIC methods first
 * fetch the start block afresh, since a subroutine block works for whichever start its head holds.
 */
#include "programming/flowchart/flow_motor.h"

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

IMPLEMENT_SERIAL(CFlowMotor, CFlowObject, 2)

namespace {

constexpr int kIdsStop = 721;
constexpr int kIdsOutput = 731;
constexpr int kIdsMotorLabels = 750;
constexpr int kIdsDirections = 752;
constexpr int kIdsDefaultNames = 753;
// The order matters: ParseOldCaption(2) keeps the position of the matching name, 0 to 2, in
// legacyPair, and position 0 also serves names that match none.
constexpr int kIdsLegacyPairs[3] = {754, 759, 760};
constexpr int kIdsMotorA = 755;
constexpr int kIdsMotorBStored = 756;
constexpr int kIdsForwards = 757;
constexpr int kIdsBackwards = 758;
constexpr int kIdsOutputSpaced = 767;
constexpr int kIdsForward = 792;
constexpr int kIdsBackward = 793;
constexpr int kIdsHalt = 794;
constexpr int kIdsHigh = 814;
constexpr int kIdsLow = 815;
constexpr int kIdsNoPartner = 828;
constexpr int kIdsStampClass = 912;
constexpr int kIdsMotorStem = 991;

// GetBasicLines writes the one-line motor statement only for this language. GetBasicDeclarations
// answers only for language 0, so that statement comes without pin symbols.
constexpr int kRevolutionLanguage = 1;
// The motor labels a list can offer: one a pair of the filled slots.
constexpr int kMostLabels = CFlowMotor::kNameSlots / 2;
// Goes before the second pin line only; the first leaves GetBasicLines without an indent.
constexpr const char* kSecondIndent = "            ";

std::string TrimTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

CFlowMotor::CFlowMotor() {
    SetVisual(FlowPictures(kFlowMotorSet));
    propertyPageId = kFlowMotorPage;
    outputNames = LoadStringResource(kIdsDefaultNames);
    directionText = LoadStringResource(kIdsForwards);
    motorLabel = LoadStringResource(kIdsMotorA);
    for (int k = 0; k < 3; ++k) legacyPairs[k] = LoadStringResource(kIdsLegacyPairs[k]);
    motorLabels = LoadStringResource(kIdsMotorLabels);
    // This is the last of the three fallback names in GetOutputNames, the one the first motor
    // letter leads to: two motors give slot 2 * 2 - 2 - 0 = 2.
    name = LoadStringResource(kIdsOutput) + "0";
    text = motorLabel + " " + directionText;
    caption = motorLabel + " (" + LoadStringResource(kIdsOutputSpaced) + ") " + directionText;
}

void CFlowMotor::Execute() {
    CFlowStart* head = AdoptServedStart();
    if (!head) {
        status = kFlowOutputNotFound;
        return;
    }
    // A 0 from the start block becomes an error status. The base class's step stops counting down
    // on it, so the flow does not pass to the next block.
    status = head->SetChipMotor(name, direction) == 0 ? kFlowOutputNotFound : kFlowOk;
}

std::string CFlowMotor::GetOutputNames() {
    const std::string output = LoadStringResource(kIdsOutput);
    std::string list = output + "2\n" + output + "1\n" + output + "0";
    if (GetStart() && !GetSubStart()) {
        list = GetStart()->GetMotorOutputNames();
    } else if (GetSubStart() && circuit) {
        // In a subroutine the pins come from the chips in the design: a single chip gives its
        // list, several leave the list empty because none can be preferred, and with no chip the
        // three fallback names stay.
        std::vector<FlowChipAccess*> chips;
        CPartIterator it(circuit);
        while (CPart* p = it.Next())
            if (auto* c = dynamic_cast<FlowChipAccess*>(p)) chips.push_back(c);
        if (chips.size() == 1) list = chips.front()->GetMotorOutputNames();
        else if (chips.size() > 1) list.clear();
    }
    const std::vector<std::string> lines = SplitLines(list);
    // Slots past the end of a shorter list keep their earlier names.
    for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kFilledSlots); ++i) nameSlots[i] = lines[i];
    // Every second lower pin begins a motor's pair, so n lines give (n + 1) / 2 motors: 3 lines
    // give 2, and 4 lines give 2.5, of which BuildMotorLabelList uses the whole part. Past 15
    // lines the previous count stays.
    if (lines.size() <= static_cast<size_t>(kFilledSlots))
        motorCount = static_cast<float>(static_cast<double>(lines.size() - 1 + 2) / 2.0);
    return list;
}

void CFlowMotor::BuildMotorLabelList() {
    const std::string stem = LoadStringResource(kIdsMotorStem);
    // A count read from a file may be anything: the slots hold at most
    // eight pairs.
    const double count = std::isnan(motorCount) ? 0.0 : std::clamp(static_cast<double>(motorCount), 0.0,
                                                                    static_cast<double>(kMostLabels));
    const int labels = static_cast<int>(count);
    motorLabels.clear();
    for (int k = 0; k < labels; ++k) {
        if (k) motorLabels += "\n";
        motorLabels += stem + static_cast<char>('A' + k);
    }
}

void CFlowMotor::ParseOldCaption(int selector) {
    switch (selector) {
        case 1: {
            // The label's last character gives the motor's number, with 'A' as 0; an empty label
            // counts as 'A'.
            const int k = motorLabel.empty() ? 0 : motorLabel.back() - 'A';
            // The first motor takes the last listed pin, and each further letter moves two slots
            // towards the front. With 4 names motorCount is 2.5, so 'A' gives 5 - 2 - 0 = slot 3
            // and 'B' gives slot 1.
            const double index = 2.0 * static_cast<double>(motorCount) - 2.0 - 2.0 * k;
            // A count from a file can point anywhere: only a slot is taken.
            if (std::isnan(index)) return;
            const int slot = SaturateToInt(index);
            if (slot >= 0 && slot < kNameSlots) name = nameSlots[slot];
            break;
        }
        case 2:
            legacyPair = name == legacyPairs[2] ? 2 : name == legacyPairs[1] ? 1 : 0;
            break;
        case 3:
            // The text is compared with the loaded strings, and one that matches neither of them
            // counts as forwards.
            direction = directionText == LoadStringResource(kIdsBackwards) ? kMotorBackwards
                        : directionText == LoadStringResource(kIdsStop)    ? kMotorStop
                                                                            : kMotorForwards;
            break;
        default: break;
    }
}

void CFlowMotor::UpdateCaption() {
    text = motorLabel + " " + directionText;
    caption = motorLabel + " (" + name + ") " + directionText;
    ShowBlockCaption(*this);
}

// Two symbols are needed, but only one string can be returned: the lower pin is declared directly
// with the start block, and its partner's line goes back to the caller with kind 3. Kind 0 means
// there is nothing to declare.
std::string CFlowMotor::GetBasicDeclarations(int& kind, CFlowStart*) {
    CFlowStart* head = AdoptServedStart();
    if (DesignProgramLanguage(circuit) != 0 || !head) {
        kind = 0;
        return {};
    }
    head->DeclareSymbols(name + " = " + std::to_string(head->GetPinNumber(name)), 3);
    const std::string second = head->GetPartnerPinName(name);
    kind = 3;
    return second + " = " + std::to_string(head->GetPinNumber(second));
}

std::string CFlowMotor::GetBasicLines(int& error, CFlowStart*) {
    error = 0;
    CFlowStart* head = AdoptServedStart();
    const int language = DesignProgramLanguage(circuit);
    // From here legacyPair holds a pin number, not the pair position that ParseOldCaption(2)
    // stores. Without a start block it is 50, outside the range 0 to 7 tested below.
    legacyPair = head ? head->GetPinNumber(name) : 50;
    const std::string second = head ? head->GetPartnerPinName(name) : LoadStringResource(kIdsNoPartner);
    // The same text stands for a missing start block and for a pin without a partner, so one test
    // covers both.
    if (second == LoadStringResource(kIdsNoPartner)) error = kBasicMotorLabelNotFound;
    const std::string chipClass = head ? head->GetChipClass() : std::string();
    if (language == kRevolutionLanguage && chipClass.compare(LoadStringResource(kIdsStampClass)) >= 0) {
        const int keyword = direction == kMotorForwards ? kIdsForward
                            : direction == kMotorBackwards ? kIdsBackward
                                                           : kIdsHalt;
        const std::string motorA = LoadStringResource(kIdsMotorA);
        const int pin = legacyPair;
        // Pin 4 belongs to the first motor label and pin 6 to the other. Any other pin from 0 to 7
        // is unusable, and a number outside that range means the label has no pin.
        if ((pin == 4 && motorLabel != motorA) || (pin == 6 && motorLabel == motorA)) error = kBasicMotorPinsDiffer;
        else if (pin >= 0 && pin <= 7 && pin != 4 && pin != 6) error = kBasicMotorPinsUnusable;
        else if (pin < 0 || pin > 7) error = kBasicMotorLabelNotFound;
        // Only the labels of the two pairs the tool knows have a statement;
        // older lists stored them with a trailing blank.
        const std::string label = TrimTrailingBlanks(motorLabel);
        // This test comes last and replaces whichever pin error was found above. The statement is
        // returned even when an error is set.
        if (label != motorA && label != TrimTrailingBlanks(LoadStringResource(kIdsMotorBStored)))
            error = kBasicMotorNoStatement;
        return LoadStringResource(keyword) + motorLabel + "\n";
    }
    const std::string high = LoadStringResource(kIdsHigh), low = LoadStringResource(kIdsLow);
    const std::string& first = direction == kMotorForwards ? high : low;
    // Forwards gives high then low, backwards gives low then high, and stop matches neither test,
    // so both pins go low.
    const std::string& then = direction == kMotorBackwards ? high : low;
    return first + name + "\n" + kSecondIndent + then + second + "\n";
}

void CFlowMotor::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << legacyPair << direction << directionText << motorLabel;
        for (const std::string& s : legacyPairs) ar << s;
        ar << outputNames << motorCount << motorLabels;
        for (const std::string& s : nameSlots) ar << s;
        return;
    }
    ar >> legacyPair >> direction >> directionText >> motorLabel;
    for (std::string& s : legacyPairs) ar >> s;
    ar >> outputNames;
    // Older files end here: motorCount, motorLabels and the slots keep their constructed values
    // until GetOutputNames and BuildMotorLabelList renew them.
    if (!IsFileVersionAtLeast(Ctx().fileVersion, kMotorNamesSibling, kMotorNamesThis)) return;
    ar >> motorCount >> motorLabels;
    for (std::string& s : nameSlots) ar >> s;
}

void CFlowMotor::InitPropertyPage(PropertyPageHost* page) {
    // This has to come before BuildMotorLabelList, which reads the motorCount set here;
    // ParseOldCaption(1) later picks a pin from the same slots.
    outputNames = GetOutputNames();
    BuildMotorLabelList();
    FillCombo(page, kMotorLabelCombo, motorLabels, motorLabel);
    FillCombo(page, kMotorPinCombo, outputNames, name);
    FillCombo(page, kMotorDirectionCombo, LoadStringResource(kIdsDirections), directionText);
    CFlowObject::InitPropertyPage(page);
}

void CFlowMotor::DoPropertyExchange(PropertyExchange& dx) {
    std::string label = motorLabel, chosenDirection = directionText, pin = name;
    dx.ExchangeText(kMotorLabelCombo, label);
    dx.ExchangeText(kMotorDirectionCombo, chosenDirection);
    dx.ExchangeText(kMotorPinCombo, pin);
    if (dx.IsSaving()) {
        if (label != motorLabel) {
            motorLabel = label;
            ParseOldCaption(1);
        }
        if (chosenDirection != directionText) {
            directionText = chosenDirection;
            ParseOldCaption(3);
        }
        const std::string before = name;
        // The pin list has the last word: its choice replaces a name that the label step above may
        // just have set.
        name = pin;
        if (name != before) ParseOldCaption(2);
        // The caption is built from the label, pin and direction, so it follows all three changes,
        // and the program text is refreshed after it.
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}
