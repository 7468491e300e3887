// The chip in design files and as an XML element: round trips of every
// type, the two older layouts from byte fixtures, damaged records that are
// refused, and the element checked by xmllint against the grammar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../../components/electronic/electronic_fixture.h"
#include "chip_fixture.h"
#include "../../export/xml_check.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/context.h"
#include "core/terminal.h"
#include "export/xml_exporter.h"
#include "platform/archive.h"
#include "programming/chip/chip.h"
#include "programming/chip/mcu_models.h"
#include "text/flow_meter_message.h"
#include "platform/numbers/number.h"

using namespace KX_CHIP;

namespace {

// Files of any version can be made up here field by field. The archive stores values without
// names, so the number and width of the fields written must match what the reader takes, or
// everything after the first difference is read from the wrong place.
class ChipFileTest : public chip_test::ChipFixture {
protected:
    // The chip's component part as the version word's reader expects it,
    // then the record that `fields` writes; read back into a new chip.
    template <class Fields>
    std::unique_ptr<CChip> ReadRecord(uint16_t version, Fields fields, std::string* refused = nullptr) {
        // The version is global state that both the writing and the reading look at. It is put
        // back at the end, so the tests that follow do not inherit an old one.
        const uint16_t saved = Ctx().fileVersion;
        Ctx().fileVersion = version;
        std::vector<uint8_t> bytes;
        {
            // The block ends the writing archive before its bytes are read.
            CArchive out(bytes);
            CChip base;
            // The qualified call writes only the component's part of the chip; the chip's own
            // record then comes from `fields`, in whatever layout the test wants.
            base.CComponent::Serialize(out);
            fields(out);
        }
        auto chip = std::make_unique<CChip>();
        CArchive in(bytes.data(), bytes.size());
        try {
            chip->Serialize(in);
        } catch (const CArchiveException& e) {
            // A refused record comes back as a null pointer with the reader's message in
            // `refused`. Other kinds of exception are not caught and fail the test.
            if (refused) *refused = e.what();
            chip.reset();
        }
        Ctx().fileVersion = saved;
        return chip;
    }
    // These three fill the places of stored fields whose content the tests do not check. Their
    // counts are part of the layout, so changing one shifts all that follows.
    static void Strings(CArchive& ar, int n) {
        for (int i = 0; i < n; ++i) ar << std::string("x");
    }
    static void Dwords(CArchive& ar, int n) {
        for (int i = 0; i < n; ++i) ar << static_cast<uint32_t>(0);
    }
    static void Numbers(CArchive& ar, int n) {
        for (int i = 0; i < n; ++i) ar << CNumber();
    }
};

TEST_F(ChipFileTest, EveryTypeRoundTripsWithItsPortStates) {
    std::vector<CChip*> chips;
    int x = 0;
    for (const std::string& type : ChipTypeNames()) {
        CChip* chip = Place(type, CPoint(x, 0));
        x += 300;
        CMCUBase* m = chip->GetModel();
        ASSERT_NE(m, nullptr) << type;
        // A disabled output, serial mode where the type has it, a renamed
        // port, a set value and part of a bit stream.
        m->SetOutputPort(m->OutputMap().begin()->first, 0);
        // Not every type has serial ports, so the mode is switched on only where the model offers
        // it.
        if (m->HasSerialPorts()) m->SetSerialMode(true, 255);
        m->RenamePort(m->Ports().front().name, "Sensor");
        m->Ports().back().value = 255;
        m->SetResetEnabled(1);
        // The pins are brought into line with the changed model before saving, since the number
        // and bounds of the pins are compared after loading.
        chip->ResizeToModel(1);
        chip->serialSending = 1;
        chip->serialIndex = 3;
        chip->serialCount = 19;
        chip->serialBits[4] = 1;
        chips.push_back(chip);
    }
    auto loaded = electronic_test::RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    for (size_t i = 0; i < chips.size(); ++i) {
        CChip* before = chips[i];
        CChip* after = nullptr;
        // The loaded chips are matched by flowchart name and not by position, so the test does not
        // depend on their order in the file. The loop ends when there is no n-th chip.
        for (int n = 0; CChip* c = electronic_test::Find<CChip>(*loaded, n); ++n)
            if (c->flowchartName == before->flowchartName) after = c;
        ASSERT_NE(after, nullptr) << before->flowchartName;
        SCOPED_TRACE(before->typeName);
        EXPECT_EQ(after->typeName, before->typeName);
        EXPECT_EQ(after->flowchartName, before->flowchartName);
        EXPECT_EQ(after->serialSending, 1);
        EXPECT_EQ(after->serialIndex, 3);
        EXPECT_EQ(after->serialCount, 19);
        EXPECT_EQ(after->serialBits, before->serialBits);
        const auto& a = before->GetModel()->Ports();
        const auto& b = after->GetModel()->Ports();
        // The sizes must agree before the loop, which uses one index for both lists.
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(b[k].name, a[k].name) << k;
            EXPECT_EQ(b[k].role, a[k].role) << k;
            EXPECT_EQ(b[k].digital, a[k].digital) << k;
            EXPECT_EQ(b[k].value, a[k].value) << k;
            EXPECT_EQ(b[k].enabled, a[k].enabled) << k;
        }
        EXPECT_EQ(after->bounds, before->bounds);
        EXPECT_EQ(after->InputTerminals().size(), before->InputTerminals().size());
        EXPECT_EQ(after->OutputTerminals().size(), before->OutputTerminals().size());
        EXPECT_EQ(after->IsSerialEnabled(), before->IsSerialEnabled());
    }
}

