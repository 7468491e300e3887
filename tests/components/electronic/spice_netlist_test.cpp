// The SPICE netlist: its cards, header and waveforms as text, and, as an
// outside check, ngspice running the netlists of small designs, of a design
// holding every electronic class and of the shipped examples, with node
// voltages compared against the program's own step.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/solver/spice_network.h"
#include "components/electronic/diodes.h"
#include "components/electronic/drivers.h"
#include "components/electronic/reactive.h"
#include "components/electronic/electronic_classes.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/logic_gates.h"
#include "components/electronic/logic_ics.h"
#include "components/electronic/meters.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "components/electronic/timer_opamp.h"
#include "components/electronic/transistors.h"
#include "core/design_file.h"
#include "core/registry.h"
#include "core/terminal.h"
#include "electronic_fixture.h"
#include "support/electronic/ic_designs.h"
#include "support/electronic/junction_designs.h"
#include "support/electronic/logic_designs.h"
#include "export/spice_netlist.h"
#include "platform/string_table.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

// Splits on newlines through getline, so blank lines in the middle stay as empty strings, while a
// closing newline adds no entry. Empty text gives an empty vector, so a caller that takes element
// 0 needs text that is not empty.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Searches without regard to case for a fragment anywhere in the output, so one of these words
// inside a longer message also counts. The callers use it beside the exit code, since a simulator
// can print a complaint and still end normally.
bool HasErrorText(const std::string& output) {
    static const std::regex bad("error|unknown subckt|fatal|could not find|no such|singular|unable", std::regex::icase);
    return std::regex_search(output, bad);
}

class SpiceNetlistTest : public ElectronicTest {
public:
    // Adds the part to the design, last in the chain, with its terminals on
    // the given nodes.
    template <class C>
    C* Add(C* part, std::vector<int> nodes) {
        // The part is attached and in the design before it is given a number, and the nodes are
        // set last, so a test's nodes replace whatever the earlier steps left in the terminals.
        part->AttachToCircuit(design.get());
        design->AddChild(part);
        // Taking the part out and appending it puts it at the end of the group wherever AddChild
        // placed it. The expected cards are listed in the order of the Add calls and compared as a
        // whole list, so this order matters.
        CPart* group = design->GetGroup(kGroupComponents);
        group->RemoveChild(part);
        group->AppendChild(part);
        part->AssignNumber(design.get());
        // Stops at the shorter of the two lists: with fewer nodes than terminals the remaining
        // terminals keep the node they had, and surplus nodes are ignored.
        for (size_t i = 0; i < nodes.size() && i < part->Terminals().size(); ++i)
            part->GetTerminal(static_cast<int>(i))->node = static_cast<uint16_t>(nodes[i]);
        return part;
    }
    // Writes the fixture's current design into a string. The name appears only in the header here;
    // no file is created.
    std::string Netlist(const std::string& name = "design.cir") {
        std::ostringstream out;
        WriteSpiceNetlist(*design, out, name);
        return out.str();
    }
    // The lines of the cards: after the parameter line, before the footer.
    std::vector<std::string> Cards() {
        // Cuts the text between two landmarks: the newline that ends the .PARAM line and the last
        // occurrence of the footer. The footer is read from the string table, so a change of its
        // wording does not shift the cut. Blank lines between the landmarks are kept as empty
        // cards, and some tests count them.
        const std::string text = Netlist();
        const size_t from = text.find(".PARAM");
        const size_t body = text.find('\n', from) + 1;
        const size_t footer = text.rfind(LoadStringResource(kIdsSpiceFooter));
        return Lines(text.substr(body, footer - body));
    }
};

// Checks the first five lines for a name that leaves room for padding and one that does not.
TEST_F(SpiceNetlistTest, TheHeaderNamesTheFileOverItsPlaceholderAndALongNameLengthensTheLine) {
    const std::string shortName = "lamp.cir";
    const std::string longName = std::string(56, 'n') + ".cir";  // 60 characters
    for (const std::string& name : {shortName, longName}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> lines = Lines(Netlist(name));
        ASSERT_GE(lines.size(), 6u);
        const std::string named = "**  Netlist - " + name + "  **";
        // The text before the name is 14 characters long, so the subtraction leaves the name and
        // its closing stars. For lamp.cir that is 8 + 4 = 12, giving 56 - 12 = 44 spaces; for the
        // 60 character name it is 64, giving none. The comparison comes first because the sizes
        // are unsigned and 56 - 64 would wrap to a huge count.
        const size_t pad = named.size() - 14 < 56 ? 56 - (named.size() - 14) : 0;
        EXPECT_EQ(lines[0], named + std::string(pad, ' '));
        EXPECT_EQ(lines[1], "**  Produced by vexo  **");
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], "* Include PSpice library");
        EXPECT_EQ(lines[4], ".lib nom.lib");
    }
    // Repeats the short case with the padding written out as 44, so the expectation does not rest
    // on the formula above alone.
    EXPECT_EQ(Lines(Netlist(shortName))[0], "**  Netlist - lamp.cir  **" + std::string(44, ' '));
}

