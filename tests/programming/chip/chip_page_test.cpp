// The chip's property page on the headless page: opening it, the family,
// type, port and programmer choices, pin names, the Outputs 8-15 switch,
// serial pins, the Run list and the enabling rules.
#include <gtest/gtest.h>

#include "chip_fixture.h"
#include "core/context.h"
#include "platform/string_table.h"
#include "programming/flowchart/flow_start.h"
#include "support/core/fake_cmd_ui.h"
#include "support/core/fake_property_page.h"
#include "support/flowchart/flowchart_designs.h"

namespace {

using namespace KX_CHIP;

// Checks a chip's property page by playing the user on a fake page. Open puts the template's
// controls on the page, places a chip and lets it fill the page; the tests then change controls
// and either report a command to the chip or run a saving exchange. Results are read from three
// places: the page, the chip with its model, and the design, which holds the programmer and its
// port. A test has one page, so opening a second chip fills the same lists again.
class ChipPageTest : public chip_test::ChipFixture {
protected:
    // Opens the page of a chip of the type.
    CChip* Open(const std::string& type) {
        // The template's boxes and radios.
        for (int id : {kChipLabelBox, kChipFamilyStamp, kChipFamilyPicaxe, kChipFamilyPic, kChipFamilyGeneric})
            page.AddControl(id);
        CChip* chip = Place(type);
        chip->InitPropertyPage(&page);
        return chip;
    }
    // The saving flag turns the exchange that otherwise loads the page into one that stores it. It
    // is put back afterwards so that a later exchange in the same test loads again.
    void Save(CChip* chip) {
        page.saving = true;
        chip->DoPropertyExchange(page);
        page.saving = false;
    }
    // The page answers a negative index when nothing is selected. That becomes "(none)", so a test
    // can tell it apart from a selected entry whose text is empty.
    std::string Selected(int list) const {
        const int i = page.GetListSelection(list);
        return i < 0 ? std::string("(none)") : page.GetListItemText(list, i);
    }
    std::vector<std::string> Items(int list) const {
        std::vector<std::string> out;
        for (int i = 0; i < page.GetListCount(list); ++i) out.push_back(page.GetListItemText(list, i));
        return out;
    }
    // Asks the chip through a fresh command object each time, so the answer for one control can't
    // leak into the next query.
    int Enabled(CChip* chip, int id) {
        FakeCmdUI cmd(id);
        chip->OnUpdatePropertyControl(cmd);
        return cmd.enabled;
    }
    // Writes all four radios, because the loading exchange has already checked the chip's own
    // family. Setting just the new one would leave two families checked when the page is saved.
    void ChooseFamily(int radio) {
        for (int id : {kChipFamilyStamp, kChipFamilyPicaxe, kChipFamilyPic, kChipFamilyGeneric})
            page.SetCheck(id, id == radio ? 1 : 0);
    }
    // FAIL returns from this helper alone. A test that asks for a missing entry runs on with the
    // old selection, so its later checks may fail as well.
    void Choose(int list, const std::string& text) {
        for (int i = 0; i < page.GetListCount(list); ++i)
            if (page.GetListItemText(list, i) == text) return page.SetListSelection(list, i);
        FAIL() << text << " is not offered";
    }