TEST_F(ChipFileTest, TheMiddleLayoutChoosesTheTypeByKind) {
    // The names and roles as the record stores them, 0 for an input and 1 for an output. Together
    // they must fit the ports of the type that the kind selects.
    const std::vector<std::pair<std::string, int>> stored = {
        {"Input0", 0}, {"Input1", 0}, {"Input2", 0}, {"Input3", 0}, {"Output0", 1}, {"Output1", 1},
        {"Output2", 1}, {"Output3", 1}, {"Output4", 1}, {"Output5", 1}, {"Output6", 1}, {"Output7", 1}};
    auto chip = ReadRecord(0x20B0, [&](CArchive& ar) {
        Strings(ar, 1);
        ar << std::string("Conveyor");
        Strings(ar, 5);
        Dwords(ar, 1);
        Numbers(ar, 2);
        Strings(ar, 1);
        Dwords(ar, 2);
        // The number of ports stands well before the ports themselves and has 16 bits in this
        // layout.
        ar << static_cast<uint16_t>(stored.size());
        Dwords(ar, 2 + 3 + 1);
        ar << static_cast<int32_t>(1);  // the kind: PIC16F84
        Dwords(ar, 1);
        Numbers(ar, 3);
        Dwords(ar, 3);
        Strings(ar, 1);
        Dwords(ar, 1 + 2);
        // The state of a half-sent packet: sending, at bit 2 of 19. The bits themselves come at
        // the very end of the record, after the ports.
        ar << static_cast<int32_t>(1) << static_cast<uint32_t>(2) << static_cast<uint32_t>(19);
        Dwords(ar, 1);
        for (const auto& [name, role] : stored) {
            // No enabled flag in these files; each port is followed by an
            // object that is dropped.
            ar << name << static_cast<int32_t>(1) << static_cast<int32_t>(name == "Output2" ? 255 : 0)
               << static_cast<int32_t>(role);
            // An empty object keeps the place of the one that follows each port; without it the
            // next port's name would be read from the wrong bytes.
            ar.WriteObject(nullptr);
        }
        // The bits alternate, so bit 1 is set and a stream read one place off would show.
        for (int b = 0; b < CChip::kSerialBits; ++b) ar << static_cast<int32_t>(b % 2);
    });
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->typeName, "PIC16F84");
    EXPECT_EQ(chip->flowchartName, "Conveyor");
    EXPECT_EQ(chip->serialSending, 1);
    EXPECT_EQ(chip->serialIndex, 2);
    EXPECT_EQ(chip->serialCount, 19);
    EXPECT_EQ(chip->serialBits[1], 1);
    ASSERT_NE(chip->GetModel(), nullptr);
    for (const auto& [name, role] : stored) {
        CChipPort port;
        ASSERT_EQ(chip->GetModel()->GetPort(name, port), 1) << name;
        // The record has no enabled flag, so the 1 is supplied by the reader; a port left at 0
        // would lose its pin.
        EXPECT_EQ(port.enabled, 1) << name;
        EXPECT_EQ(port.role, role) << name;
    }
    EXPECT_EQ(chip->GetPortValueByName("Output2"), 255);
}