TEST_F(SpiceNetlistTest, TheFooterHoldsTheDefaultModelsAndEndsTheDeck) {
    Add(new CResistor, {1, 2});
    const std::string text = Netlist();
    // The spaces are part of the expected text: one alone on the line before the models and one
    // after the last model. The cards of other tests refer to these four model names.
    EXPECT_NE(text.find("\n \n.MODEL Diode D()\n.MODEL Zener D(BV=5.1)\n.MODEL PNP100 PNP(BF=100)\n"
                        ".MODEL NPN100 NPN(BF=100) \n\n.END"),
              std::string::npos);
    // Nothing follows .END, not even a newline. RunNetlist looks for the last .END to place its
    // analysis lines before it.
    EXPECT_EQ(text.substr(text.size() - 4), ".END");
    // The design's logic levels as global parameters.
    EXPECT_NE(text.find(".PARAM VLOGIC=5 VTHRESH=1.48 GLOGIC=0.06"), std::string::npos);
}

TEST_F(SpiceNetlistTest, PassiveCardsFollowTheWidthRules) {
    // Ten equal resistors take the numbering from one digit to two. The name field is seven
    // characters wide, so R1 is followed by five spaces and R10 by four, and the node columns stay
    // aligned. The value 10 with the kilo prefix is written out as 10000.
    for (int i = 0; i < 10; ++i) SetLabelValue(*Add(new CResistor, {1, 2}), 10.0, kPrefixKilo);
    const std::vector<std::string> cards = Cards();
    ASSERT_EQ(cards.size(), 10u);
    EXPECT_EQ(cards[0], "R1     1     2    10000");
    EXPECT_EQ(cards[9], "R10    1     2    10000");
}

// One row of the card table: build fills the fixture's design through the reference it is given,
// and expected holds every line Cards() must return, in order and with blank lines included.
struct CardCase {
    const char* name;
    std::function<void(SpiceNetlistTest&)> build;
    std::vector<std::string> expected;
};

TEST_F(SpiceNetlistTest, CardsOfSingleParts) {
    // Each row is compared with whole lines, so the spacing, the trailing space after a part name
    // such as 7400 and the numbering are all checked. Numbers run per letter: a model card written
    // for one part follows that part's own line.
    const std::vector<CardCase> cases = {
        {"capacitor and inductor",
         [](SpiceNetlistTest& t) {
             // The prefixes are multiplied in before writing: 4.7 micro becomes 4.7e-06 and 10
             // milli becomes 0.01.
             SetLabelValue(*t.Add(new CCapacitor, {3, 4}), 4.7, kPrefixMicro);
             SetLabelValue(*t.Add(new CInductor, {4, 0}), 10.0, kPrefixMilli);
         },
         {"C1     3     4    4.7e-06", "L1     4     0    0.01"}},
        {"5.1 V zener: reversed nodes, shared model",
         [](SpiceNetlistTest& t) { SetLabelValue(*t.Add(new CZener, {1, 2}), 5.1, kPrefixNone); },
         {"D1     2     1    Zener"}},
        {"4.7 V zener as the third diode: its own model",
         [](SpiceNetlistTest& t) {
             // The two plain diodes take D1 and D2, so the zener becomes D3 and its model takes
             // the same number, ZN3. Its 4.7 V differs from the 5.1 V of the shared Zener model in
             // the footer, which is why it needs a model card.
             t.Add(new CDiode, {1, 2});
             t.Add(new CDiode, {2, 3});
             SetLabelValue(*t.Add(new CZener, {5, 6}), 4.7, kPrefixNone);
         },
         {"D1     1     2    Diode", "D2     2     3    Diode", "D3     6     5    ZN3", ".MODEL ZN3 D(BV = 4.7)"}},
        {"NPN of gain 100 and of gain 150",
         [](SpiceNetlistTest& t) {
             // A gain of 100 matches the footer's NPN100 and needs no further card. A gain of 150
             // gets a model named after the transistor's number, QN2, written directly below it.
             SetLabelValue(*t.Add(new CNPN, {1, 2, 3}), 100.0, kPrefixNone);
             SetLabelValue(*t.Add(new CNPN, {1, 2, 3}), 150.0, kPrefixNone);
         },
         {"Q1     1     2     3    NPN100", "Q2     1     2     3    QN2", ".MODEL QN2 NPN(BF = 150)"}},
        {"PNP: emitter, base, collector written collector first",
         [](SpiceNetlistTest& t) { SetLabelValue(*t.Add(new CPNP, {1, 2, 3}), 100.0, kPrefixNone); },
         {"Q1     3     2     1    PNP100"}},
        {"MOSFETs: drain, gate, source, bulk on the source",
         [](SpiceNetlistTest& t) {
             t.Add(new CMOSFETn, {1, 2, 3});
             t.Add(new CMOSFETp, {4, 5, 6});
         },
         {"M1     1     2     3     3     nMOSFET", "M2     4     5     6     6     pMOSFET"}},
        {"current source: its current leaves the positive terminal",
         [](SpiceNetlistTest& t) { SetLabelValue(*t.Add(new CCurrent, {1, 2}), 2.0, kPrefixMilli); },
         {"I1     2     1    DC 0.002"}},
        {"rails, earth and ammeter; an earth on the reference node is left out",
         [](SpiceNetlistTest& t) {
             // Rails, earths and ammeters all become voltage sources and share the V numbering.
             // The earth on node 0 would join the reference to itself, so its line is turned into
             // a comment, yet it still uses up the number V4.
             SetLabelValue(*t.Add(new CVoltRail, {1}), 12.0, kPrefixNone);
             t.Add(new CEarth, {2});
             t.Add(new CAmmeter, {1, 3});
             t.Add(new CEarth, {0});
         },
         {"V1     1     0    DC    12", "V2     2     0    DC     0", "V3     1     3     DC     0",
          "* V4     0     0    DC     0 (both ends on one node)"}},
        {"voltmeter and logic indicator write nothing",
         [](SpiceNetlistTest& t) {
             // Each of the two parts leaves one empty line, hence two empty strings and not an
             // empty list. The test over the part registry relies on this when it treats a design
             // with only blank cards as having no SPICE form.
             t.Add(new CVoltmeter, {1, 2});
             t.Add(new CLogicOut, {1});
         },
         {"", ""}},
        {"two NAND gates: no supply line",
         [](SpiceNetlistTest& t) {
             // The gates' nodes are written in terminal order with no added pin. The flip-flop row
             // below differs: its highest node is 4, so the supply takes node 5, which appears at
             // two pins of its card and once more in the V1 source of 5 V.
             t.Add(new CNAND, {1, 2, 3});
             t.Add(new CNAND, {3, 3, 4});
         },
         {"X1     1     2     3    7400 ", "X2     3     3     4    7400 "}},
        {"D flip-flop: one supply line on the node above the highest",
         [](SpiceNetlistTest& t) { t.Add(new CDtype, {1, 2, 3, 4}); },
         {"X1     5     1     2     5     4     3    7474 ", "V1     5     0    DC     5"}},
    };
    for (const CardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new design for each row restarts the part numbers and the highest node, so no row
        // depends on the ones before it.
        design = NewElectronicDesign();
        c.build(*this);
        EXPECT_EQ(Cards(), c.expected);
    }
}