    FakePropertyPage page;
};

TEST_F(ChipPageTest, ANewChipsPageOpensOnItsFamilyTypeAndPort) {
    CChip* chip = Open("PICAXE18");
    EXPECT_EQ(page.GetCheck(kChipFamilyPicaxe), 0);  // the radios are set by the loading exchange
    chip->DoPropertyExchange(page);
    EXPECT_EQ(page.GetCheck(kChipFamilyPicaxe), 1);
    EXPECT_EQ(page.GetCheck(kChipFamilyPic), 0);
    EXPECT_EQ(Items(kChipTypeList), (std::vector<std::string>{"PICAXE08", "PICAXE18", "PICAXE18A", "PICAXE18X",
                                                              "PICAXE28", "PICAXE28A", "PICAXE28X"}));
    EXPECT_EQ(Selected(kChipTypeList), "PICAXE18");
    EXPECT_EQ(Selected(kChipComPortList), "COM1");
    // The programmers are listed and one is selected even for a PICAXE, whose list is disabled.
    // The PIC16F84 opened below has the same list enabled.
    EXPECT_EQ(Items(kChipProgrammerList),
              (std::vector<std::string>{"Chip Factory", "MadLab PICLAB", "PIC Logicator", "Revolution Programmer"}));
    EXPECT_EQ(Selected(kChipProgrammerList), "Chip Factory");
    EXPECT_EQ(Enabled(chip, kChipProgrammerList), 0);
    EXPECT_EQ(Enabled(chip, kChipTypeList), 1);
    EXPECT_EQ(Enabled(chip, kChipComPortList), 1);
    EXPECT_EQ(Enabled(chip, kChipOutputs8to15Box), 0);
    // The pins in use, inputs first, and the Label box on the first.
    EXPECT_EQ(Selected(kChipPinList), "in0");
    EXPECT_EQ(page.GetControlText(kChipLabelBox), chip->GetPortNameForPinText("in0"));
    EXPECT_FALSE(page.GetControlText(kChipLabelBox).empty());

    // The design's programmer and port are selected when the page opens.
    design->programmer = "Revolution Programmer";
    // Programmer and port belong to the design, not to the chip, so a chip opened afterwards shows
    // them. Port number 4 selects the entry "COM4".
    design->programmerPort = 4;
    CChip* pic = Open("PIC16F84");
    EXPECT_EQ(Selected(kChipProgrammerList), "Revolution Programmer");
    EXPECT_EQ(Selected(kChipComPortList), "COM4");
    EXPECT_EQ(Enabled(pic, kChipProgrammerList), 1);
}

TEST_F(ChipPageTest, FamilyTypePortAndProgrammerChoices) {
    // One user session on the page. A 0 or an empty string leaves that control as the loading
    // exchange set it, so a row shows the effect of the choices it names.
    struct Case {
        std::string type;
        int family;              // radio chosen, 0: none
        std::string typeChoice;  // type list entry chosen, empty: none
        std::string port;        // COM list entry chosen, empty: none
        std::string programmer;  // programmer entry chosen, empty: none
        std::string newType;
        int newPort;
        std::string newProgrammer;
    };
    // A new family brings its default type: PIC gives PIC16F872, Stamp gives STAMP1, PICAXE gives
    // PICAXE18. The stored programmer follows the new type: "PICAXE" and "STAMP Controller" are
    // fixed names for their families, while PIC types store the list's selection. Choosing
    // PIC16F872 on a PIC16F872_USART keeps the USART type, since the list shows both under one
    // name.
    const std::vector<Case> cases = {
        {"PICAXE18", kChipFamilyPic, "", "", "", "PIC16F872", 1, "Chip Factory"},
        {"PICAXE18", kChipFamilyStamp, "", "", "", "STAMP1", 1, "STAMP Controller"},
        {"PIC16F84", kChipFamilyPicaxe, "", "", "", "PICAXE18", 1, "PICAXE"},
        {"PIC16F84", 0, "", "COM3", "MadLab PICLAB", "PIC16F84", 3, "MadLab PICLAB"},
        {"PICAXE08", 0, "", "COM3", "", "PICAXE08", 3, "PICAXE"},
        // The Programmer list never holds "- Select -": any save stores a
        // programmer.
        {"PICAXE18", 0, "PICAXE28X", "", "", "PICAXE28X", 1, "PICAXE"},
        {"PIC16F84", 0, "Custom 28", "COM2", "", "Custom 28", 2, "Chip Factory"},
        {"PIC16F872_USART", 0, "PIC16F872", "", "", "PIC16F872_USART", 1, "Chip Factory"},
        {"PIC16F872_USART", 0, "PICTalk", "", "", "PICTalk", 1, "Chip Factory"},
        {"STAMP1", 0, "STAMP1 (ext. PBASIC)", "COM4", "", "STAMP1 (ext. PBASIC)", 4, "STAMP Controller"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " -> " + c.newType);
        // Each row needs a new design and page because a save writes to the design. Port 3 stored
        // by the PICAXE08 row would otherwise still be selected in the PICAXE28X row, which
        // expects port 1.
        design = NewElectronicDesign();
        page = FakePropertyPage();
        CChip* chip = Open(c.type);
        // Opening the page leaves the family radios unchecked; this exchange sets them. Without it
        // a row that chooses no family would be saved with no radio checked.
        chip->DoPropertyExchange(page);
        if (c.family) ChooseFamily(c.family);
        if (!c.typeChoice.empty()) Choose(kChipTypeList, c.typeChoice);
        if (!c.port.empty()) Choose(kChipComPortList, c.port);
        if (!c.programmer.empty()) Choose(kChipProgrammerList, c.programmer);
        Save(chip);
        EXPECT_EQ(chip->typeName, c.newType);
        // The type name and the model are separate, so both are checked: a save that changed the
        // name but kept the old model would leave the chip with the wrong pins.
        ASSERT_NE(chip->GetModel(), nullptr);
        EXPECT_EQ(chip->GetModel()->GetTypeName(), c.newType);
        EXPECT_EQ(design->programmerPort, c.newPort);
        EXPECT_EQ(design->programmer, c.newProgrammer);
    }
}

TEST_F(ChipPageTest, TheTypeListHoldsTheFamilyOfTheType) {
    // The list depends on the family of the type, the selection on the type itself. Case is
    // ignored, so "picaxe28a" selects "PICAXE28A". PIC12F629 gets the PIC list but matches no
    // entry, and Z80 belongs to no family, so its list is empty.
    const struct {
        std::string type;
        std::vector<std::string> items;
        std::string selected;
    } cases[] = {
        {"STAMP1 (ext. PBASIC)", {"STAMP1", "STAMP1 (ext. PBASIC)"}, "STAMP1 (ext. PBASIC)"},
        {"picaxe28a", {"PICAXE08", "PICAXE18", "PICAXE18A", "PICAXE18X", "PICAXE28", "PICAXE28A", "PICAXE28X"},
         "PICAXE28A"},
        {"PIC16F872_USART", {"PIC16F84", "PIC16F84A", "PIC16F872", "PICTalk", "Custom 18", "Custom 28"}, "PIC16F872"},
        {"PIC12F629", {"PIC16F84", "PIC16F84A", "PIC16F872", "PICTalk", "Custom 18", "Custom 28"}, "(none)"},
        {"Custom 18", {"PIC16F84", "PIC16F84A", "PIC16F872", "PICTalk", "Custom 18", "Custom 28"}, "Custom 18"},
        {"Generic", {"Generic"}, "Generic"},
        {"Z80", {}, "(none)"},
    };
    // The chip stays a PICAXE18 throughout. The list must follow the type passed in, not the type
    // of the chip that fills it.
    CChip* chip = Place("PICAXE18");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // A stale entry shows that filling clears the list first. This holds for "Z80" too, where
        // nothing is added afterwards and the list must end empty.
        page.AddListItem(kChipTypeList, "left over", 0);
        chip->FillChipTypeList(&page, c.type);
        EXPECT_EQ(Items(kChipTypeList), c.items);
        EXPECT_EQ(Selected(kChipTypeList), c.selected);
    }
}

