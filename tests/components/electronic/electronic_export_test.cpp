// The XML elements of the electronic parts: class names (with the
// pictorial prefix where the class has a pictorial form), their properties
// in order, the pad names, and the rail connectors that write no element.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>

#include "../../export/xml_check.h"
#include "components/electronic/diodes.h"
#include "components/electronic/drivers.h"
#include "components/electronic/lamps.h"
#include "components/electronic/timer_opamp.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/handles.h"
#include "components/electronic/meters.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/transistors.h"
#include "electronic_fixture.h"
#include "export/xml_exporter.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/logic_ics.h"

namespace {

using namespace electronic_test;

// Puts parts into a fresh design, converts the design to XML in memory and compares the result as
// text. Export runs the exporter over whatever design the fixture currently holds, and Elements
// reduces that document to a class name and an ordered item list for each part, which the tests
// match against literal tables. The design is shared fixture state, so a test that loops over
// cases replaces it before adding the next part. Settings that change the output, such as the
// pictorial form, a handle position or the logic family, have to be made before Export is called.
class ElectronicExportTest : public ElectronicTest {
protected:
    // Writes into a local string stream, so nothing touches the disk. The exporter's diagnostics
    // go to a second stream that is dropped on return; what a test can see of them is the result
    // word of WriteDocument, passed out through flags when the caller gives a pointer. That word
    // is assigned, not merged, so one variable can serve several calls without being cleared.
    std::string Export(uint32_t* flags = nullptr) {
        std::ostringstream out, diagnostics;
        CXmlExporter xml(out, "test", design.get(), &diagnostics);
        const uint32_t result = xml.WriteDocument();
        if (flags) *flags = result;
        return out.str();
    }
};

// What one part element says: its class, then its property lines and pad
// roles in document order ("key=value" and "pad:role").
struct Element {
    // The name after "electronics/" in the class attribute, so the prefix is left out of the
    // expected names too.
    std::string cls;
    // Properties and pads share one list, so comparing it also checks how they are interleaved. A
    // plain new resistor gives "resistance=10000", "pad:terminal,t1", "pad:terminal,t2".
    std::vector<std::string> items;
};

// A line scanner, not an XML parser: it takes at most one tag from a line and depends on the
// exporter putting part, pad and property tags on lines of their own. Well-formedness is checked
// separately by xmlcheck::Validate. A document without electronic parts gives an empty vector.
std::vector<Element> Elements(const std::string& xml) {
    std::vector<Element> out;
    std::istringstream in(xml);
    // The patterns are static because the function runs once or more per table row and building a
    // regex is slow. The "re" delimiter is needed since the patterns contain a closing parenthesis
    // followed by a quote, which would end a plain raw string. The class attribute must be the
    // last one in the part tag to match.
    static const std::regex part(R"re(<part class="electronics/([^"]+)">)re");
    // Further attributes after the key are allowed and ignored, and an empty value still matches,
    // giving "key=".
    static const std::regex prop(R"re(^\s*<p key="([^"]+)"[^>]*>([^<]*)</p>)re");
    static const std::regex pad(R"re(<pad class="electronics/terminal" role="([^"]+)")re");
    // These two flags tell where the current line lies. Properties inside a pad belong to the
    // terminal and must not be mixed with those of the part.
    bool inPart = false, inPad = false;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, part)) {
            // The match refers to the characters of the current line, so the name is copied into
            // the element before the next getline overwrites them. From here until the closing
            // tag, out.back() is this part.
            out.push_back({m[1], {}});
            inPart = true;
        } else if (line.find("</part>") != std::string::npos) {
            inPart = false;
        } else if (inPart && std::regex_search(line, m, pad)) {
            // The role is kept whole, so a named terminal reads "pad:terminal,t1" and an unnamed
            // one just "pad:terminal".
            out.back().items.push_back("pad:" + m[1].str());
            inPad = true;
        } else if (inPart && line.find("</pad>") != std::string::npos) {
            inPad = false;
        } else if (inPart && !inPad && std::regex_search(line, m, prop)) {
            // Position and orientation depend on where the fixture places the part, not on its
            // class, so they are dropped to keep the tables independent of layout.
            if (m[1] != "pos" && m[1] != "orientation") out.back().items.push_back(m[1].str() + "=" + m[2].str());
        }
    }
    return out;
}

// Each row gets a design with one part in it, and the class name and the full item list must match
// exactly. An added, missing or reordered property or pad therefore fails the row.
TEST_F(ElectronicExportTest, EachClassWritesItsElementPropertiesAndPads) {
    struct Case {
        // A factory instead of a finished object, so the part is created only when its row runs,
        // after the new design is in place.
        std::function<CComponent*()> make;
        // Asks for SetPictorial on the new part. It does not promise a "pictorial-" name: the
        // diode and the signal lamp keep their plain class, while CBattery9V has the prefix
        // without being asked.
        bool pictorial;
        std::string cls;
        std::vector<std::string> items;
    };
    // Values are compared as text, so number formatting counts: "1e+06" would not match "1000000".
    // The pictorial form can also change a default, as with the resistor (10000 against 680), the
    // fuse (13 against 1) and the battery (9 against 1.5). Pad order is part of the expectation:
    // the plain battery lists positive first, the 9 V one negative first.
    const std::vector<Case> cases = {
        {[] { return new CResistor; }, false, "resistor", {"resistance=10000", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CResistor; }, true, "pictorial-resistor", {"resistance=680", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CVResistor; }, false, "vresistor",
         {"resistance=50", "resistance-max=100", "resistance-frac=0.5", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CVResistor; }, true, "pictorial-vresistor",
         {"resistance=50", "resistance-max=100", "resistance-frac=0.5", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CPot; }, false, "potentiometer",
         {"resistance=10000", "resistance-frac=0.5", "pad:terminal,t1", "pad:terminal,t2", "pad:terminal,wiper"}},
        {[] { return new CFuse; }, false, "fuse", {"max-i=13", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CFuse; }, true, "pictorial-fuse", {"max-i=1", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CLDR; }, false, "ldr", {"pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CLDR_Lamp; }, false, "ldr-with-lamp",
         {"resistance=1e+06", "level=0", "resistance-dark=1e+06", "resistance-min=400", "pad:terminal,t1",
          "pad:terminal,t2"}},
        {[] { return new CThermistor; }, false, "thermistor",
         {"resistance-298K=15000", "temperature=298", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CBattery; }, false, "battery",
         {"voltage=9", "pad:terminal,positive", "pad:terminal,negative"}},
        {[] { return new CBattery; }, true, "pictorial-battery",
         {"voltage=1.5", "pad:terminal,positive", "pad:terminal,negative"}},
        {[] { return new CBattery9V; }, false, "pictorial-battery-9v",
         {"voltage=9", "pad:terminal,negative", "pad:terminal,positive"}},
        {[] { return new CVoltRail; }, false, "voltrail", {"voltage=9", "pad:terminal"}},
        {[] { return new CVSlide; }, false, "vslide",
         {"voltage=5", "voltage-max=10", "voltage-frac=0.5", "pad:terminal"}},
        {[] { return new CVZero; }, false, "vzero", {"pad:terminal"}},
        {[] { return new CEarth; }, false, "earth", {"pad:terminal"}},
        // Meters, buzzer, generators.
        {[] { return new CAmmeter; }, false, "ammeter", {"pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CVoltmeter; }, false, "voltmeter", {"pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CBuzzer; }, false, "buzzer", {"pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CBuzzer; }, true, "pictorial-buzzer", {"pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CVPulse; }, false, "vpulse",
         {"signal-type=Sinusoidal", "frequency=500", "amplitude=5", "amplitude-offset=0", "phase-offset=0",
          "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CCurrent; }, false, "current", {"current=1", "pad:terminal,positive", "pad:terminal,negative"}},
        {[] { return new CResistors; }, false, "8-resistors",
         {"resistance=220", "pad:terminal,t1", "pad:terminal,t2", "pad:terminal,t3", "pad:terminal,t4",
          "pad:terminal,t5", "pad:terminal,t6", "pad:terminal,t7", "pad:terminal,t8", "pad:terminal,t9",
          "pad:terminal,t10", "pad:terminal,t11", "pad:terminal,t12", "pad:terminal,t13", "pad:terminal,t14",
          "pad:terminal,t15", "pad:terminal,t16"}},
        // Junction devices and transistors.
        {[] { return new CDiode; }, false, "diode", {"pad:terminal,anode", "pad:terminal,cathode"}},
        {[] { return new CDiode; }, true, "diode", {"pad:terminal,anode", "pad:terminal,cathode"}},
        {[] { return new CLED; }, false, "red-led", {"pad:terminal,anode", "pad:terminal,cathode"}},
        {[] { return new CLED; }, true, "pictorial-red-led", {"pad:terminal,anode", "pad:terminal,cathode"}},
        {[] { return new CLED_G; }, true, "pictorial-green-led", {"pad:terminal,anode", "pad:terminal,cathode"}},
        {[] { return new CLED_Y; }, false, "yellow-led", {"pad:terminal,anode", "pad:terminal,cathode"}},
        {[] { return new CZener; }, false, "zener", {"voltage=5.1", "pad:terminal,anode", "pad:terminal,cathode"}},
        {[] { return new CThyristor; }, false, "thyristor",
         {"pad:terminal,anode", "pad:terminal,signal", "pad:terminal,cathode"}},
        {[] { return new CNPN; }, false, "npn",
         {"gain=100", "pad:terminal,collector", "pad:terminal,base", "pad:terminal,emitter"}},
        {[] { return new CPNP; }, false, "pnp",
         {"gain=100", "pad:terminal,emitter", "pad:terminal,base", "pad:terminal,collector"}},
        {[] { return new CMOSFETn; }, false, "mosfetn",
         {"pad:terminal,drain", "pad:terminal,gate", "pad:terminal,source"}},
        {[] { return new CMOSFETp; }, false, "mosfetp",
         {"pad:terminal,drain", "pad:terminal,gate", "pad:terminal,source"}},
        {[] { return new CPhotoQ; }, false, "phototransistor",
         {"current=1e-07", "level=0", "current-dark=1e-07", "current-min=0.0001", "pad:terminal,t1",
          "pad:terminal,t2"}},
        {[] { return new CIsolator; }, false, "optoisolator",
         {"vf=0.967", "max-vce=55", "max-vled=6", "pad:terminal,collector", "pad:terminal,anode",
          "pad:terminal,cathode", "pad:terminal,emitter"}},
        // Lamps and the display; timer and op-amp (a new one is a 324); drivers.
        {[] { return new CBulb; }, false, "signal-lamp", {"pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CBulb; }, true, "signal-lamp", {"pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CFilament; }, false, "filament-lamp", {"power=10", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CFilament; }, true, "pictorial-filament-lamp",
         {"power=1", "pad:terminal,t1", "pad:terminal,t2"}},
        {[] { return new CSevenSegmentDisplay; }, false, "seven-segment-display",
         {"pad:terminal,g", "pad:terminal,f", "pad:terminal,e", "pad:terminal,d", "pad:terminal,v-",
          "pad:terminal,point", "pad:terminal,c", "pad:terminal,b", "pad:terminal,a"}},
        {[] { return new C555; }, false, "555-timer",
         {"pad:terminal,8", "pad:terminal,4", "pad:terminal,7", "pad:terminal,6", "pad:terminal,2", "pad:terminal,1",
          "pad:terminal,5", "pad:terminal,3"}},
        {[] { return new C741; }, false, "opamp",
         {"type=324", "positive-supply=9", "negative-supply=0", "pad:terminal,inverting", "pad:terminal,noninverting",
          "pad:terminal,output"}},
        {[] { return new C2803A; }, false, "legacy-darlington-driver",
         {"pad:terminal,input", "pad:terminal,gnd", "pad:terminal,output"}},
        {[] { return new C293; }, false, "half-h-driver",
         {"pad:terminal,vcc", "pad:terminal,input1", "pad:terminal,input-en", "pad:terminal,input2", "pad:terminal,gnd",
          "pad:terminal,output2", "pad:terminal,output1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        design = NewElectronicDesign();
        CComponent* part = c.make();
        // The form is chosen before the part joins the design, so it is added with the pictorial
        // defaults already set.
        if (c.pictorial) part->SetPictorial();
        Add(part);
        uint32_t flags = 0;
        const std::string xml = Export(&flags);
        // Zero means the exporter had nothing to report for this part; a part left out would set a
        // bit here.
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(xmlcheck::Validate(xml), "");
        const std::vector<Element> elements = Elements(xml);
        // Has to be an ASSERT, because the next lines index the first element.
        ASSERT_EQ(elements.size(), 1u) << xml;
        EXPECT_EQ(elements[0].cls, c.cls);
        EXPECT_EQ(elements[0].items, c.items);
    }
}

// Moves the handle of three parts and checks that the owner's properties follow. The three share
// one design, so their elements are looked up by class instead of by position in the document.
TEST_F(ElectronicExportTest, HandlesShowInTheirOwnersProperties) {
    auto* lamp = Add(new CLDR_Lamp);
    // GetSliderChild returns a general type, so each handle is cast to its own class to reach its
    // setter. The setters take the design as well, since the move has to reach the owner.
    dynamic_cast<CLamp*>(lamp->GetSliderChild())->SetPosition(design.get(), 8);
    auto* th = Add(new CThermistor);
    dynamic_cast<CMercury*>(th->GetSliderChild())->SetLevel(design.get(), 40);
    auto* pot = Add(new CPot);
    dynamic_cast<CSlider*>(pot->GetSliderChild())->SetPosition(design.get(), 7);
    const std::vector<Element> elements = Elements(Export());
    // Returns a pointer into the elements vector, which is const and outlives the uses below, or
    // null when no element has that class. Callers assert on null before reading items.
    auto find = [&](const std::string& cls) -> const Element* {
        for (const Element& e : elements)
            if (e.cls == cls) return &e;
        return nullptr;
    };
    const Element* l = find("ldr-with-lamp");
    ASSERT_NE(l, nullptr);
    // Items are read by index, following the property order of the first table: for this part
    // resistance comes first and level second. The untouched part there shows 1e+06 and level 0,
    // so both values prove that the lamp moved.
    EXPECT_EQ(l->items[0], "resistance=2400");
    EXPECT_EQ(l->items[1], "level=15");
    const Element* t = find("thermistor");
    ASSERT_NE(t, nullptr);
    // Index 0 is the fixed resistance at 298 K; the temperature after it is what the mercury level
    // changes, from a default of 298.
    EXPECT_EQ(t->items[1], "temperature=274");
    const Element* p = find("potentiometer");
    ASSERT_NE(p, nullptr);
    // The slider's coordinate is not the fraction's numerator: position 7 gives 0.2, which is 4 of
    // the track's 20 steps.
    EXPECT_EQ(p->items[1], "resistance-frac=0.2");
}

// Both connectors are missing from the document, but only CRailThru counts as a loss to tell the
// user about. CCtrlBlockRail must leave the flags at zero.
TEST_F(ElectronicExportTest, RailConnectorsWriteNoElementAndOnlyThePlainOneIsReported) {
    Add(new CRailThru);
    uint32_t flags = 0;
    std::string xml = Export(&flags);
    EXPECT_TRUE(Elements(xml).empty());
    EXPECT_EQ(flags, static_cast<uint32_t>(kXmlPartLeftOut));
    // A new design removes the first connector, which would otherwise set its flag again in the
    // second export.
    design = NewElectronicDesign();
    Add(new CCtrlBlockRail);
    xml = Export(&flags);
    EXPECT_TRUE(Elements(xml).empty());
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(xmlcheck::Validate(xml), "");
}

TEST_F(ElectronicExportTest, APlainComponentStillWritesTheStandardElement) {
    // The element the component base writes for a class without properties
    // of its own (here under a name the offset table knows).
    struct CNamedPart : CComponent {
        // Fills the caller's string and returns a reference to that same string, as the signature
        // requires; the assignment does both.
        std::string& GetXmlClassName(std::string& out) override { return out = "capacitor"; }
    };
    auto* part = new CNamedPart;
    // The class brings no pictures of its own, so it borrows those of the resistor before being
    // added.
    part->SetVisual(ElectronicPictures("CResistor"));
    Add(part);
    const std::vector<Element> elements = Elements(Export());
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0].cls, "capacitor");
    // The extra parentheses keep the commas inside the braces from being read as separators
    // between macro arguments.
    EXPECT_EQ(elements[0].items, (std::vector<std::string>{"pad:terminal,t1", "pad:terminal,t2"}));
}

}  // namespace

namespace {

// A damaged file can hold a wiper position past the end of the track; the
// document shows the wiper the network uses, never a fraction above 1.
TEST_F(ElectronicExportTest, APotentiometerWiperPastTheTrackExportsTheClampedFraction) {
    // The stored value is 16 bits wide, so 65535 is the largest a file can hold. The fraction is
    // the stored position over 20: 5 gives 0.25, 20 is the end of the track and gives exactly 1,
    // and 21 would give 1.05 if it were not clamped.
    struct Case {
        uint16_t stored;
        const char* fraction;
    };
    const Case cases[] = {{20, "resistance-frac=1"}, {21, "resistance-frac=1"}, {65535, "resistance-frac=1"},
                          {5, "resistance-frac=0.25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        design = NewElectronicDesign();
        auto* pot = Add(new CPot);
        // Written straight into the field, bypassing the slider's setter, to get the state a
        // damaged file would load.
        pot->displayState = c.stored;
        const std::vector<Element> elements = Elements(Export());
        ASSERT_EQ(elements.size(), 1u);
        // Index 1 because the resistance is written before the fraction.
        EXPECT_EQ(elements[0].items[1], c.fraction);
    }
}

// Runs each logic part under two logic families. The element must come out the same in both; only
// the exporter's result word may differ.
TEST_F(ElectronicExportTest, LogicPartsWriteTheirElementsPadsAndTheInputsState) {
    // Turns a space-separated list into pad items, so "t1 t2" becomes "pad:terminal,t1" and
    // "pad:terminal,t2". A dash stands for a terminal without a name and becomes plain
    // "pad:terminal".
    auto pads = [](const std::string& names) {
        std::vector<std::string> out;
        std::istringstream in(names);
        for (std::string n; in >> n;) out.push_back(n == "-" ? "pad:terminal" : "pad:terminal," + n);
        return out;
    };
    struct Case {
        std::function<CComponent*()> make;
        std::string cls;
        std::vector<std::string> items;
    };
    // Most rows hold pads alone. The latching input also writes a state property ahead of its pad,
    // so its items are spelled out.
    const std::vector<Case> cases = {
        {[] { return new CNAND; }, "nand2", pads("t1 t2 t3")},
        {[] { return new CNAND3; }, "nand3", pads("t1 t2 t3 t4")},
        {[] { return new CNAND4; }, "nand4", pads("t1 t2 t3 t4 t5")},
        {[] { return new CAND; }, "and", pads("t1 t2 t3")},
        {[] { return new COR; }, "or", pads("t1 t2 t3")},
        {[] { return new CNOR; }, "nor", pads("t1 t2 t3")},
        {[] { return new CInverter; }, "inverter", pads("t1 t2")},
        {[] { return new CXOR; }, "xor", pads("t1 t2 t3")},
        {[] { return new CSchmitt; }, "schmitt-inverter", pads("t1 t2")},
        {[] { return new CClock; }, "clock", pads("-")},
        {[] { return new CLogicIn; }, "latching-logic-input", {"state=false", "pad:terminal"}},
        {[] {
             // The same class again with its input switched on: displayState 1 must read
             // "state=true", where the default 0 reads "state=false".
             auto* in = new CLogicIn;
             in->displayState = 1;
             return in;
         },
         "latching-logic-input", {"state=true", "pad:terminal"}},
        {[] { return new CLogicOut; }, "logic-output", pads("-")},
        {[] { return new CCounter16; }, "binary-counter-with-enable", pads("en clk r d c b a")},
        {[] { return new CCounter10; }, "decade-counter-bcd", pads("en clk r d c b a")},
        {[] { return new CCounter10B; }, "decade-counter-falling-clock", pads("en clk r 9 8 7 6 5 4 3 2 1 0")},
        {[] { return new C4017; }, "decade-counter-4017", pads("en clk r co 9 8 7 6 5 4 3 2 1 0")},
        {[] { return new C4026; }, "decade-counter-4026", pads("r ci clk dei deo uco co d e f g a b c")},
        {[] { return new CDecoder; }, "decoder", pads("a b c d 9 8 7 6 5 4 3 2 1 0")},
        {[] { return new CDtype; }, "dtype-flipflop", pads("d clk ~q q")},
        {[] { return new CJK; }, "jk-flipflop", pads("s j clk k r ~q q")},
        {[] { return new CRS; }, "rs-flipflop", pads("r s ~q q")},
        {[] { return new C4511; }, "decoder-4511", pads("a b c d ~lt ~bi ~el seg-d seg-e seg-f seg-g seg-a seg-b seg-c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        // Under the fixed-level family the conversion says so; not under 74HC.
        for (int family : {kLogic74ACT, kLogic74HC}) {
            design = NewElectronicDesign();
            // The family belongs to the design, not to the part, and is set before the part is
            // added and exported.
            design->SetLogicFamily(family, 5.0, true);
            // The factory is called once per family, so each design receives a part of its own.
            Add(c.make());
            uint32_t flags = 0;
            const std::string xml = Export(&flags);
            // The bit is a notice and not a refusal: the checks below still expect a valid
            // document with the complete element.
            EXPECT_EQ(flags, family == kLogic74ACT ? 0x08u : 0u);
            EXPECT_EQ(xmlcheck::Validate(xml), "");
            const std::vector<Element> elements = Elements(xml);
            ASSERT_EQ(elements.size(), 1u) << xml;
            EXPECT_EQ(elements[0].cls, c.cls);
            EXPECT_EQ(elements[0].items, c.items);
        }
    }
}

}  // namespace