TEST_F(SpiceNetlistTest, AnOpAmpWritesItsTwoSuppliesUnderNamesOfTheirOwn) {
    // A new op-amp runs from +9 V and 0 V.
    SetLabelValue(*Add(new CVoltRail, {1}), 1.0, kPrefixNone);
    // The op-amp stands between two rails to show that the V counter is shared: the first rail is
    // V1, the op-amp's supplies take V2 (0 V on node 5) and V3 (9 V on node 6), and the rail added
    // afterwards becomes V4. With a separate counter two sources would carry one name.
    Add(new C741, {1, 2, 3});
    SetLabelValue(*Add(new CVoltRail, {2}), 2.0, kPrefixNone);
    const std::vector<std::string> cards = Cards();
    const std::vector<std::string> expected = {
        "V1     1     0    DC     1", "X1     0     1     2     5     0     3     6     0    741 ",
        "V2     5     0    DC     0",  "V3     6     0    DC     9",
        "V4     2     0    DC     2"};
    EXPECT_EQ(cards, expected);
}

TEST_F(SpiceNetlistTest, AVariableResistorWritesTheValueTheSimulationUses) {
    auto* r = Add(new CVResistor, {1, 2});
    SetLabelValue(*r, 10.0, kPrefixKilo);
    auto* label = ValueLabelOf(*r);
    ASSERT_NE(label, nullptr);
    // The display factor scales the labelled value: 10 kilo times 0.25 gives the 2500 on the card.
    label->number.SetDisplayFactor(0.25);
    auto* shorted = Add(new CVResistor, {3, 4});
    SetLabelValue(*shorted, 10.0, kPrefixKilo);
    // A factor of 0 leaves no resistance. The expected card is then a source of 0 V, which joins
    // nodes 3 and 4 without a resistor of value 0, and it is numbered among the V cards.
    ValueLabelOf(*shorted)->number.SetDisplayFactor(0.0);
    const std::vector<std::string> expected = {"R1     1     2    2500", "V1     3     4     DC     0"};
    EXPECT_EQ(Cards(), expected);
}

TEST_F(SpiceNetlistTest, PartTablePinsBeyondAPartsTerminalsTakeNodesOfTheirOwn) {
    // The driver has three terminals: input, gnd, output.
    Add(new C2803A, {1, 2, 3});
    // The part is written with 18 pins. The three terminals supply nodes 1, 2 and 3 at the first,
    // ninth and last pins, and the other fifteen pins take nodes 5 to 19, one each, so no unused
    // pin is tied to the circuit or to another pin.
    const std::vector<std::string> cards = Cards();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0],
              "X1     1     5     6     7     8     9    10    11     2    12    13    14    15    16    17    18    19     3"
              "    ULN2803A ");
}

