/*
 * Runs the two flowchart blocks that deal with the user's input and output boxes. The read block
 * polls its head in AfterSolve for a submitted value and lets the flow go on only once one has
 * been taken without error; the write block does its work once, in Execute, by handing a variable,
 * a text or a line break to the head. Both need a start block: one that belongs to a subroutine
 * works through the start that subroutine serves. Page edits go into separate edit fields first,
 * and an accepted one is copied to the name, after which the caption and the program are brought
 * up to date.
 */
#include "programming/flowchart/flow_read_write.h"

#include "core/circuit.h"
#include "core/context.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"
#include "platform/numbers/number_exchange.h"

IMPLEMENT_SERIAL(CFlowRead, CFlowObject, 2)
IMPLEMENT_SERIAL(CFlowWrite, CFlowObject, 2)

namespace {

constexpr int kIdsDisplayX = 854;
constexpr int kIdsDisplay = 855;
constexpr int kIdsRead = 859;
constexpr int kIdsReadInto = 860;
constexpr int kIdsValueOf = 867;
constexpr int kIdsText = 868;
constexpr int kIdsNewLine = 869;
constexpr int kIdsQuote = 870;
constexpr int kIdsReadComment = 915;

// The block's text fitted to its caption child, `extra` more characters
// dropped before the "..".
std::string FitToCaption(CFlowObject& block, const std::string& full, int extra) {
    CFlowMeterMessage* m = block.GetCaptionChild();
    // Without a caption child there is nothing to measure the width against, so the text stays
    // whole.
    if (!m) return full;
    return FitWithEllipsis(full, [m](const std::string& s) { return m->IsTooWide(s); }, extra);
}

void ShowCaption(CFlowObject& block) {
    if (CFlowMeterMessage* m = block.GetCaptionChild())
        m->SetMessageShortened(block.text, DesignFlags(block.circuit), block.caption);
}

}  // namespace

// --- CFlowRead ---

CFlowRead::CFlowRead() {
    SetVisual(FlowPictures(kFlowReadSet));
    propertyPageId = kFlowReadPage;
    name = "x";
    text = LoadStringResource(kIdsRead) + name;
    caption = LoadStringResource(kIdsReadInto) + name;
    editNumber.Set(0.0, 4, "", CNumber::kDefaultRangeKind);
}

// Polls instead of waiting: each step in which the block is active asks the head once whether a
// value for the variable has been submitted.
void CFlowRead::AfterSolve() {
    // A reset that is not held back ends the wait; the flags are tested before the base class runs
    // its own step.
    if (resetPending && !holdReset) readPending = 0;
    CFlowObject::AfterSolve();
    const bool owned = GetStart() || GetSubStart();
    if (!owned) displayState = kFlowIdle;
    if (!active || !owned) return;
    // Inside a subroutine the block reports itself to the subroutine and takes over the start the
    // subroutine serves. That is why GetStart() is read afresh below: it may now give a different
    // head, or none.
    if (CFlowObject* sub = GetSubStart()) {
        sub->SetCurrentBlock(this);
        SetStart(sub->GetStart());
    } else if (CFlowStart* head = GetStart()) {
        head->SetCurrentBlock(this);
    }
    CFlowStart* head = GetStart();
    if (!head) return;
    int result = kFlowOk;
    // A return of 0 means that nothing has been submitted yet, so readPending becomes 1 and the
    // step ends with countdown at -1. Any other return ends the wait, and result then tells
    // whether the value could be used.
    readPending = head->TakeInputValue(name, result) == 0 ? 1 : 0;
    countdown = -1;
    if (readPending) return;
    status = result;
    if (status == kFlowOk) {
        // Only a value taken without error sets done and brings countdown from -1 to 0; after an
        // error both are left alone and the block shows its status and blinks.
        done = 1;
        countdown = 0;
    } else {
        ShowStatus();
        errorShown = 1;
        Blink();
    }
}

void CFlowRead::UpdateCaption() {
    // Only the text on the block is shortened; the longer caption keeps the full name.
    text = FitToCaption(*this, LoadStringResource(kIdsRead) + name, 2);
    caption = LoadStringResource(kIdsReadInto) + name;
    ShowCaption(*this);
}

void CFlowRead::InitPropertyPage(PropertyPageHost* page) {
    // The edit copy starts from the name in use each time the page opens.
    editName = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowRead::DoPropertyExchange(PropertyExchange& dx) {
    std::string typed = editName;
    if (!dx.IsSaving()) {
        DDX_NameOrNumber(dx, kReadNameBox, typed, editNumber, typed, IsValidNumber, IsValidFlowName);
    } else {
        // The exchange writes into a separate string, so editName and name change only once the
        // entry has proved to be a valid name.
        const std::string previous = editName;
        std::string taken = editName;
        const int r = DDX_NameOrNumber(dx, kReadNameBox, typed, editNumber, taken, IsValidNumber, IsValidFlowName);
        if (r == kNameOrNumberNumber) {
            // A number is no variable to read into.
            dx.MarkInvalid(kReadNameBox, true);
        } else if (r == kNameOrNumberName && taken != previous) {
            // Reached only for a name that differs from the earlier one, so confirming an
            // unchanged box does not rebuild the program.
            editName = name = taken;
            UpdateCaption();
            UpdateProgram();
        }
    }
    CComponent::DoPropertyExchange(dx);
}

void CFlowRead::OnPropertyCommand(PropertyPageHost* page, int controlId) {
    if (controlId != kWriteVariableBox && editName != name) {
        editName = name;
        if (page) page->SetControlText(kReadNameBox, editName);
    }
    CFlowObject::OnPropertyCommand(page, controlId);
}

std::string CFlowRead::GetBasicLines(int& error, CFlowStart*) {
    error = kReadWarning;
    return LoadStringResource(kIdsReadComment) + name + "\n";
}

// The wait flag follows the base class's data and must be read in the same place; the edit fields
// are not stored.
void CFlowRead::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) ar << readPending;
    else ar >> readPending;
}