TEST_F(ChipFileTest, TheOldestLayoutMakesAStampWithRebuiltPins) {
    auto chip = ReadRecord(0x2082, [&](CArchive& ar) {
        for (int i = 0; i < 8; ++i) ar << static_cast<int32_t>(i);
        Strings(ar, 1);
        ar << std::string("Lights");
        Strings(ar, 13);
        ar << static_cast<int32_t>(0);
        // The ports are stored as A0 to A3 and then B0 to B3, each after an object that is empty
        // here. The reader puts them in the model's order, with the B names first and reversed.
        for (const char* name : {"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3"}) {
            ar.WriteObject(nullptr);
            ar << std::string(name);
        }
    });
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->typeName, "STAMP1");
    EXPECT_EQ(chip->flowchartName, "Lights");
    EXPECT_EQ(chip->relayoutAfterLoad, 1);
    std::vector<std::string> names;
    // The record has no name for the reset port, so it is left out of the comparison.
    for (const CChipPort& p : chip->GetModel()->Ports())
        if (p.role != kRoleReset) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B3", "B2", "B1", "B0", "A0", "A1", "A2", "A3"}));
    // After loading the pins are made from the ports.
    chip->SetCircuit(design.get());
    chip->AfterLoad(design.get(), 0);
    EXPECT_EQ(chip->relayoutAfterLoad, 0);
    EXPECT_EQ(chip->InputTerminals().size(), 4u);
    EXPECT_EQ(chip->OutputTerminals().size(), 4u);
    EXPECT_NE(chip->FindPinLabel("B3"), nullptr);
    EXPECT_NE(chip->FindPinLabel("A3"), nullptr);
}

TEST_F(ChipFileTest, DamagedRecordsAreRefusedOrHeldToTheirBounds) {
    // Makes a writer for the current layout with chosen counts and type. The inner function copies
    // its values, because it runs after this call has returned. The ports written are those of a
    // PICAXE18 whatever portCount says, so a wrong count is a lie about the data that follows.
    auto current = [](uint32_t portCount, uint32_t index, uint32_t count, const std::string& type) {
        return [=](CArchive& ar) {
            ar << type << std::string("Flowchart 1") << static_cast<int32_t>(1) << index << count;
            for (int b = 0; b < CChip::kSerialBits; ++b) ar << static_cast<int32_t>(1);
            ar << portCount;
            auto model = CreateModel("PICAXE18");
            for (CChipPort& p : model->Ports()) SerializePort(ar, p, Ctx().fileVersion);
        };
    };
    const uint16_t v = kThisFileVersion;
    std::string why;
    // A count this large has to be refused before room is made for it or ports are read.
    EXPECT_EQ(ReadRecord(v, current(0x7FFFFFFF, 0, 0, "PICAXE18"), &why), nullptr);
    EXPECT_NE(why.find("ports"), std::string::npos) << why;
    // A count of 257 is refused too, so the limit is well below what the 32-bit field can hold.
    EXPECT_EQ(ReadRecord(v, current(257, 0, 0, "PICAXE18"), &why), nullptr);
    EXPECT_EQ(ReadRecord(v, current(14, 0, 0, "XYZ"), &why), nullptr);
    EXPECT_NE(why.find("XYZ"), std::string::npos) << why;
    // Wrong positions in the bit stream do not cost the user the chip. The count is held to 120,
    // and the index to the count: 5000 of 5000 becomes 120 of 120, and 5000 of 19 becomes 19 of
    // 19.
    auto held = ReadRecord(v, current(14, 5000, 5000, "PICAXE18"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->serialCount, 120);
    EXPECT_EQ(held->serialIndex, 120);
    held = ReadRecord(v, current(14, 5000, 19, "PICAXE18"));
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->serialIndex, 19);
    // Stepping the held stream never reads past its bits.
    held->SetCircuit(design.get());
    held->GetModel()->SetSerialMode(true, 255);
    // The index goes back to the beginning so that the stream really runs. The 30 steps are more
    // than its 19 bits, so it must end by itself and clear serialSending.
    held->serialIndex = 0;
    for (int s = 0; s < 30; ++s) held->AfterSolve();
    EXPECT_EQ(held->serialSending, 0);
}