// The inputs of one SpiceWaveform call and the exact text it must return, leading spaces included;
// phase is in degrees.
struct WaveCase {
    int type;
    double f, amplitude, offset, phase;
    const char* expected;
};

TEST(SpiceWaveform, EachWaveStartsAtItsPhaseBetweenItsOffsetAndPeak) {
    // At 50 Hz the period is 0.02 s. The square wave at phase 0 holds 1 + 2 = 3 for half a period,
    // then drops to 1. At 270 a quarter period remains, so it holds 1 for 0.005 s and then rises;
    // -90 must give the same text. The triangle at phase 90 starts halfway, at 2, and peaks at
    // 0.005 s. Type 3 yields an empty string.
    const WaveCase cases[] = {
        {0, 50, 2, 1, 90, "   SIN(1   2   50   0   0   90)"},
        {1, 50, 2, 1, 0, "   PULSE(3   1   0.01   0   0   0.01   0.02)"},
        {1, 50, 2, 1, 270, "   PULSE(1   3   0.005   0   0   0.01   0.02)"},
        {1, 50, 2, 1, -90, "   PULSE(1   3   0.005   0   0   0.01   0.02)"},
        {2, 50, 2, 1, 0, "   PWL(0  1  0.01  3  0.02  1 r=0)"},
        {2, 50, 2, 1, 90, "   PWL(0  2  0.005  3  0.015  1  0.02  2 r=0)"},
        {2, 50, 2, 1, 270, "   PWL(0  2  0.005  1  0.015  3  0.02  2 r=0)"},
        {3, 50, 2, 1, 0, ""},
    };
    for (const WaveCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SpiceWaveform(c.type, c.f, c.amplitude, c.offset, c.phase), c.expected);
    }
}

