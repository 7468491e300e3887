// The XML document of designs built with test components: the skeleton,
// part elements and pads, links along wires, junctions, rail-throughs, the
// scroll offset, the result flags, and the same bytes on every run. Every
// document is checked with xmllint against the project's grammar.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "core/wire_net.h"
#include "export/xml_check.h"
#include "export/xml_exporter.h"
#include "export/xml_tables.h"
#include "export/xml_test_parts.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"
#include "support/core/test_parts.h"
#include "support/export/document_nets.h"

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The lines of the document that hold the text.
std::vector<std::string> LinesWith(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) out.push_back(line.substr(line.find_first_not_of(' ')));
    return out;
}

std::string Pair(int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

class XmlExportTest : public ::testing::Test {
public:
    void SetUp() override {
        ResetCoreContext();
        design = NewTestDesign();
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }

    // A component of that XML class whose reference point (with the
    // class's table offsets) is `ref`.
    CXmlTestComponent* AddPart(const std::string& xmlClass, CPoint ref, const char* kind = "") {
        auto* c = new CXmlTestComponent(xmlClass, kind);
        c->AttachToCircuit(design.get());
        if (auto offset = FindXmlClassOffset(xmlClass)) {
            c->refOffsetX = offset->x;
            c->refOffsetY = offset->y;
        }
        CPoint now;
        c->GetReferencePoint(now);
        c->Offset(CSize(ref.x - now.x, ref.y - now.y));
        design->AddChild(c);
        return c;
    }
    static CTerminal* Top(CComponent* c) { return c->GetTerminal(0); }
    static CTerminal* Bottom(CComponent* c) { return c->GetTerminal(1); }

    // A wire between two points whose ends join the given wires (or
    // terminals) there.
    CWire* Wire(CPoint a, CPoint b, CWire* atA, CWire* atB) {
        CWire* w = AddTestWire(*design, a, b, atA ? atA->node : 1);
        if (atA) LinkEnds(atA, w, a);
        if (atB) LinkEnds(w, atB, b);
        return w;
    }

    std::string Export(uint32_t* flags = nullptr) {
        std::ostringstream out;
        diagnostics.str("");
        CXmlExporter exporter(out, "design.wzn", design.get(), &diagnostics);
        const uint32_t result = exporter.WriteDocument();
        if (flags) *flags = result;
        const std::string xml = out.str();
        EXPECT_EQ(xmlcheck::Validate(xml), "") << xml;
        return xml;
    }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::unique_ptr<CCircuit> design;
    std::ostringstream diagnostics;
};

TEST_F(XmlExportTest, EmptyDesignGivesTheSkeletonAndTheCentredScrollOffset) {
    uint32_t flags = 99;
    const std::string xml = Export(&flags);
    EXPECT_EQ(flags, 0u);
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "\n"
        "<document>\n"
        "  <v key=\"Quenthrix Corvane\" >409.0</v>\n"
        "  <commands/>\n"
        "  <definitions/>\n"
        "\n"
        "  <model>\n"
        "    <p key=\"min-sample-rate\" type=\"double\">20</p>\n"
        "    <p key=\"paused\" type=\"bool\">false</p>\n"
        "\n"
        "    <scene id=\"Scene 1\" >\n"
        "      \n"
        "      <p key=\"width\" type=\"int\">1600</p>\n"
        "      <p key=\"height\" type=\"int\">1400</p>\n"
        "      <p class=\"electronics/*\" key=\"option-meter-dc\">true</p>\n"
        "      <p class=\"electronics/*\" key=\"meter-nsamples\">20</p>\n"
        "      <p class=\"electronics/*\" key=\"option-indestructible\">false</p>\n"
        "      <p class=\"electronics/*\" key=\"option-internalres\">false</p>\n"
        "      <p class=\"electronics/*\" key=\"logic-family\">74HC</p>\n"
        "      <p class=\"electronics/*\" key=\"logic-supply-voltage\">5</p>\n"
        "      \n"
        "\n"
        "      <p key=\"scroll-offset\">(0.5,0.5)</p>\n"
        "    </scene>\n"
        "\n"
        "    <scene id=\"Scene 2\" >\n"
        "    </scene>\n"
        "\n"
        "    <scene id=\"Scene 3\" >\n"
        "    </scene>\n"
        "\n"
        "  </model>\n"
        "</document>\n";
    EXPECT_EQ(xml, expected);
}

TEST_F(XmlExportTest, OnePartGivesItsElementPadsAndScrollOffset) {
    CXmlTestComponent* r = AddPart("resistor", {100, 200});
    const std::string xml = Export();
    const std::string part =
        "      <part class=\"electronics/resistor\">\n"
        "        <p key=\"pos\">(100,200)</p>\n"
        "        <p key=\"orientation\">0.</p>\n"
        "        <pad class=\"electronics/terminal\" role=\"terminal,t1\" pid=\"1\">\n"
        "          <p key=\"pos\">(4,-32)</p>\n"
        "        </pad>\n"
        "        <pad class=\"electronics/terminal\" role=\"terminal,t2\" pid=\"2\">\n"
        "          <p key=\"pos\">(4,56)</p>\n"
        "        </pad>\n"
        "      </part>\n"
        "\n";
    EXPECT_NE(xml.find(part), std::string::npos) << xml;
    // Bounds 70..130 and 170..230: 70 / 1540 and 170 / 1340.
    EXPECT_NE(xml.find("<p key=\"scroll-offset\">(0.0454545,0.126866)</p>"), std::string::npos) << xml;
    // The class offsets stay in the design.
    EXPECT_EQ(r->refOffsetX, 4);
    EXPECT_EQ(r->refOffsetY, 12);
}

TEST_F(XmlExportTest, MirroredAndTurnedPartsWriteTheirPlacement) {
    CXmlTestComponent* r = AddPart("resistor", {300, 300});
    r->orientation = 6;  // half turn of the mirrored picture
    const std::string xml = Export();
    EXPECT_EQ(LinesWith(xml, "key=\"orientation\""), std::vector<std::string>{"<p key=\"orientation\">PI</p>"});
    EXPECT_EQ(LinesWith(xml, "mirror-y"), std::vector<std::string>{"<p key=\"mirror-y\" type=\"bool\">true</p>"});
}

TEST_F(XmlExportTest, PartsSpanningTheWholeSheetWriteAScrollOffsetOfZero) {
    AddPart("resistor", {10, 200});
    AddPart("resistor", {1590, 200});
    const std::string xml = Export();
    EXPECT_NE(xml.find("<p key=\"scroll-offset\">(0,0.126866)</p>"), std::string::npos) << xml;
}

TEST_F(XmlExportTest, TwoPartsOnOneWireGiveOneLinkBetweenTheirPads) {
    CXmlTestComponent* a = AddPart("resistor", {100, 100});
    CXmlTestComponent* b = AddPart("resistor", {100, 300});
    // A part joins the head of the component chain: b comes first, and so
    // its terminals take pads 1 and 2, a's 3 and 4.
    ASSERT_EQ(design->GroupFirst(kGroupComponents), b);
    const CPoint from = Bottom(a)->GetFarEnd(), to = Top(b)->GetFarEnd();
    ASSERT_EQ(from.x, to.x);
    Wire(from, to, Bottom(a), Top(b));

    const std::string xml = Export();
    // The link starts at the terminal of the part met first, and the other
    // terminal starts no second link.
    EXPECT_EQ(Count(xml, "<link "), 1) << xml;
    EXPECT_NE(xml.find("<link end-pad=\"//pad[@pid='4']\" class=\"electronics/link\" start-pad=\"//pad[@pid='1']\" "
                       "id=\"LINK1\" >"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<p key=\"pos\" >" + Pair(to.x, to.y) + "</p>"), std::string::npos);
    EXPECT_NE(xml.find("<p key=\"path\" >(0,0)," + Pair(0, from.y - to.y) + "</p>"), std::string::npos) << xml;
    EXPECT_EQ(Count(xml, "role=\"end\""), 0);
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(XmlExportTest, AWireEndingOnAnotherWiresMiddleGivesOneJunctionAndThreeLinks) {
    CXmlTestComponent* a = AddPart("resistor", {100, 100});
    CXmlTestComponent* b = AddPart("resistor", {100, 400});
    CXmlTestComponent* c = AddPart("resistor", {300, 100});
    const CPoint top = Bottom(a)->GetFarEnd(), bottom = Top(b)->GetFarEnd();
    CWire* trunk = Wire(top, bottom, Bottom(a), Top(b));
    // c's lower terminal runs down and then left onto the trunk's middle.
    const CPoint cFar = Bottom(c)->GetFarEnd();
    const CPoint joint(top.x, 248);
    CWire* down = Wire(cFar, {cFar.x, joint.y}, Bottom(c), nullptr);
    CWire* across = AddTestWire(*design, {cFar.x, joint.y}, joint, trunk->node);
    LinkEnds(down, across, {cFar.x, joint.y});
    ASSERT_TRUE(trunk->JoinTo(across, design.get()));

    uint32_t flags = 0;
    const std::string xml = Export(&flags);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(Count(xml, "<junction "), 1) << xml;
    // Pads 1-6 are the terminals; the junction takes 7.
    EXPECT_NE(xml.find("<pad class=\"electronics/junction-terminal\" role=\"pad\" pid=\"7\">"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<p key=\"pos\">" + Pair(joint.x, joint.y) + "</p>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<p key=\"network\">" + std::to_string(trunk->node) + "</p>"), std::string::npos);
    const std::vector<std::string> links = LinesWith(xml, "<link ");
    ASSERT_EQ(links.size(), 3u) << xml;
    for (const std::string& link : links) EXPECT_NE(link.find("pid='7'"), std::string::npos) << link;
    // c's path bends once on its way to the junction.
    EXPECT_NE(xml.find("<p key=\"path\" >(0,0)," + Pair(0, joint.y - cFar.y) + "," +
                       Pair(joint.x - cFar.x, joint.y - cFar.y) + "</p>"),
              std::string::npos)
        << xml;
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(XmlExportTest, ALinkRunsThroughARailThrough) {
    CXmlTestComponent* a = AddPart("resistor", {100, 100});
    CXmlTestComponent* rail = AddPart("voltrail", {100, 300}, "CRailThru");
    CXmlTestComponent* b = AddPart("resistor", {100, 500});
    Wire(Bottom(a)->GetFarEnd(), Top(rail)->GetFarEnd(), Bottom(a), Top(rail));
    Wire(Bottom(rail)->GetFarEnd(), Top(b)->GetFarEnd(), Bottom(rail), Top(b));

    const std::string xml = Export();
    // The chain holds b, the rail, a: b's pads are 1 and 2, the rail's 3
    // and 4, a's 5 and 6. One link, from b to a.
    const std::vector<std::string> links = LinesWith(xml, "<link ");
    ASSERT_EQ(links.size(), 1u) << xml;
    EXPECT_NE(links[0].find("end-pad=\"//pad[@pid='6']\""), std::string::npos) << links[0];
    EXPECT_NE(links[0].find("start-pad=\"//pad[@pid='1']\""), std::string::npos) << links[0];
    const int length = Bottom(a)->GetFarEnd().y - Top(b)->GetFarEnd().y;
    EXPECT_NE(xml.find("<p key=\"path\" >(0,0),(0," + std::to_string(length) + ")</p>"), std::string::npos) << xml;
    // The rail's terminals are pads of its element and ends of no link.
    EXPECT_NE(xml.find("<part class=\"electronics/voltrail\">"), std::string::npos);
    EXPECT_NE(xml.find("pid=\"3\">"), std::string::npos);
    EXPECT_NE(xml.find("pid=\"4\">"), std::string::npos);
    EXPECT_EQ(xml.find("pid='3'"), std::string::npos);
    EXPECT_EQ(xml.find("pid='4'"), std::string::npos);
}

TEST_F(XmlExportTest, ARailThroughWithoutASecondWireEndsTheLinkThere) {
    CXmlTestComponent* a = AddPart("resistor", {100, 100});
    CXmlTestComponent* rail = AddPart("voltrail", {100, 300}, "CRailThru");
    Wire(Bottom(a)->GetFarEnd(), Top(rail)->GetFarEnd(), Bottom(a), Top(rail));

    const std::string xml = Export();
    // The rail's pads are 1 and 2, a's 3 and 4: the link runs from a's
    // lower terminal through the rail and ends at the rail's free terminal.
    ASSERT_EQ(Count(xml, "<link "), 1) << xml;
    EXPECT_NE(xml.find("end-pad=\"//pad[@pid='2']\" class=\"electronics/link\" start-pad=\"//pad[@pid='4']\""),
              std::string::npos)
        << xml;
    const CPoint first = Bottom(a)->GetFarEnd(), last = Bottom(rail)->GetFarEnd();
    const std::string endPad = std::string("<pad class=\"electronics/terminal\" pid=\"2\" role=\"end\">\n") +
                               "          <p key=\"pos\" >" + Pair(last.x - first.x, last.y - first.y) + "</p>";
    EXPECT_NE(xml.find(endPad), std::string::npos) << xml;
}

TEST_F(XmlExportTest, PathsThatReachNoPadAreNotWrittenAndSaySo) {
    struct Case {
        const char* name;
        void (*build)(XmlExportTest& t, CXmlTestComponent* a);
        const char* reason;
    };
    const Case cases[] = {
        {"loose end",
         [](XmlExportTest& t, CXmlTestComponent* a) {
             const CPoint p = Bottom(a)->GetFarEnd();
             t.Wire(p, {p.x, p.y + 64}, Bottom(a), nullptr);
         },
         "loose wire end"},
        {"a ring whose links do not close",
         [](XmlExportTest& t, CXmlTestComponent* a) {
             const CPoint p = Bottom(a)->GetFarEnd();
             const CPoint q(p.x, p.y + 64);
             CWire* w = t.Wire(p, q, Bottom(a), nullptr);
             CWire* x = t.Wire(q, {q.x + 32, q.y}, nullptr, nullptr);
             CWire* y = t.Wire(q, {q.x - 32, q.y}, nullptr, nullptr);
             w->SetLinkAt(q, x);
             x->SetLinkAt(q, y);
         },
         "without a third wire"},
        {"links that run in a circle",
         [](XmlExportTest& t, CXmlTestComponent* a) {
             const CPoint p = Bottom(a)->GetFarEnd();
             const CPoint q(p.x, p.y + 32), r(p.x, p.y + 64);
             CWire* w1 = t.Wire(p, q, Bottom(a), nullptr);
             CWire* w2 = t.Wire(q, r, nullptr, nullptr);
             CWire* w3 = t.Wire(r, {r.x, r.y + 32}, nullptr, nullptr);
             w1->SetLinkAt(q, w2);
             w2->SetLinkAt(q, w1);
             w2->SetLinkAt(r, w3);
             // A damaged file: w3 leads back into w2 at both ends.
             w3->SetStartLink(w2);
             w3->SetEndLink(w2);
         },
         "comes back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design = NewTestDesign();
        CXmlTestComponent* a = AddPart("resistor", {100, 100});
        c.build(*this, a);
        uint32_t flags = 0;
        const std::string xml = Export(&flags);
        EXPECT_EQ(Count(xml, "<link "), 0) << xml;
        EXPECT_EQ(flags, static_cast<uint32_t>(kXmlLinkLeftOut));
        EXPECT_NE(diagnostics.str().find(c.reason), std::string::npos) << diagnostics.str();
        EXPECT_NE(diagnostics.str().find("pad 2"), std::string::npos) << diagnostics.str();
    }
}

// Every ring of ends, whatever its size, is one junction: each arm's path
// is a link from the junction's pad to the part the arm leads to, and the
// document joins exactly the terminals that the design's wires join.
TEST_F(XmlExportTest, ARingOfAnySizeIsOneJunctionWithALinkFromEachArm) {
    // Arms leave the meeting point in these directions, 64 units long, each
    // to the top terminal of a part of its own.
    const CPoint directions[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}};
    struct Case {
        const char* name;
        bool terminalInRing;  // a part's terminal holds the point, the wires end on it
        int wires;            // wire ends in the ring
    };
    const Case cases[] = {
        {"a terminal with two wires", true, 2},
        {"a terminal with three wires", true, 3},
        {"three wire ends", false, 3},
        {"four wire ends", false, 4},
        {"five wire ends", false, 5},
    };
    const CPoint hub(400, 400);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design = NewTestDesign();
        std::vector<CWire*> ring;
        if (c.terminalInRing) {
            CXmlTestComponent* holder = AddPart("resistor", {0, 0});
            MoveFirstFarEndTo(*holder, hub);
            ring.push_back(Top(holder));
        }
        for (int i = 0; i < c.wires; ++i) {
            const CPoint far(hub.x + 64 * directions[i].x, hub.y + 64 * directions[i].y);
            CXmlTestComponent* part = AddPart("resistor", {0, 0});
            MoveFirstFarEndTo(*part, far);
            CWire* w = AddTestWire(*design, hub, far, 1);
            LinkEnds(w, Top(part), far);
            ring.push_back(w);
        }
        for (size_t i = 0; i < ring.size(); ++i) ring[i]->SetLinkAt(hub, ring[(i + 1) % ring.size()]);
        RenumberNetsIfInconsistent(*design);

        uint32_t flags = 0;
        const std::string xml = Export(&flags);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(diagnostics.str(), "");
        EXPECT_EQ(Count(xml, "<junction "), 1) << xml;
        const std::vector<std::string> links = LinesWith(xml, "<link ");
        EXPECT_EQ(links.size(), ring.size()) << xml;
        const int parts = c.wires + (c.terminalInRing ? 1 : 0);
        const std::string junctionPad = std::to_string(2 * parts + 1);
        for (const std::string& link : links) EXPECT_NE(link.find("pid='" + junctionPad + "'"), std::string::npos);
        const DocumentNetsReport nets = CheckDocumentNets(*design);
        EXPECT_TRUE(nets.Clean()) << nets.Describe();
    }
}

// A wire that ends on the middle of another is split there (a ring of
// three), and rings may hold a rail-through's terminal: the links run
// through the part on to whatever its other side meets, a junction too.
TEST_F(XmlExportTest, RingsOnAWiresMiddleAndAtRailThroughsKeepEveryConnection) {
    struct Case {
        const char* name;
        void (*build)(XmlExportTest& t);
        int junctions;
    };
    // Two resistors wired to the ends of the rail-through's terminals
    // through a ring of three at its top; at its bottom either a plain
    // wire, a second ring or nothing.
    static const auto railCase = [](XmlExportTest& t, int bottom) {
        CXmlTestComponent* rail = t.AddPart("voltrail", {400, 400}, "CRailThru");
        auto ringAt = [&t](CTerminal* end) {
            const CPoint at = end->GetFarEnd();
            std::vector<CWire*> ring{end};
            for (int side : {-1, 1}) {
                const CPoint far(at.x + 96 * side, at.y);
                CXmlTestComponent* part = t.AddPart("resistor", {0, 0});
                MoveFirstFarEndTo(*part, far);
                CWire* w = AddTestWire(*t.design, at, far, 1);
                LinkEnds(w, Top(part), far);
                ring.push_back(w);
            }
            for (size_t i = 0; i < ring.size(); ++i) ring[i]->SetLinkAt(at, ring[(i + 1) % ring.size()]);
        };
        ringAt(Top(rail));
        if (bottom == 1) {
            const CPoint at = Bottom(rail)->GetFarEnd();
            CXmlTestComponent* part = t.AddPart("resistor", {0, 0});
            MoveFirstFarEndTo(*part, {at.x, at.y + 96});
            t.Wire(at, {at.x, at.y + 96}, Bottom(rail), Top(part));
        } else if (bottom == 2) {
            ringAt(Bottom(rail));
        }
    };
    const Case cases[] = {
        {"a T on a wire's middle",
         [](XmlExportTest& t) {
             CXmlTestComponent* a = t.AddPart("resistor", {100, 100});
             CXmlTestComponent* b = t.AddPart("resistor", {100, 400});
             CXmlTestComponent* c = t.AddPart("resistor", {300, 100});
             const CPoint top = Bottom(a)->GetFarEnd(), bottom = Top(b)->GetFarEnd();
             CWire* trunk = t.Wire(top, bottom, Bottom(a), Top(b));
             const CPoint cFar = Bottom(c)->GetFarEnd();
             const CPoint bend(cFar.x, 248), joint(top.x, 248);
             CWire* down = t.Wire(cFar, bend, Bottom(c), nullptr);
             CWire* across = AddTestWire(*t.design, bend, joint, trunk->node);
             LinkEnds(down, across, bend);
             ASSERT_TRUE(trunk->JoinTo(across, t.design.get()));
         },
         1},
        {"a rail-through's terminal in a ring, a wire beyond it", [](XmlExportTest& t) { railCase(t, 1); }, 1},
        {"a rail-through between two rings", [](XmlExportTest& t) { railCase(t, 2); }, 2},
        {"a rail-through's terminal in a ring, nothing beyond it", [](XmlExportTest& t) { railCase(t, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design = NewTestDesign();
        c.build(*this);
        RenumberNetsIfInconsistent(*design);
        uint32_t flags = 0;
        const std::string xml = Export(&flags);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(diagnostics.str(), "");
        EXPECT_EQ(Count(xml, "<junction "), c.junctions) << xml;
        const DocumentNetsReport nets = CheckDocumentNets(*design);
        EXPECT_TRUE(nets.Clean()) << nets.Describe() << xml;
    }
}

TEST_F(XmlExportTest, ResultFlagsTellWhatWasLeftOut) {
    ScopedTestPartHooks hooks;
    struct Case {
        const char* name;
        void (*build)(XmlExportTest& t);
        uint32_t flags;
    };
    const Case cases[] = {
        {"plain parts", [](XmlExportTest& t) { t.AddPart("resistor", {100, 100}); }, 0},
        {"a part of no XML class", [](XmlExportTest& t) { t.AddPart("unknown", {100, 100}); }, 0x20},
        {"a block copy", [](XmlExportTest& t) { t.AddPart("resistor", {100, 100})->isBlockCopy = 1; }, 0x20},
        {"a control block and a part inside it",
         [](XmlExportTest& t) {
             CXmlTestComponent* block = t.AddPart("unknown", {400, 400}, "CCtrlBlock");
             t.AddPart("resistor", {420, 420})->SetControlBlock(block);
         },
         0x30},
        {"a control-block rail", [](XmlExportTest& t) { t.AddPart("unknown", {100, 100}, "CCtrlBlockRail"); }, 0},
        {"a logic part with the fixed-level family",
         [](XmlExportTest& t) {
             t.design->SetLogicFamily(0, 5.0, false);
             t.AddPart("nand2", {100, 100}, "CNAND");
         },
         0x08},
        {"a logic part of the 4000 family",
         [](XmlExportTest& t) {
             t.design->SetLogicFamily(2, 9.0, false);
             t.AddPart("nand2", {100, 100}, "CNAND");
         },
         0},
        {"a probe and a part that cannot be exported",
         [](XmlExportTest& t) {
             t.AddPart("unknown", {100, 100});
             CTestPart* probe = NewTestPart(TestPartKind::Probe, CRect(200, 200, 216, 216));
             probe->colour = t.design->AllocateProbeColour();
             t.design->AddChild(probe);
         },
         0x60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        design = NewTestDesign();
        c.build(*this);
        uint32_t flags = 0;
        Export(&flags);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(XmlExportTest, PadNamesFollowTheClassTable) {
    // A picture with one mark on each edge gives four terminals; a second
    // mark on the top edge gives five, and so on.
    struct Case {
        const char* kind;
        std::vector<CPoint> marks;
        std::vector<std::string> roles;
    };
    const Case cases[] = {
        {"", {{8, 0}, {8, 47}}, {"terminal,t1", "terminal,t2"}},
        {"CPNP", {{8, 0}, {0, 24}, {8, 47}}, {"terminal,emitter", "terminal,base", "terminal,collector"}},
        {"CNPN", {{8, 0}, {0, 24}, {8, 47}}, {"terminal,collector", "terminal,base", "terminal,emitter"}},
        {"", {{8, 0}, {15, 24}, {8, 47}, {0, 24}}, {"terminal,t1", "terminal,t2", "terminal,t3", "terminal,t4"}},
        // A list shorter than the terminals repeats its last name.
        {"CDiode", {{8, 0}, {0, 24}, {8, 47}}, {"terminal,anode", "terminal,cathode", "terminal,cathode"}},
        {"",
         {{4, 0}, {12, 0}, {15, 24}, {4, 47}, {12, 47}, {0, 24}},
         {"terminal", "terminal", "terminal", "terminal", "terminal", "terminal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " with " + std::to_string(c.marks.size()) + " terminals");
        design = NewTestDesign();
        CVisual visual(PictureWithMarks(16, 48, c.marks), 16, 48, 1, 0xFF, 1);
        auto* part = new CXmlTestComponent("test-part", c.kind, &visual);
        part->AttachToCircuit(design.get());
        part->Offset(CSize(200, 200));
        design->AddChild(part);
        ASSERT_EQ(part->GetTerminalCount(), static_cast<int>(c.roles.size()));
        const std::string xml = Export();
        std::vector<std::string> roles;
        for (const std::string& line : LinesWith(xml, "<pad class=\"electronics/terminal\" role=\"")) {
            const size_t at = line.find("role=\"") + 6;
            roles.push_back(line.substr(at, line.find('"', at) - at));
        }
        EXPECT_EQ(roles, c.roles);
        design.reset();  // before the picture set goes
    }
}

TEST_F(XmlExportTest, TheSameDesignGivesTheSameBytesEveryRun) {
    // Three wires meet at one point; their other ends are terminals of
    // parts that are not exported, so the three links are traced from the
    // junction in the order of its arms. The design is built twice with
    // the wires allocated in opposite orders (so their addresses compare
    // the other way round) and put into the design in the same order.
    auto build = [this](bool reversed) {
        design = NewTestDesign();
        CXmlTestComponent* a = AddPart("unknown", {100, 100});
        CXmlTestComponent* b = AddPart("unknown", {100, 400});
        CXmlTestComponent* c = AddPart("unknown", {300, 282});
        const CPoint joint(Bottom(a)->GetFarEnd().x, 248);
        std::vector<std::pair<CPoint, CPoint>> ends = {
            {Bottom(a)->GetFarEnd(), joint}, {joint, Top(b)->GetFarEnd()}, {joint, Top(c)->GetFarEnd()}};
        EXPECT_EQ(ends[2].second.y, joint.y);
        std::vector<CWire*> wires(3);
        for (int k = 0; k < 3; ++k) {
            const int i = reversed ? 2 - k : k;
            wires[i] = new CWire;
            wires[i]->node = 1;
            wires[i]->SetEnds(ends[i].first, ends[i].second);
        }
        for (CWire* w : wires) design->AddChild(w);
        LinkEnds(Bottom(a), wires[0], ends[0].first);
        LinkEnds(wires[1], Top(b), ends[1].second);
        LinkEnds(wires[2], Top(c), ends[2].second);
        wires[0]->SetLinkAt(joint, wires[1]);
        wires[1]->SetLinkAt(joint, wires[2]);
        wires[2]->SetLinkAt(joint, wires[0]);
        return Export();
    };
    const std::string first = build(false);
    EXPECT_EQ(Count(first, "<junction "), 1);
    EXPECT_EQ(Count(first, "<link "), 3);
    EXPECT_EQ(Export(), first);  // the same design again
    EXPECT_EQ(build(true), first);
}

TEST_F(XmlExportTest, TextsAreEscapedAndCleanedInTheDocument) {
    struct CNoisyPart : CXmlTestComponent {
        CNoisyPart() : CXmlTestComponent("resistor") {}
        void ExportXml(CXmlExporter& xml) override {
            xml.OpenPart(xmlClass);
            xml.WritePlacement(*this);
            xml.WriteTextProperty(CXmlPropertyTag("message"), "a<b & c>d \"q\"\x01\x7f caf\xC3\xA9 \xFF end");
            CXmlPropertyTag tag("odd\"key<");
            tag.SetType("t&t");
            xml.WriteTextProperty(tag, "x");
            xml.ClosePart();
        }
    };
    auto* part = new CNoisyPart;
    part->AttachToCircuit(design.get());
    design->AddChild(part);
    const std::string xml = Export();
    EXPECT_NE(xml.find("<p key=\"message\">a&lt;b &amp; c&gt;d \"q\"\x7f caf\xC3\xA9 \xEF\xBF\xBD end</p>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<p key=\"odd&quot;key&lt;\" type=\"t&amp;t\">x</p>"), std::string::npos) << xml;
}

TEST_F(XmlExportTest, MicrocontrollerPinPads) {
    struct CChipPart : CXmlTestComponent {
        CChipPart() : CXmlTestComponent("microcontroller") {}
        void ExportXml(CXmlExporter& xml) override {
            xml.OpenPart(xmlClass);
            xml.WritePlacement(*this);
            for (const CXmlChipPin& pin : pins) xml.WriteMcuPinPad(pin);
            xml.ClosePart();
        }
        std::vector<CXmlChipPin> pins;
    };
    auto* chip = new CChipPart;
    chip->AttachToCircuit(design.get());
    design->AddChild(chip);
    // The first terminal's far end lies 30 left of and 12 below the
    // reference point.
    chip->refOffsetX = Top(chip)->GetFarEnd().x - chip->bounds.left + 30;
    chip->refOffsetY = Top(chip)->GetFarEnd().y - chip->bounds.top - 12;
    CXmlChipPin send;
    send.kind = CXmlChipPin::kSend;
    send.portName = "TX";
    send.terminal = Top(chip);
    send.number = 7;
    send.roles = 1u << CXmlChipPin::kRoleSend;
    CXmlChipPin io;
    io.kind = CXmlChipPin::kOutput;
    io.used = true;
    io.portName = "B3";
    io.number = 9;
    io.roles = (1u << CXmlChipPin::kRoleDigitalInput) | (1u << CXmlChipPin::kRoleOutput);
    chip->pins = {send, io};

    const std::string xml = Export();
    const std::string sendPad =
        "        <pad class=\"electronics/microcontroller-pin\" role=\"mcu-pin,terminal,send,7\" pid=\"1\">\n"
        "          <p key=\"pos\">(-30,12)</p>\n"
        "          <p key=\"start\">(34,12)</p>\n"
        "          <p key=\"orientation\">PI</p>\n"
        "          <p key=\"hidden\" flags=\"ui-locked\">true</p>\n"
        "          <p key=\"label\" flags=\"ui-locked\">TX</p>\n"
        "          <p key=\"type\" flags=\"ui-locked\">\n"
        "            <validator label=\"set-validator\">\n"
        "              <v type=\"string-array\">\n"
        "                <v type=\"string\"> </v>\n"
        "              </v>\n"
        "            </validator>\n"
        "            <v> </v>\n"
        "          </p>\n"
        "          <p key=\"name\"></p>\n"
        "          <p key=\"possible-roles\">\n"
        "            <v type=\"string\">send</v>\n"
        "          </p>\n"
        "          <p key=\"number\">7</p>\n"
        "        </pad>\n";
    EXPECT_NE(xml.find(sendPad), std::string::npos) << xml;
    // A pin without a terminal takes the next pad id after the terminals.
    EXPECT_NE(xml.find("role=\"mcu-pin,terminal,output,9\" pid=\"3\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<p key=\"name\">Pin9</p>"), std::string::npos);
    EXPECT_NE(xml.find("<v type=\"string\">Digital input</v>\n                <v type=\"string\">Output</v>"),
              std::string::npos);
}

}  // namespace

namespace {

TEST_F(XmlExportTest, TerminalDefinitionsReplaceTheMarkedSectionOfEachKnownClass) {
    AddPart("resistor", {100, 200});
    const std::string input =
        "<parts>\n"
        "<part class=\"electronics/resistor\">\n"
        "  <!-- terminals_begin -->\n"
        "  <pad old=\"1\"/>\n"
        "  <!-- terminals_end -->\n"
        "</part>\n"
        "<part class=\"electronics/capacitor\">\n"
        "  <!-- terminals_begin -->\n"
        "  <pad kept=\"1\"/>\n"
        "  <!-- terminals_end -->\n"
        "</part>\n"
        "</parts>\n";
    std::istringstream in(input);
    std::ostringstream out;
    CXmlExporter exporter(out, "defs", design.get(), &diagnostics);
    exporter.WriteTerminalDefinitions(in);
    const std::string text = out.str();
    // The resistor's old pads are gone, the capacitor (no such part in the
    // design) keeps its own, and every other line is copied.
    EXPECT_EQ(text.find("old=\"1\""), std::string::npos) << text;
    EXPECT_NE(text.find("<pad kept=\"1\"/>"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "terminals_begin"), 2);
    EXPECT_EQ(Count(text, "terminals_end"), 2);
    EXPECT_EQ(Count(text, "<p key=\"offset\" type=\"point\">"), 1) << text;
    EXPECT_NE(text.find("<pad class=\"electronics/terminal\" role=\"terminal,t1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<pad class=\"electronics/terminal\" role=\"terminal,t2\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<p key=\"orientation\">-0.5*PI</p>"), std::string::npos) << text;  // the upper terminal
    EXPECT_NE(text.find("<p key=\"orientation\">0.5*PI</p>"), std::string::npos) << text;   // the lower one
    EXPECT_LT(text.find("<p key=\"offset\""), text.find("terminals_end"));
}

}  // namespace