TEST_F(ChipFileTest, ADamagedChipInADesignIsLeftOutWithAWarning) {
    CChip* chip = Place("PICAXE18");
    (void)chip;
    const std::vector<uint8_t> saved = SaveDesignToBytes(*design);
    // A stored string begins with its length, here 8. Searching with that byte in front finds the
    // type name itself and not the same letters within a longer string.
    const std::string key = std::string("\x08") + "PICAXE18";
    auto at = std::search(saved.begin(), saved.end(), key.begin(), key.end());
    ASSERT_NE(at, saved.end());
    const size_t type = static_cast<size_t>(at - saved.begin());
    // From the length byte of the type: 9 bytes for the type, 12 for a flowchart name of 11
    // letters, then 4 each for sending, index and count, then 4 for each serial bit. A change to
    // the record's layout or to the default name moves this place.
    const size_t portCount = type + 9 + 12 + 4 + 4 + 4 + 4 * CChip::kSerialBits;
    struct Case {
        size_t offset;
        std::vector<uint8_t> patch;
        const char* named;
    };
    // Both patches are as long as what they replace, so the rest of the file stays where it was.
    // The first makes the type unknown; the second is 0x7FFFFFFF with the lowest byte first.
    const Case cases[] = {
        {type + 1, {'P', 'I', 'C', 'A', 'X', 'E', '1', 'Z'}, "PICAXE1Z"},
        {portCount, {0xFF, 0xFF, 0xFF, 0x7F}, "ports"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        std::vector<uint8_t> bytes = saved;
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
        DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
        // The message may arrive as the error of the whole load or among the warnings, so both are
        // searched.
        std::string all = loaded.error;
        for (const std::string& w : loaded.warnings) all += "\n" + w;
        EXPECT_NE(all.find(c.named), std::string::npos) << all;
        if (loaded.design) EXPECT_EQ(electronic_test::Find<CChip>(*loaded.design), nullptr);
    }
}

// The part element of the microcontroller of that type in the document.
std::string ChipElement(const std::string& xml, const std::string& type) {
    const std::string open = "<part class=\"electronics/microcontroller\">";
    // Looks at one microcontroller after the other and cuts each off at the next closing part tag.
    // If no element has the type, the result is empty, which callers must check.
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        std::string element = xml.substr(at, xml.find("</part>", at) - at);
        if (element.find("<p key=\"mcu-type\">" + type + "</p>") != std::string::npos) return element;
    }
    return {};
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(ChipFileTest, EveryModelExportsAValidElementWithOnePadAPort) {
    // The order matters: chips[2] is used below as the PICAXE18 and chips[4] as the type with the
    // USART.
    const std::vector<std::string> types = {"STAMP1",   "PIC16F84",  "PICAXE18", "PICAXE28",
                                            UsartTypeName(), "PICAXE08", "PIC12F629", "Generic"};
    std::vector<CChip*> chips;
    ElectronicLayout lay(*design);
    int x = 200;
    for (const std::string& type : types) {
        auto* chip = new CChip;
        chip->typeName = type;
        chips.push_back(lay.Place(chip, CPoint(x, 100)));
        x += 300;
    }
    // The PICAXE18's Output0 through a resistor to earth.
    const CPoint pin = chips[2]->OutputTerminals()[0]->GetFarEnd();
    auto* r = lay.Place(new CResistor, pin);
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*r, 1));
    chips[4]->GetModel()->SetSerialMode(true, 255);
    chips[4]->ResizeToModel(1);

    std::ostringstream out;
    CXmlExporter xml(out, "chips", design.get());
    xml.WriteDocument();
    const std::string doc = out.str();
    EXPECT_EQ(xmlcheck::Validate(doc), "");
    for (size_t i = 0; i < chips.size(); ++i) {
        SCOPED_TRACE(types[i]);
        const std::string element = ChipElement(doc, types[i]);
        ASSERT_FALSE(element.empty());
        CChip* chip = chips[i];
        // The pads are counted against the ports and not the pins, because a disabled port has a
        // pad but no terminal.
        EXPECT_EQ(Count(element, "<pad "), chip->GetModel()->Ports().size());
        EXPECT_NE(element.find("<p key=\"mcu-type\">" + types[i] + "</p>"), std::string::npos);
        EXPECT_NE(element.find("<p key=\"pins-initialised\">true</p>"), std::string::npos);
        // The pads follow the pin binding.
        size_t from = 0;
        // Each search begins after the last match, so the pads must come in the order of the
        // binding and not merely exist.
        for (const CChipPin& p : chip->GetModel()->BindPins(chip->InputTerminals(), chip->OutputTerminals())) {
            std::string kind;
            // The digital flag is asked before the role, so that an analogue input is not taken
            // for a plain one.
            if (!p.port->digital) kind = "analogue-input";
            else if (p.port->role == kRoleOutput) kind = "output";
            else if (p.port->role == kRoleReset) kind = "reset";
            else if (p.port->role == kRoleSerialReceive) kind = "receive";
            else if (p.port->role == kRoleSerialSend) kind = "send";
            else kind = "input";
            const std::string role = "role=\"mcu-pin,terminal," + kind + "," + std::to_string(p.number) + "\"";
            const size_t found = element.find(role, from);
            // The loop must stop here when nothing is found, since npos + 1 would wrap to 0 and
            // the next search would begin again at the top.
            ASSERT_NE(found, std::string::npos) << role;
            from = found + 1;
        }
    }
    EXPECT_NE(ChipElement(doc, UsartTypeName()).find("<p key=\"mcu-class\">PIC</p>"), std::string::npos);
    EXPECT_NE(ChipElement(doc, UsartTypeName()).find("<p key=\"serial-comms-enabled\">true</p>"), std::string::npos);
    EXPECT_NE(ChipElement(doc, "PICAXE18").find("<p key=\"mcu-class\">PICAXE</p>"), std::string::npos);
    EXPECT_NE(ChipElement(doc, "STAMP1").find("<p key=\"mcu-class\">STAMP</p>"), std::string::npos);
    EXPECT_NE(ChipElement(doc, "Generic").find("<p key=\"mcu-class\">Generic</p>"), std::string::npos);
    const std::string pic = ChipElement(doc, "PIC16F84");
    EXPECT_NE(pic.find("<p key=\"height\">272</p>"), std::string::npos) << pic;
    EXPECT_NE(pic.find("<p key=\"reset-enabled\">false</p>"), std::string::npos);
    // The disabled reset pin's pad is the last, hidden and without a pin.
    const size_t lastPad = pic.rfind("<pad ");
    EXPECT_NE(pic.find("microcontroller-reset-pin", lastPad), std::string::npos);
    // The key "start" is missing because a disabled reset has no terminal whose position could be
    // written.
    EXPECT_EQ(pic.find("key=\"start\"", lastPad), std::string::npos);
    EXPECT_NE(pic.find("<p key=\"hidden\">true</p>", lastPad), std::string::npos);
    // The resistor's link reaches the chip.
    EXPECT_NE(doc.find("<link"), std::string::npos);
}

}  // namespace