TEST(SpiceValue, SixSignificantDigitsInTheShorterForm) {
    // 123456789 shows the rounding to six digits together with the change to exponent form, while
    // 0.000123 stays in plain form. Values that are not finite are written as 0, so a card does
    // not carry a word where a number belongs.
    const std::pair<double, const char*> cases[] = {
        {10000, "10000"}, {4.7, "4.7"}, {1e-7, "1e-07"}, {123456789, "1.23457e+08"},
        {0.000123, "0.000123"}, {-9, "-9"}, {NAN, "0"}, {INFINITY, "0"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(SpiceValue(value), text);
}

TEST(SpicePartTable, ClassNamesMatchWholeNames) {
    // The assertion guards the pointer used on the next line. The three counter names are prefixes
    // of one another: CCounter10 must not pick the row of CCounter10B, and CCounter1, which has no
    // row, must return null and not the first longer match.
    ASSERT_NE(FindSpicePartRow("CCounter10"), nullptr);
    EXPECT_EQ(FindSpicePartRow("CCounter10")->part, "7490 ");
    EXPECT_EQ(FindSpicePartRow("CCounter10B")->part, "4017 ");
    EXPECT_EQ(FindSpicePartRow("CNAND")->part, "7400 ");
    EXPECT_FALSE(FindSpicePartRow("CNAND")->hasPins);
    EXPECT_EQ(FindSpicePartRow("CCounter1"), nullptr);
    // Some classes borrow the row of another. Sensor names map to CLogicIn with the word in either
    // case shown, CChip maps to CMCU, and a name that needs no replacement comes back unchanged.
    EXPECT_EQ(SpiceTableName("CLightSensor"), "CLogicIn");
    EXPECT_EQ(SpiceTableName("CHeatSENSOR"), "CLogicIn");
    EXPECT_EQ(SpiceTableName("CChip"), "CMCU");
    EXPECT_EQ(SpiceTableName("CMCU"), "CMCU");
}

// --- Outside checks with ngspice. ---

// The subcircuit names nom.lib defines, in upper case.
std::set<std::string> LibrarySubcircuits() {
    std::set<std::string> names;
    std::istringstream in{std::string(SpiceModelLibrary())};
    for (std::string line; std::getline(in, line);) {
        // Takes the first two words of each line; a blank line leaves both empty and is skipped by
        // the test below. Upper case is used here and in SubcircuitsCalled because SPICE names do
        // not depend on case, while the set lookup does.
        std::istringstream fields(line);
        std::string word, name;
        fields >> word >> name;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (word == ".SUBCKT") names.insert(name);
    }
    return names;
}

// The subcircuit an X card names: the word before "PARAMS:" or the last.
std::vector<std::string> SubcircuitsCalled(const std::string& netlist) {
    std::vector<std::string> called;
    for (const std::string& line : Lines(netlist)) {
        if (line.empty() || line[0] != 'X') continue;
        // Without PARAMS: the find returns npos and substr keeps the whole line. Reading by words
        // also drops trailing spaces, so a card ending in "7400 " yields 7400.
        std::istringstream fields(line.substr(0, line.find("PARAMS:")));
        std::string word, last;
        while (fields >> word) last = word;
        for (char& ch : last) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        called.push_back(last);
    }
    return called;
}

// The result of one run. The operating point is optional, so callers check it before use; the
// transient runs look only at the process result and its output.
struct NgspiceRun {
    spicecheck::ProcessResult process;
    std::optional<spicecheck::OperatingPoint> op;
};

// Runs the netlist in ngspice's PSpice mode in a folder holding nom.lib,
// with `analysis` put before its end; the operating point when the
// analysis gave one.
NgspiceRun RunNetlist(const std::string& netlist, const std::string& analysis, bool withRaw = true) {
    NgspiceRun run;
    // The folder belongs to this call, so everything needed from it, the raw file included, is
    // read before the function returns.
    spicecheck::TempDir dir;
    std::string deck = netlist;
    // Searches from the back to find the deck's closing line, since the letters also begin .ENDS.
    // The netlist must contain it: with npos the insert would throw. Analysis lines after .END
    // would not be read as part of the deck.
    const size_t end = deck.rfind(".END");
    deck.insert(end, analysis + "\n");
    // Each temporary stream closes at the end of its statement, so both files are complete on disk
    // before ngspice starts. The library is stored under the name the netlist's .lib line asks
    // for.
    std::ofstream(dir.Path() / "deck.cir", std::ios::binary) << deck;
    std::ofstream(dir.Path() / kSpiceModelLibraryName, std::ios::binary) << SpiceModelLibrary();
    // Batch mode runs an analysis only when its results go somewhere: a raw
    // file, or measurements (which a raw file rules out).
    std::vector<std::string> args = {"ngspice", "-D", "ngbehavior=ps", "-b"};
    if (withRaw) args.insert(args.end(), {"-r", "out.raw"});
    args.push_back("deck.cir");
    run.process = spicecheck::RunProcess(args, dir.Path());
    // When no raw file was written the stream does not open and the parser receives an empty
    // string.
    std::ifstream raw(dir.Path() / "out.raw", std::ios::binary);
    std::ostringstream bytes;
    bytes << raw.rdbuf();
    run.op = spicecheck::ParseRawFile(bytes.str());
    return run;
}

TEST_F(SpiceNetlistTest, ADesignOfEveryElectronicClassRunsInNgspice) {
    ElectronicLayout lay(*design);
    int x = 96;
    std::vector<std::string> classes;
    for (const CRuntimeClass* cls : ElectronicClassRecords()) {
        // The pointer owns the new object until it is known to be a component, so other classes
        // are destroyed on the continue. release() then hands the part over to the design.
        std::unique_ptr<CObject> made(cls->CreateObject());
        auto* part = dynamic_cast<CComponent*>(made.get());
        if (!part) continue;
        made.release();
        part->AttachToCircuit(design.get());
        // A part without terminals has nothing to wire, so it joins the design directly and takes
        // no place in the row.
        if (part->GetTerminalCount() == 0) {
            design->AddChild(part);
            continue;
        }
        lay.Place(part, CPoint(x, 96));
        x += 400;
        classes.push_back(cls->m_lpszClassName);
    }
    // Every terminal on a node of its own, counted from 1.
    int node = 0;
    // Runs after all parts are placed and overwrites the nodes that placing gave them. Counting
    // starts at 1 because node 0 is the reference, so no terminal is grounded by accident.
    for (CPart* p = design->GroupFirst(kGroupComponents); p; p = p->next)
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (CTerminal* t : c->Terminals()) t->node = static_cast<uint16_t>(++node);
    SetLabelValue(*dynamic_cast<CComponent*>(design->GroupFirst(kGroupComponents)), 1.0, kPrefixNone);
    const std::string netlist = Netlist();
    const std::set<std::string> library = LibrarySubcircuits();
    // Compares the names with the library first, so a subcircuit that is not defined is reported
    // by name and not only through the simulator's output.
    for (const std::string& name : SubcircuitsCalled(netlist)) EXPECT_TRUE(library.count(name)) << name;
    const NgspiceRun run = RunNetlist(netlist, ".op");
    ASSERT_TRUE(run.process.started);
    EXPECT_EQ(run.process.exitCode, 0) << run.process.output;
    EXPECT_FALSE(HasErrorText(run.process.output)) << run.process.output << netlist;
    EXPECT_TRUE(run.op.has_value()) << run.process.output;
}

// Every class of the part registry that writes a SPICE card, alone in a
// design of its own with each terminal on a node of its own: every
// subcircuit its X cards name is in nom.lib, and the deck runs as a
// transient in ngspice (the shunt gives the open terminals a path to the
// reference, as a circuit's wiring would).
TEST_F(SpiceNetlistTest, EveryRegisteredClassWithASpiceFormRunsAloneInNgspice) {
    const CPartRegistry& registry = GetPartRegistry();
    const std::set<std::string> library = LibrarySubcircuits();
    std::set<std::string> seen, written;
    for (int i = 0; i < registry.Count(); ++i) {
        int extra = 0;
        std::unique_ptr<CObject> made(registry.CreateByIndex(i, nullptr, &extra));
        auto* part = dynamic_cast<CComponent*>(made.get());
        if (!part) continue;
        const std::string name = part->GetRuntimeClass()->m_lpszClassName;
        // Several registry entries can create the same class; only the first is run, and the
        // duplicate is destroyed with its pointer.
        if (!seen.insert(name).second) continue;
        SCOPED_TRACE(name);
        // The new design is in place before the pointer gives up the part, so Place puts the part
        // into a design that holds nothing from the previous class.
        design = NewElectronicDesign();
        made.release();
        ElectronicLayout(*design).Place(part, CPoint(400, 400));
        if (part->GetTerminalCount() == 0) continue;
        // Every terminal of the design (a control block's rails too) on a
        // node of its own.
        int node = 0;
        for (CPart* p = design->GroupFirst(kGroupComponents); p; p = p->next)
            if (auto* c = dynamic_cast<CComponent*>(p))
                for (CTerminal* t : c->Terminals()) t->node = static_cast<uint16_t>(++node);
        const std::vector<std::string> cards = Cards();
        // Cards of only blank lines mean that the class writes nothing to simulate, as with a
        // voltmeter. Such a class is skipped and not counted as written.
        if (std::all_of(cards.begin(), cards.end(), [](const std::string& line) { return line.empty(); })) continue;
        written.insert(name);
        const std::string netlist = Netlist();
        for (const std::string& called : SubcircuitsCalled(netlist)) EXPECT_TRUE(library.count(called)) << called;
        // uic starts the transient from the stored initial conditions without first solving an
        // operating point, which a lone part with open terminals may not have.
        const NgspiceRun run = RunNetlist(netlist, ".options rshunt=1e9\n.tran 1m 10m uic");
        ASSERT_TRUE(run.process.started);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.output << netlist;
        EXPECT_FALSE(HasErrorText(run.process.output)) << run.process.output << netlist;
    }
    RecordProperty("classes_run", static_cast<int>(written.size()));
    // Among them the machines, the switches, the logic and the chips.
    for (const char* name : {"CResistor", "CGenerator", "CMicroSwitch", "CMotorEM", "CSolenoid", "CSPST", "C555",
                             "CTransformer", "CChip"})
        EXPECT_TRUE(written.count(name)) << name;
}

// The shipped examples: written by vexo-spice as a user would, run in
// ngspice with an operating point and a short transient.
class ShippedExampleNetlists : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedExampleNetlists, VexoSpiceWritesANetlistNgspiceRuns) {
    const std::string example = std::string(VEXO_SOURCE_DIR) + "/examples/" + GetParam();
    spicecheck::TempDir dir;
    const spicecheck::ProcessResult tool =
        spicecheck::RunProcess({std::string(VEXO_TOOLS_DIR) + "/vexo-spice", example, "out.cir"}, dir.Path());
    ASSERT_TRUE(tool.started);
    ASSERT_EQ(tool.exitCode, 0) << tool.output;
    ASSERT_TRUE(std::filesystem::exists(dir.Path() / kSpiceModelLibraryName));
    std::ifstream in(dir.Path() / "out.cir", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string netlist = text.str();
    // rfind with position 0 tests for a prefix only, so the padding after the stars does not
    // matter. The name in the header is the output file's, not the example's.
    EXPECT_EQ(Lines(netlist)[0].rfind("**  Netlist - out.cir  **", 0), 0u);
    const std::set<std::string> library = LibrarySubcircuits();
    for (const std::string& name : SubcircuitsCalled(netlist)) EXPECT_TRUE(library.count(name)) << name;
    // An astable has no operating point: only its transient is run.
    const bool astable = GetParam().find("astable") != std::string::npos;
    // The analyses run in separate ngspice processes, so a failure is traced to one of them.
    for (const char* analysis : {".op", ".tran 1m 20m uic"}) {
        SCOPED_TRACE(analysis);
        if (astable && std::string(analysis) == ".op") continue;
        const NgspiceRun run = RunNetlist(netlist, analysis);
        ASSERT_TRUE(run.process.started);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.output << netlist;
        EXPECT_FALSE(HasErrorText(run.process.output)) << run.process.output << netlist;
    }
}

// The list is read from the folder when the tests are registered, so a new .wzn file becomes a
// test without a change here. Directory iteration has no fixed order; sorting keeps the order of
// the tests stable.
std::vector<std::string> ShippedExamples() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VEXO_SOURCE_DIR) + "/examples"))
        if (entry.path().extension() == ".wzn") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedExampleNetlists, ::testing::ValuesIn(ShippedExamples()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // Drops the four characters of .wzn and replaces what gtest does not
                             // accept in a test name: voltage-divider.wzn becomes voltage_divider.
                             // The results must stay distinct, so two files may not differ in
                             // punctuation alone.
                             std::string name = info.param.substr(0, info.param.size() - 4);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Node voltages of the netlist's operating point against the program's
// steps, terminal by terminal: the netlist is written from the design as it
// loads, the program steps the same file with vexo-bench.
struct AgreementCase {
    // The two limits are added: the allowed difference is absolute + relative * |expected|. The
    // absolute part keeps some room where the expected voltage is 0.
    const char* example;
    double absolute, relative;
};

void ExpectNetlistAgreesWithBench(const std::string& path, double absolute, double relative, int steps) {
    DesignLoadResult loaded = LoadDesignFile(path);
    ASSERT_TRUE(loaded.design) << loaded.error;
    // Maps class name, component number and terminal index to the node number in the netlist. The
    // bench output uses the same key, so the two programs are matched by terminal and need not
    // number their nodes alike.
    std::map<TerminalKey, int> nodes;
    for (CPart* p = loaded.design->GroupFirst(kGroupComponents); p; p = p->next)
        if (auto* c = dynamic_cast<CComponent*>(p))
            for (int i = 0; i < c->GetTerminalCount(); ++i)
                nodes[{c->GetRuntimeClass()->m_lpszClassName, c->componentNumber, i}] =
                    static_cast<int>(c->GetTerminal(i)->GetNode());
    std::ostringstream text;
    WriteSpiceNetlist(*loaded.design, text, "out.cir");
    const NgspiceRun run = RunNetlist(text.str(), ".op");
    ASSERT_TRUE(run.op.has_value()) << run.process.output << text.str();
    EXPECT_FALSE(HasErrorText(run.process.output)) << run.process.output;
    spicecheck::TempDir dir;
    const spicecheck::ProcessResult bench = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", path, "--steps", std::to_string(steps)}, dir.Path());
    ASSERT_EQ(bench.exitCode, 0) << bench.output;
    const std::vector<BenchTerminalLine> terminals = ParseBenchOutput(bench.output);
    // An empty list would let the loop below pass without comparing anything.
    ASSERT_FALSE(terminals.empty());
    for (const BenchTerminalLine& t : terminals) {
        const auto node = nodes.find(t.key);
        ASSERT_NE(node, nodes.end()) << std::get<0>(t.key);
        // Node 0 is the reference and is taken as 0 V without a lookup. A node that ngspice did
        // not report becomes NAN, and since a comparison with NAN is false, the check fails and
        // does not pass unnoticed.
        const double expected = node->second == 0 ? 0.0 : run.op->voltages.count(node->second) ? run.op->voltages.at(node->second) : NAN;
        EXPECT_NEAR(t.value, expected, absolute + relative * std::fabs(expected))
            << std::get<0>(t.key) << "[" << std::get<1>(t.key) << "] terminal " << std::get<2>(t.key) << "\n"
            << text.str();
    }
}

TEST(SpiceAgreement, ExampleNodeVoltagesAgreeWithTheProgramsStep) {
    // Resistive designs agree closely; junction designs within what the
    // program's stepped junctions leave between their lines.
    const AgreementCase cases[] = {
        {"voltage-divider.wzn", 1e-3, 1e-4},
        {"potentiometer-rail.wzn", 1e-3, 1e-4},
        {"red-led.wzn", 0.02, 0.01},
        // The netlist's default bipolar model (saturation current 1e-16 A)
        // puts the base about 0.15 V above the program's junction.
        {"transistor-switch.wzn", 0.2, 0.02},
    };
    for (const AgreementCase& c : cases) {
        SCOPED_TRACE(c.example);
        // Three steps are run before the voltages are read. As an example of the limits, a node at
        // 5 V in the transistor design may differ by 0.2 + 0.02 * 5 = 0.3 V.
        ExpectNetlistAgreesWithBench(std::string(VEXO_SOURCE_DIR) + "/examples/" + c.example, c.absolute, c.relative, 3);
    }
}

// The designs the part tests build: saved through the program's save path
// as a user would, netlisted from the loaded file, run in ngspice with an
// operating point and a transient at the design's step.
struct BuiltDesign {
    const char* name;
    std::function<std::unique_ptr<CCircuit>()> build;
    // An astable has no operating point: its transient starts from the
    // stored state alone.
    bool hasOperatingPoint = true;
};

TEST(SpiceBuiltDesigns, NetlistsOfTheTestDesignsRunInNgspice) {
    const BuiltDesign designs[] = {
        {"555 astable", [] { return BuildAstable(10e3, 47e3, 10e-6, 1000.0); }, false},
        {"op-amp relaxation oscillator", [] { return BuildOpampRelaxation(1e-6, 1000.0); }},
        {"lamps and ICs", [] { return BuildLampsAndICsSample(); }},
        {"junction parts", [] { return BuildJunctionPartsSample(); }},
        {"inverter ladder", [] { return BuildInverterLadder(4); }},
        {"diode chain", [] { return BuildDiodeChain(5); }},
        {"logic parts", [] { return BuildLogicPartsSample(); }},
        {"counter ripple", [] { return BuildCounterRipple(3); }},
        {"inverter chain", [] { return BuildInverterChain(5); }},
        {"clock and counter", [] { return BuildClockCounterExample(); }},
    };
    const std::set<std::string> library = LibrarySubcircuits();
    for (const BuiltDesign& d : designs) {
        SCOPED_TRACE(d.name);
        // Called before each build, so a design does not start from the context the previous one
        // left.
        ResetCoreContext();
        std::unique_ptr<CCircuit> built = d.build();
        spicecheck::TempDir dir;
        const std::string path = (dir.Path() / "design.wzn").string();
        std::string error;
        ASSERT_TRUE(SaveDesignFile(*built, path, &error)) << error;
        DesignLoadResult loaded = LoadDesignFile(path);
        ASSERT_TRUE(loaded.design) << loaded.error;
        std::ostringstream text;
        WriteSpiceNetlist(*loaded.design, text, "design.cir");
        const std::string netlist = text.str();
        for (const std::string& name : SubcircuitsCalled(netlist)) EXPECT_TRUE(library.count(name)) << name;
        // A rate that is not positive falls back to 5 steps a second, which also avoids a division
        // by zero. At a rate of 1000 the step is 0.001 s and the transient runs twenty steps, to
        // 0.02 s.
        const double dt = 1.0 / (loaded.design->sampleRate > 0.0 ? loaded.design->sampleRate : 5.0);
        // Gear integration limited to order 1 is backward Euler.
        const std::string tran = fmt::format(".options method=gear maxord=1\n.tran {:g} {:g} uic", dt, 20 * dt);
        for (const std::string& analysis : {std::string(".op"), tran}) {
            if (analysis == ".op" && !d.hasOperatingPoint) continue;
            const NgspiceRun run = RunNetlist(netlist, analysis);
            ASSERT_TRUE(run.process.started);
            EXPECT_EQ(run.process.exitCode, 0) << analysis << "\n" << run.process.output << netlist;
            EXPECT_FALSE(HasErrorText(run.process.output)) << analysis << "\n" << run.process.output << netlist;
        }
    }
}

// A transient at the design's step against the program's steps: the
// capacitor of the RC example charging through its resistor. The program
// steps by backward Euler at the design's rate; ngspice runs gear of order
// 1 and may take smaller steps, so the two differ by the integration error
// of the program's step (a few per cent of the swing here).
TEST(SpiceAgreement, TheRcExampleChargesAsTheProgramSteps) {
    const std::string path = std::string(VEXO_SOURCE_DIR) + "/examples/rc-charging.wzn";
    DesignLoadResult loaded = LoadDesignFile(path);
    ASSERT_TRUE(loaded.design) << loaded.error;
    std::ostringstream text;
    WriteSpiceNetlist(*loaded.design, text, "rc.cir");
    // Divides by the rate with no fallback, so the example file must store one above zero.
    const double dt = 1.0 / loaded.design->sampleRate;
    const int steps = 5;
    std::map<int, double> bench;
    spicecheck::TempDir dir;
    const spicecheck::ProcessResult run = spicecheck::RunProcess(
        {std::string(VEXO_TOOLS_DIR) + "/vexo-bench", path, "--steps", std::to_string(steps)}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Terminals on one node write to the same entry and the last value stays; they share a
    // voltage, so one value per node is enough.
    for (const BenchTerminalLine& t : ParseBenchOutput(run.output)) bench[t.node] = t.value;
    // The numbers after .tran are the print step, the end time, the start of saving and the
    // largest internal step. The last one keeps ngspice from stepping more coarsely than the
    // program.
    std::string measures = fmt::format(".options method=gear maxord=1\n.tran {:g} {:g} 0 {:g} uic", dt, steps * dt, dt);
    // Asks for each node's voltage at the end time, 5 * dt, which is the moment the bench reports
    // after five steps. The reference is left out, as its voltage is 0 by definition.
    for (const auto& [node, value] : bench)
        if (node != 0) measures += fmt::format("\n.measure tran m{} find v({}) at={:g}", node, node, steps * dt);
    // Run without a raw file, so that the measurements are printed; the values are then read from
    // the text output.
    const NgspiceRun spice = RunNetlist(text.str(), measures, false);
    ASSERT_EQ(spice.process.exitCode, 0) << spice.process.output;
    int compared = 0;
    for (const auto& [node, value] : bench) {
        if (node == 0) continue;
        // The name must be followed by an equals sign, with only spaces between, so the pattern
        // for node 1 does not match the line of m12.
        const std::regex line(fmt::format("m{}\\s*=\\s*([-+0-9.eE]+)", node));
        std::smatch m;
        ASSERT_TRUE(std::regex_search(spice.process.output, m, line)) << spice.process.output;
        const double expected = std::stod(m[1]);
        EXPECT_NEAR(value, expected, 0.01 + 0.05 * std::fabs(expected)) << "node " << node;
        ++compared;
    }
    // Requires at least two nodes besides the reference, so the test cannot pass on an empty or
    // nearly empty comparison.
    EXPECT_GE(compared, 2);
}

}  // namespace
