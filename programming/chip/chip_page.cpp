// The chip's property page: which flowchart runs on it, its family and
// type, the port and programmer of a transfer, the pins in use and their
// names, serial communication and the reset pin.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "core/chip_programmer.h"
#include "core/circuit.h"
#include "core/context.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_viewers.h"

namespace KX_CHIP {

// In these three tables the position is the pin number. The ids are not evenly spaced, so a
// control is turned into a pin by searching with IndexOf, not by subtraction. Output positions
// mean 0 to 7 or 8 to 15, depending on showOutputs8to15: id 45047 is output 2 or output 10.
const int kChipAnalogCheckIds[8] = {45291, 45028, 45029, 45030, 45059, 45061, 45063, 45065};
const int kChipInputCheckIds[8] = {45292, 45031, 45033, 45035, 45037, 45039, 45041, 45043};
const int kChipOutputCheckIds[8] = {45293, 45045, 45047, 45049, 45051, 45053, 45055, 45057};

namespace {

constexpr int kIdsFlowchartStem = 719;  // "Flowchart "
constexpr int kIdsPinIn = 827;          // "in"
constexpr int kIdsPinAnalog = 909;      // "ain"
constexpr int kIdsPinOut = 911;         // "out"
constexpr int kFamilyRadios[4] = {kChipFamilyStamp, kChipFamilyPicaxe, kChipFamilyPic, kChipFamilyGeneric};
const char* const kComPorts[] = {"COM1", "COM2", "COM3", "COM4"};
const char* const kUsartType = "PIC16F872_USART";

// A text shorter than the prefix does not match, and an empty prefix matches every text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

std::string Upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The list's select-by-text: the first entry that begins with the text,
// ignoring case; -1 (nothing selected) when none does.
int SelectByText(PropertyPageHost* page, int listId, const std::string& text) {
    // Since the first match wins, a short name has to be listed before longer ones that begin with
    // it: "PICAXE18" finds its own entry because "PICAXE18A" and "PICAXE18X" come later.
    const std::string wanted = Upper(text);
    for (int i = 0; i < page->GetListCount(listId); ++i) {
        if (StartsWith(Upper(page->GetListItemText(listId, i)), wanted)) {
            page->SetListSelection(listId, i);
            return i;
        }
    }
    page->SetListSelection(listId, -1);
    return -1;
}

int IndexOf(const int (&ids)[8], int id) {
    for (int i = 0; i < 8; ++i)
        if (ids[i] == id) return i;
    return -1;
}

bool IsSerialRole(int role) { return role == kRoleSerialReceive || role == kRoleSerialSend; }

// Uses find so that a key without a port gives null; callers have to test for it.
CChipPort* PortAt(const CMCUBase::PortMap& map, int key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

// The programmer a chip type brings with it, or empty.
std::string ProgrammerOfType(const std::string& type) {
    if (StartsWith(type, "PICAXE")) return LoadStringResource(kIdsPicaxeProgrammer);
    if (StartsWith(type, "STAMP")) return LoadStringResource(kIdsStampController);
    return {};
}

}  // namespace

// Editing is refused when the circuit is locked and this part lacks the option that exempts it. A
// chip without a circuit can be edited.
bool CChip::IsEditingAllowed() const {
    const bool locked = circuit && (circuit->GetFlags() & kDesignEditLocked) != 0;
    return !locked || (options & kPartMayChangeValueWhenLocked) != 0;
}

// --- Lists ---

void CChip::FillRunList(PropertyPageHost* page) {
    // One pass over the circuit gathers the flowchart names and the names other chips already run.
    // The list then offers those that are free, so two chips are not given the same flowchart from
    // here. This chip is left out of the second group, which keeps its own flowchart on offer.
    if (!page || !circuit) return;
    page->ClearList(kChipRunList);
    std::vector<std::string> heads;
    std::vector<std::string> taken;
    CPartIterator it(circuit);
    while (CPart* p = it.Next()) {
        if (auto* head = dynamic_cast<CFlowStart*>(p)) heads.push_back(head->GetTargetName());
        if (auto* other = dynamic_cast<CChip*>(p); other && other != this) taken.push_back(other->flowchartName);
    }
    if (heads.empty()) {
        // With no flowchart on the sheet a single first name is offered, and the function returns
        // without selecting it.
        page->AddListItem(kChipRunList, LoadStringResource(kIdsFlowchartStem) + "1", 0);
        return;
    }
    for (const std::string& name : heads)
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) page->AddListItem(kChipRunList, name, 0);
    SelectByText(page, kChipRunList, flowchartName);
}

// The family of the current type decides which names are listed. A type of no known family leaves
// the list empty, as it has been cleared by then.
void CChip::FillChipTypeList(PropertyPageHost* page, const std::string& current) {
    if (!page) return;
    page->ClearList(kChipTypeList);
    std::vector<std::string> names;
    switch (GetMcuClassIndex(Upper(current))) {
        case 0: names = {"STAMP1", "STAMP1 (ext. PBASIC)"}; break;
        case 1: names = {"PICAXE08", "PICAXE18", "PICAXE18A", "PICAXE18X", "PICAXE28", "PICAXE28A", "PICAXE28X"}; break;
        case 2: names = {"PIC16F84", "PIC16F84A", "PIC16F872", "PICTalk", "Custom 18", "Custom 28"}; break;
        case 3: names = {LoadStringResource(872)}; break;
        default: return;
    }
    for (const std::string& n : names) page->AddListItem(kChipTypeList, n, 0);
    // The USART chip is listed under its plain name.
    SelectByText(page, kChipTypeList, current == kUsartType ? std::string("PIC16F872") : current);
}

// Entries are a prefix from the string table plus the map key, such as "out" and 12 for "out12";
// GetPortNameForPinText takes them apart again, so both must use the same prefixes. Ports that are
// not enabled are left out, and a serial port is listed whether or not it is marked digital.
void CChip::FillPinList(PropertyPageHost* page) {
    if (!page) return;
    page->ClearList(kChipPinList);
    if (!model || model->Ports().empty()) return;
    for (const auto& [key, port] : model->DigitalInputMap())
        if (port->enabled && ((port->role == kRoleInput && port->digital) || IsSerialRole(port->role)))
            page->AddListItem(kChipPinList, LoadStringResource(kIdsPinIn) + std::to_string(key), 0);
    for (const auto& [key, port] : model->AnalogMap())
        if (port->enabled) page->AddListItem(kChipPinList, LoadStringResource(kIdsPinAnalog) + std::to_string(key), 0);
    for (const auto& [key, port] : model->OutputMap())
        if (port->enabled && (port->role == kRoleOutput || IsSerialRole(port->role)))
            page->AddListItem(kChipPinList, LoadStringResource(kIdsPinOut) + std::to_string(key), 0);
    // The earlier choice is kept while it is still listed. Otherwise the first entry takes over
    // and selectedPin follows it; with an empty list selectedPin stays as it was.
    if (selectedPin.empty() || SelectByText(page, kChipPinList, selectedPin) < 0) {
        page->SetListSelection(kChipPinList, 0);
        if (page->GetListCount(kChipPinList) > 0) selectedPin = page->GetListItemText(kChipPinList, 0);
    }
}

// Reverses the entry text built by FillPinList: the prefix picks the map and the digits after it
// are the key. "out12" has a prefix of 3 characters, so key 12 is looked up in the output map. An
// unknown prefix, a missing number or a key without a port gives an empty name.
std::string CChip::GetPortNameForPinText(const std::string& entry) const {
    if (entry.empty() || !model) return {};
    const CMCUBase::PortMap* map = nullptr;
    size_t prefix = 0;
    for (const auto& [id, m] : {std::pair{kIdsPinIn, &model->DigitalInputMap()},
                                std::pair{kIdsPinOut, &model->OutputMap()},
                                std::pair{kIdsPinAnalog, &model->AnalogMap()}}) {
        const std::string p = LoadStringResource(id);
        if (StartsWith(entry, p)) {
            map = m;
            prefix = p.size();
            break;
        }
    }
    // Without the digit test atoi would turn a text with no number into 0 and return the name of
    // pin 0.
    if (!map || prefix >= entry.size() || !std::isdigit(static_cast<unsigned char>(entry[prefix]))) return {};
    const CChipPort* port = PortAt(*map, std::atoi(entry.c_str() + prefix));
    return port ? port->name : std::string();
}

// --- Check boxes ---

void CChip::ShowPinChecks(PropertyPageHost* page) {
    if (!page || !model) return;
    for (const auto& [key, port] : model->DigitalInputMap()) {
        // The key indexes a table of eight ids, so a port outside 0 to 7 has no box here.
        if (key < 0 || key > 7) continue;
        const bool marked = port->enabled && ((port->role == kRoleInput && port->digital) || IsSerialRole(port->role));
        page->SetCheck(kChipInputCheckIds[key], marked ? 1 : 0);
    }
    // Eight boxes serve sixteen outputs: with the upper half shown, output 11 uses box 11 - 8 = 3.
    // A box whose output has no port is not touched, so it keeps its earlier mark.
    const int base = showOutputs8to15 ? 8 : 0;
    for (int i = base; i < base + 8; ++i)
        if (const CChipPort* port = PortAt(model->OutputMap(), i))
            page->SetCheck(kChipOutputCheckIds[i - base],
                           port->enabled && (port->role == kRoleOutput || IsSerialRole(port->role)) ? 1 : 0);
    for (const auto& [key, port] : model->AnalogMap()) {
        if (key < 0 || key > 7) continue;
        page->SetCheck(kChipAnalogCheckIds[key], port->enabled && !port->digital ? 1 : 0);
    }
    page->SetCheck(kChipSerialBox, IsSerialEnabled() ? 1 : 0);
    page->SetCheck(kChipResetBox, model->IsResetEnabled() ? 1 : 0);
    FillPinList(page);
    // Asks the next loading exchange to put the chosen pin's name in the Label box;
    // DoPropertyExchange clears it again.
    pageInitialised = 1;
}

// Removes marks that ShowPinChecks would leave behind when a new model has fewer ports. The output
// captions go back to 0 to 7, so the caller has to set showOutputs8to15 to 0 as well.
void CChip::ClearPinChecks(PropertyPageHost* page) {
    if (!page) return;
    for (int i = 0; i < 8; ++i) {
        page->SetCheck(kChipInputCheckIds[i], 0);
        page->SetCheck(kChipOutputCheckIds[i], 0);
        page->SetCheck(kChipAnalogCheckIds[i], 0);
        page->SetControlText(kChipOutputCheckIds[i], std::to_string(i));
    }
    for (int id : {kChipSerialBox, kChipResetBox, kChipOutputs8to15Box}) page->SetCheck(id, 0);
}

// Finds the port behind the box by the same mapping as OnPropertyCommand, including the offset of
// 8 for the upper outputs. With no model or no such port the box is disabled.
void CChip::UpdatePinCheckState(CmdUI& ui, bool editingAllowed) {
    const CChipPort* port = nullptr;
    if (model) {
        if (const int i = IndexOf(kChipInputCheckIds, ui.Id()); i >= 0)
            port = PortAt(model->DigitalInputMap(), i);
        else if (const int o = IndexOf(kChipOutputCheckIds, ui.Id()); o >= 0)
            port = PortAt(model->OutputMap(), o + (showOutputs8to15 ? 8 : 0));
        else if (const int a = IndexOf(kChipAnalogCheckIds, ui.Id()); a >= 0)
            port = PortAt(model->AnalogMap(), a);
    }
    // A serial pin is switched by the serial check box alone.
    ui.Enable(port && !IsSerialRole(port->role) && editingAllowed);
}

// --- The page ---

void CChip::InitPropertyPage(PropertyPageHost* page) {
    // The lists are filled and their selections set before the base class initialises its part of
    // the page.
    if (!page) return;
    FillRunList(page);
    FillChipTypeList(page, typeName);
    // Filled once, as its entries do not depend on the chip; the other lists are rebuilt on each
    // call.
    if (page->GetListCount(kChipComPortList) == 0)
        for (const char* port : kComPorts) page->AddListItem(kChipComPortList, port, 0);
    // The circuit counts ports from 1 and the list from 0, so port 3 selects index 2, "COM3".
    page->SetListSelection(kChipComPortList, circuit ? circuit->programmerPort - 1 : 0);
    // The list sorts its entries: they are added in that order.
    page->ClearList(kChipProgrammerList);
    for (int id : {kIdsChipFactory, kIdsMadLab, kIdsPicLogicator, kIdsRevolutionProgrammer})
        page->AddListItem(kChipProgrammerList, LoadStringResource(id), 0);
    if (SelectByText(page, kChipProgrammerList, circuit ? circuit->programmer : std::string()) < 0)
        page->SetListSelection(kChipProgrammerList, 0);
    // Has to be reset before ShowPinChecks, which uses it to choose the outputs the boxes stand
    // for.
    showOutputs8to15 = 0;
    ShowPinChecks(page);
    CComponent::InitPropertyPage(page);
}

// Runs in both directions: saving takes the page's choices, loading fills the controls. A type
// change is collected in newType and applied in step 7, after the other controls were read from
// the page as the user left it. If dx is not a property page host, page is null and the steps that
// read lists are skipped.
void CChip::DoPropertyExchange(PropertyExchange& dx) {
    auto* page = dynamic_cast<PropertyPageHost*>(&dx);
    std::string newType = typeName;
    bool changed = false;
    const bool saving = dx.IsSaving();

    // 1. The flowchart the chip runs.
    if (saving && page && page->GetListSelection(kChipRunList) >= 0) {
        const std::string chosen = page->GetListItemText(kChipRunList, page->GetListSelection(kChipRunList));
        if (chosen != flowchartName) {
            const std::string old = flowchartName;
            flowchartName = chosen;
            RefreshFlowchartProgram();
            // The flowchart given up loses its programmable mark before the new one gets it.
            // Either may be absent from the circuit, hence the null tests.
            if (CFlowStart* oldHead = FindFlowStart(circuit, old)) oldHead->SetProgrammable(0);
            if (CFlowStart* newHead = FindFlowStart(circuit, chosen)) newHead->SetProgrammable(1);
        }
    }

    // 2. The family radios.
    const int family = GetMcuClassIndex(typeName);
    int chosenFamily = family;
    for (int i = 0; i < 4; ++i) {
        // The flag goes in as the present family and is read back after the exchange. If no radio
        // is on, chosenFamily stays at the present family and nothing changes.
        bool on = i == family;
        dx.ExchangeCheck(kFamilyRadios[i], on);
        if (saving && on) chosenFamily = i;
    }
    if (saving && chosenFamily != family) {
        newType = SelectDefaultTypeForFamily(chosenFamily);
        // Refilling the list also selects the new default type. Step 3 reads that selection, so
        // without this call it would find an entry of the old family and put it back into newType.
        FillChipTypeList(page, newType);
        changed = true;
        const std::string programmer = ProgrammerOfType(newType);
        if (circuit && !programmer.empty()) circuit->SetChipSettingText(programmer);
    }

    // 3. The type list.
    if (saving && page && page->GetListSelection(kChipTypeList) >= 0) {
        const std::string text = page->GetListItemText(kChipTypeList, page->GetListSelection(kChipTypeList));
        // The USART chip is listed as "PIC16F872". Finding that text selected is therefore no
        // change, and the chip keeps its USART type.
        if (text != typeName && (typeName != kUsartType || text != "PIC16F872")) {
            newType = text;
            changed = true;
        }
    }

    // 4. The COM port and the programmer.
    if (saving && page && circuit) {
        const int portIndex = page->GetListSelection(kChipComPortList);
        // No selection keeps the circuit's present port; otherwise index 0 means port 1.
        const int com = portIndex >= 0 ? portIndex + 1 : circuit->programmerPort;
        const int progIndex = page->GetListSelection(kChipProgrammerList);
        const std::string prog = progIndex >= 0 ? page->GetListItemText(kChipProgrammerList, progIndex) : circuit->programmer;
        if (com != circuit->programmerPort || prog != circuit->programmer) {
            // A type that brings its own programmer overrides the one picked in the list. When the
            // type is changing in this same exchange, the new type decides.
            const std::string own = ProgrammerOfType(changed ? newType : typeName);
            circuit->SetChipSettingText(own.empty() ? prog : own);
            circuit->programmerPort = com;
        }
    }

    // 5. The pin list; its Label box follows the pin chosen.
    if (saving && page && model && !model->Ports().empty() && page->GetListSelection(kChipPinList) >= 0) {
        const std::string text = page->GetListItemText(kChipPinList, page->GetListSelection(kChipPinList));
        // The Label box is rewritten when another pin is chosen, not on each exchange, which would
        // wipe out a name still being typed.
        if (text != selectedPin) {
            selectedPin = text;
            page->SetControlText(kChipLabelBox, GetPortNameForPinText(selectedPin));
        }
    }

    // 6. Loading: the Label box shows the chosen pin's name once after the
    // checks were shown, and whenever a name is being typed on the sheet
    // (the pin's own label); otherwise it keeps what the user is typing.
    if (!saving && (pageInitialised || (page && page->IsSheetEditorFocused()))) {
        pageInitialised = 0;
        // A local copy is exchanged, so nothing reaches the port from here; an edited name is
        // applied in OnPropertyCommand.
        std::string label = GetPortNameForPinText(selectedPin);
        dx.ExchangeText(kChipLabelBox, label);
    }

    // 7. A new type: a new model and a fresh page.
    if (changed && SetChipType(newType)) {
        ResizeToModel(0);
        showOutputs8to15 = 0;
        ClearPinChecks(page);
        ShowPinChecks(page);
        if (CFlowStart* head = FindFlowStart(circuit, flowchartName)) head->RefreshBasicViewers(1);
    }

    CComponent::DoPropertyExchange(dx);
}

// Handles an edit at the moment it is made, straight on the model. Without a page or a model, and
// for controls this class does not know, the base class gets the command.
void CChip::OnPropertyCommand(PropertyPageHost* page, int controlId) {
    if (!page || !model) {
        CComponent::OnPropertyCommand(page, controlId);
        return;
    }
    // Only the check boxes have a check state to read.
    const auto checked = [&] { return page->GetCheck(controlId) != 0; };
    switch (controlId) {
        case kChipLabelBox: {
            if (!page->HasControl(kChipLabelBox)) return;
            // The box reports one edit twice: the second report only resets.
            static std::string lastText = "\n";
            // The old name is looked up before the rename, as both the port and its label on the
            // sheet are found by it.
            const std::string old = GetPortNameForPinText(selectedPin);
            const std::string text = page->GetControlText(kChipLabelBox);
            if (text == lastText) {
                lastText = "\n";
                return;
            }
            lastText = text;
            if (text == old) return;
            if (IsValidPinLabel(text)) {
                model->RenamePort(old, text);
                RenamePinLabel(old, text);
                RefreshFlowchartProgram();
            } else {
                ShowNameInUseWarning();
            }
            return;
        }
        case kChipSerialBox:
            // Serial mode changes more than its own box: pins shown as serial appear in the input
            // and output checks and in the pin list, so the whole page is shown again and the
            // flowchart program refreshed.
            model->SetSerialMode(checked(), FullScale());
            ResizeToModel(0);
            ShowPinChecks(page);
            RefreshFlowchartProgram();
            return;
        case kChipResetBox:
            // A model may have no reset port. Its value is set to 0 on switching either way, so no
            // earlier level stays behind.
            if (CChipPort* reset = model->ResetPort()) {
                reset->enabled = checked() ? 1 : 0;
                reset->value = 0;
            }
            ResizeToModel(0);
            return;
        case kChipOutputs8to15Box:
            // Changes which outputs the eight boxes stand for, not the model. The captions become
            // 8 to 15 or 0 to 7 to match, and the checks are read again for that half.
            showOutputs8to15 = checked() ? 1 : 0;
            for (int i = 0; i < 8; ++i)
                page->SetControlText(kChipOutputCheckIds[i], std::to_string(i + (showOutputs8to15 ? 8 : 0)));
            ShowPinChecks(page);
            return;
        default: break;
    }
    // What remains is a pin box. Its table gives the kind of port and its position the pin; with
    // the upper half shown, output box 3 switches output 11.
    if (const int i = IndexOf(kChipInputCheckIds, controlId); i >= 0) {
        model->SetDigitalInputPort(i, checked());
    } else if (const int o = IndexOf(kChipOutputCheckIds, controlId); o >= 0) {
        model->SetOutputPort(o + (showOutputs8to15 ? 8 : 0), checked());
    } else if (const int a = IndexOf(kChipAnalogCheckIds, controlId); a >= 0) {
        model->SetAnalogInputPort(a, checked());
    } else {
        CComponent::OnPropertyCommand(page, controlId);
        return;
    }
    ResizeToModel(0);
    // The boxes are read back from the model, so they show the state it ended up with, including
    // pins other than the one clicked.
    ShowPinChecks(page);
}

// Returns 1 for the controls settled here and leaves the rest to the base class. Every control
// handled here also needs editing to be allowed.
int CChip::OnUpdatePropertyControl(CmdUI& ui) {
    const int id = ui.Id();
    const bool editing = IsEditingAllowed();
    if (IndexOf(kChipInputCheckIds, id) >= 0 || IndexOf(kChipOutputCheckIds, id) >= 0 ||
        IndexOf(kChipAnalogCheckIds, id) >= 0) {
        UpdatePinCheckState(ui, editing);
        return 1;
    }
    const std::string generic = LoadStringResource(872);
    switch (id) {
        // The generic family lists a single type, so there is nothing to choose.
        case kChipTypeList: ui.Enable(typeName != generic && editing); return 1;
        case kChipComPortList: ui.Enable(editing); return 1;
        // Other types leave the programmer list disabled; for PICAXE and STAMP types the exchange
        // takes the programmer from the type.
        case kChipProgrammerList: ui.Enable(model && model->IsPlainPicType() && editing); return 1;
        case kChipSerialBox: ui.Enable(model && model->HasSerialPorts() && editing); return 1;
        case kChipResetBox: ui.Enable(model && model->HasResetPort() && editing); return 1;
        case kChipOutputs8to15Box: ui.Enable(typeName == generic && editing); return 1;
        default: return CComponent::OnUpdatePropertyControl(ui);
    }
}

}  // namespace KX_CHIP