TEST_F(ChipPageTest, ALabelReportedTwiceRenamesOnce) {
    CChip* chip = Open("PICAXE18");
    const std::string old = chip->GetPortNameForPinText("in0");
    // Changing the text renames nothing by itself; the command does. The name of in0 then goes
    // from old to Button by the first report, back to old by hand, stays old at the second report
    // and becomes Button at the third.
    page.SetControlText(kChipLabelBox, "Button");
    chip->OnPropertyCommand(&page, kChipLabelBox);
    EXPECT_EQ(chip->GetPortNameForPinText("in0"), "Button");
    // Renamed back on the model, the same report comes again: only the
    // remembered text is reset.
    chip->GetModel()->RenamePort("Button", old);
    chip->OnPropertyCommand(&page, kChipLabelBox);
    EXPECT_EQ(chip->GetPortNameForPinText("in0"), old);
    // A third report of that text renames again.
    chip->OnPropertyCommand(&page, kChipLabelBox);
    EXPECT_EQ(chip->GetPortNameForPinText("in0"), "Button");
    // A name in use is refused with its warning.
    ui.messages.clear();
    // The name of out0 is taken on the same model, so in0 must keep "Button".
    page.SetControlText(kChipLabelBox, chip->GetPortNameForPinText("out0"));
    chip->OnPropertyCommand(&page, kChipLabelBox);
    EXPECT_EQ(chip->GetPortNameForPinText("in0"), "Button");
    EXPECT_EQ(ui.messages, std::vector<std::string>{LoadStringResource(881)});
}