// --- CFlowWrite ---

CFlowWrite::CFlowWrite() {
    SetVisual(FlowPictures(kFlowWriteSet));
    propertyPageId = kFlowWritePage;
    name = "x";
    text = caption = LoadStringResource(kIdsDisplayX);
    modeText = LoadStringResource(kIdsValueOf);
}

void CFlowWrite::Execute() {
    status = kFlowOk;
    // Must come before GetStart(), so that a block in a subroutine finds the head being served.
    AdoptServedStart();
    CFlowStart* head = GetStart();
    if (!head) return;
    switch (writeMode) {
        case kWriteValue:
            // A variable without a value is reported through the status, and nothing is written to
            // the boxes.
            if (head->HasVariable(name)) head->WriteValueToBoxes(name);
            else status = kFlowVariableWithoutValue;
            break;
        case kWriteText: head->WriteTextToBoxes(name); break;
        case kWriteNewLine: head->WriteTextToBoxes("\n"); break;
        default: break;
    }
}

void CFlowWrite::UpdateCaption() {
    const std::string display = LoadStringResource(kIdsDisplay);
    if (writeMode == kWriteNewLine) {
        text = caption = display + LoadStringResource(kIdsNewLine);
    } else {
        const std::string quote = writeMode == kWriteText ? LoadStringResource(kIdsQuote) : std::string();
        // The opening quote is fitted together with the name, while the closing one is added
        // afterwards so that shortening cannot cut it off. The extra characters dropped are 3
        // here, against 2 in the read block. In value mode the quote is empty.
        text = FitToCaption(*this, display + quote + name, 3) + quote;
        caption = display + quote + name + quote;
    }
    ShowCaption(*this);
}

void CFlowWrite::InitPropertyPage(PropertyPageHost* page) {
    // The name holds a variable or a text depending on the mode, so only the box of the current
    // mode is filled from it; the other box keeps what it had.
    if (writeMode == kWriteValue) editVariable = name;
    else if (writeMode == kWriteText) editText = name;
    CFlowObject::InitPropertyPage(page);
}

void CFlowWrite::DoPropertyExchange(PropertyExchange& dx) {
    // The order must follow FlowWriteMode, as the index of a radio is taken as the mode: the
    // second radio, index 1, selects kWriteText.
    const int radios[] = {kWriteValueRadio, kWriteTextRadio, kWriteNewLineRadio};
    if (dx.IsSaving()) {
        for (int mode = 0; mode < 3; ++mode) {
            bool on = false;
            // A radio missing from the page must not be read as switched off or on; the mode then
            // stays as it was.
            if (!dx.HasControl(radios[mode])) continue;
            dx.ExchangeCheck(radios[mode], on);
            if (on) writeMode = mode;
        }
    } else {
        for (int mode = 0; mode < 3; ++mode) {
            bool on = writeMode == mode;
            dx.ExchangeCheck(radios[mode], on);
        }
    }
    dx.ExchangeText(kWriteVariableBox, editVariable);
    dx.ExchangeText(kWriteTextBox, editText);
    if (dx.IsSaving()) {
        if (writeMode == kWriteNewLine) {
            modeText = LoadStringResource(kIdsNewLine);
        } else if (writeMode == kWriteText) {
            modeText = LoadStringResource(kIdsText);
            name = editText;
        } else if (IsValidFlowName(editVariable)) {
            // An accepted variable is also kept in lastVariable, which OnPropertyCommand uses to
            // restore the box.
            modeText = LoadStringResource(kIdsValueOf);
            lastVariable = editVariable;
            name = lastVariable;
        }
        UpdateCaption();
        UpdateProgram();
    }
    CComponent::DoPropertyExchange(dx);
}

void CFlowWrite::OnPropertyCommand(PropertyPageHost* page, int controlId) {
    // A command from another control puts the last accepted variable back into the box, dropping
    // an entry that was not taken over.
    if (controlId != kWriteVariableBox && editVariable != lastVariable) {
        editVariable = lastVariable;
        if (page) page->SetControlText(kWriteVariableBox, editVariable);
    }
    CFlowObject::OnPropertyCommand(page, controlId);
}

// Each box can be edited only in the mode that uses it, and only while values may be changed.
// Returning 1 marks the control as handled; other controls go to the base class.
int CFlowWrite::OnUpdatePropertyControl(CmdUI& ui) {
    if (ui.Id() == kWriteTextBox) {
        ui.Enable(writeMode == kWriteText && MayChangeValues());
        return 1;
    }
    if (ui.Id() == kWriteVariableBox) {
        ui.Enable(writeMode == kWriteValue && MayChangeValues());
        return 1;
    }
    return CFlowObject::OnUpdatePropertyControl(ui);
}

std::string CFlowWrite::GetBasicLines(int& error, CFlowStart*) {
    // The write has no effect in the program: the text goes out behind an apostrophe as a comment,
    // and the warning code tells the caller so.
    error = kWriteWarning;
    return "' " + text + "\n";
}

void CFlowWrite::Serialize(CArchive& ar) {
    CFlowObject::Serialize(ar);
    if (ar.IsStoring()) ar << writeMode << modeText;
    else ar >> writeMode >> modeText;
}