// The Label box keeps what the user types, except once after the checks
// were shown and while a name is being typed on the sheet: then it shows
// the chosen pin's name again.
TEST_F(ChipPageTest, TheLabelBoxFollowsTheSheetOnlyWhileItsEditorHasTheFocus) {
    CChip* chip = Open("PICAXE18");
    chip->DoPropertyExchange(page);  // the first loading exchange after opening
    const std::string name = chip->GetPortNameForPinText("in0");
    ASSERT_EQ(page.GetControlText(kChipLabelBox), name);
    // The rows run in this order on one page. The first shows that typed text survives an
    // exchange, the second that the focus brings the pin's name back, and the third that this
    // refresh ends once the focus is gone.
    const struct {
        bool editorFocused;
        bool refreshed;
    } cases[] = {{false, false}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.editorFocused ? "editor focused" : "no editor");
        page.SetControlText(kChipLabelBox, "half typ");
        page.sheetEditorFocused = c.editorFocused;
        chip->DoPropertyExchange(page);
        EXPECT_EQ(page.GetControlText(kChipLabelBox), c.refreshed ? name : "half typ");
    }
}

TEST_F(ChipPageTest, PinEntriesNameTheirPorts) {
    CChip* chip = Place("PICAXE28X");
    const CMCUBase& m = *chip->GetModel();
    // An entry is a kind followed by a port number, looked up in the map of that kind: "ain2" is
    // key 2 of the analog map. A number the chip lacks, a missing number, an unknown kind and an
    // empty entry all give an empty name.
    const struct {
        std::string entry;
        std::string name;
    } cases[] = {
        {"in0", m.DigitalInputMap().at(0)->name}, {"out7", m.OutputMap().at(7)->name},
        {"ain2", m.AnalogMap().at(2)->name},     {"in99", ""},
        {"out", ""},                             {"pin3", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(chip->GetPortNameForPinText(c.entry), c.name) << c.entry;
}

TEST_F(ChipPageTest, OutputsEightToFifteenOnAGenericChip) {
    CChip* chip = Open("Generic");
    EXPECT_EQ(Enabled(chip, kChipOutputs8to15Box), 1);
    EXPECT_EQ(Enabled(chip, kChipTypeList), 0);
    page.SetCheck(kChipOutputs8to15Box, 1);
    chip->OnPropertyCommand(&page, kChipOutputs8to15Box);
    // The eight output boxes are used twice. With the switch on, box i stands for output i + 8, so
    // box 3 is labelled "11" and switches output 11.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(page.GetControlText(kChipOutputCheckIds[i]), std::to_string(i + 8));
    const CMCUBase::PortMap& outs = chip->GetModel()->OutputMap();
    ASSERT_TRUE(outs.count(11));
    // Output 3 is the port box 3 stands for while the switch is off. Its state is kept to show
    // that the command reaches output 11 and leaves output 3 alone.
    const int before0 = outs.at(3)->enabled;
    page.SetCheck(kChipOutputCheckIds[3], 0);
    chip->OnPropertyCommand(&page, kChipOutputCheckIds[3]);
    EXPECT_EQ(outs.at(11)->enabled, 0);
    EXPECT_EQ(outs.at(3)->enabled, before0);
    page.SetCheck(kChipOutputCheckIds[3], 1);
    chip->OnPropertyCommand(&page, kChipOutputCheckIds[3]);
    EXPECT_EQ(outs.at(11)->enabled, 1);
    EXPECT_EQ(page.GetCheck(kChipOutputCheckIds[3]), 1);
}

TEST_F(ChipPageTest, ASerialReceivePinIsMarkedAndDisabled) {
    CChip* chip = Open("PIC16F872_USART");
    EXPECT_EQ(Enabled(chip, kChipSerialBox), 1);
    page.SetCheck(kChipSerialBox, 1);
    chip->OnPropertyCommand(&page, kChipSerialBox);
    const CChipPort* receive = chip->GetModel()->SerialReceivePort();
    ASSERT_NE(receive, nullptr);
    const int key = chip->GetModel()->GetPortNumberOf(receive);
    // The key indexes the table of eight input boxes below, so the range must be asserted before
    // it is used.
    ASSERT_GE(key, 0);
    ASSERT_LT(key, 8);
    EXPECT_EQ(page.GetCheck(kChipInputCheckIds[key]), 1);
    // The box is shown checked but can't be changed: while serial mode is on, the receive pin is
    // not the user's to switch off.
    EXPECT_EQ(Enabled(chip, kChipInputCheckIds[key]), 0);
    EXPECT_EQ(page.GetCheck(kChipSerialBox), 1);
    // Another input stays switchable.
    EXPECT_EQ(Enabled(chip, kChipInputCheckIds[0]), 1);
}

TEST_F(ChipPageTest, AnEditLockedDesignDisablesTheChoicesUnlessTheChipAllowsIt) {
    CChip* chip = Open("PIC16F84");
    design->SetStoredFlags(design->GetStoredFlags() | kDesignEditLocked);
    for (int id : std::vector<int>{kChipTypeList, kChipComPortList, kChipProgrammerList, kChipInputCheckIds[0]})
        EXPECT_EQ(Enabled(chip, id), 0) << id;
    // The option on the part outweighs the lock on the design, so the same four controls become
    // available although the design stays locked.
    chip->options |= kPartMayChangeValueWhenLocked;
    for (int id : std::vector<int>{kChipTypeList, kChipComPortList, kChipProgrammerList, kChipInputCheckIds[0]})
        EXPECT_EQ(Enabled(chip, id), 1) << id;
    // A box whose pin the chip lacks is never enabled.
    EXPECT_EQ(Enabled(chip, kChipAnalogCheckIds[0]), 0);
}

TEST_F(ChipPageTest, TheRunListLeavesOutFlowchartsOtherChipsRun) {
    FlowchartLayout layout(*design);
    auto* first = layout.Head(new CFlowStart, CPoint(100, 100));
    auto* second = layout.Head(new CFlowStart, CPoint(300, 100));
    // The list tells flowcharts apart by name, so the rest of the test means nothing unless the
    // two starts have different names.
    ASSERT_NE(first->name, second->name);
    CChip* other = Place("PICAXE18", CPoint(500, 0));
    other->flowchartName = first->name;
    CChip* chip = Open("PICAXE18");
    // Placement has already given the chip a name, so it is replaced before the list is filled.
    // The chip's own flowchart stays listed; the first is missing because another chip runs it.
    chip->flowchartName = second->name;
    chip->FillRunList(&page);
    EXPECT_EQ(Items(kChipRunList), std::vector<std::string>{second->name});
    EXPECT_EQ(Selected(kChipRunList), second->name);

    auto bare = NewElectronicDesign();
    // The swap keeps the first design alive in `bare` until the test ends, so the parts placed on
    // it are not destroyed halfway through.
    design.swap(bare);
    CChip* alone = Place("PICAXE18");
    alone->FillRunList(&page);
    // With no flowchart on the design the list still offers "Flowchart 1", and nothing is
    // selected. The entry left from the first design is gone.
    EXPECT_EQ(Items(kChipRunList), std::vector<std::string>{"Flowchart 1"});
    EXPECT_EQ(page.GetListSelection(kChipRunList), -1);
}

}  // namespace
