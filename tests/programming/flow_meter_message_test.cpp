// The message text of flowchart parts: fitting with "..", hover
// information, in-place editing's flag, and the stored form.
#include "core/part_archive.h"
#include "flowchart_fixture.h"
#include "text/flow_meter_message.h"

namespace {

using namespace flowchart_test;

// Checks how a message is cut to its box, when it offers hover information, and how it is stored.
// A message holds two texts: the full one given by SetFullMessage, and the shown one, which
// changes when FitMessage fits the full one to the box. Hover information comes from the full
// text, and both texts are stored.
class FlowMessageTest : public FlowchartTest {};

// The result is the longest beginning that fits, less two characters, plus "..". With room for 8
// bytes "Flowchar" fits, so "Flowch.." is shown. With room for 1 or 0 the dots stay although they
// are too wide themselves.
TEST_F(FlowMessageTest, FittingShortensWithTwoDotsAndStopsAtAnEmptyText) {
    struct Case {
        const char* text;
        size_t fits;  // the longest beginning that fits, in bytes
        const char* shown;
    };
    const Case cases[] = {
        {"Flowchart", 9, "Flowchart"},      // fits: unchanged
        {"Flowchart", 8, "Flowch.."},       // one too long: less three, ".."
        {"Flowchart", 3, "F.."},
        {"Flowchart", 1, ".."},             // never two more from a shorter text
        {"Flowchart", 0, ".."},
        {"", 0, ""},
        {"Wärme", 3, ".."},                 // whole characters: "Wä" fits, drop two
        {"Wärmer", 4, "W.."},
    };
    for (const Case& c : cases) {
        const std::string shown =
            FitWithEllipsis(c.text, [&](const std::string& s) { return s.size() > c.fits; });
        EXPECT_EQ(shown, c.shown) << c.text << " " << c.fits;
    }
}

TEST_F(FlowMessageTest, FitMessageMeasuresTheTextInItsBox) {
    auto* owner = Add(new CComponent);
    auto* m = new CFlowMeterMessage(0, 0, "x", 30, 0, 0);
    owner->AddChild(m);
    m->SetCircuit(design.get());
    EXPECT_EQ(m->bounds, CRect(-25, -5, 30, 9));
    EXPECT_FALSE(m->IsTooWide("Stop"));
    EXPECT_TRUE(m->IsTooWide("A message far too long for a box of this width"));
    m->SetFullMessage("A message far too long for a box of this width");
    m->FitMessage();
    const std::string shown = m->GetShownText();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.substr(shown.size() - 2), "..");
    // The dots replace two characters that did fit, so two letters in their place must fit as
    // well.
    EXPECT_FALSE(m->IsTooWide(shown.substr(0, shown.size() - 2) + "xx"));
    EXPECT_EQ(m->GetFullMessage(), "A message far too long for a box of this width");
    m->SetFullMessage("Stop");
    // Fitting starts again from the full message, so no dots remain from the cut before.
    m->FitMessage();
    EXPECT_EQ(m->GetShownText(), "Stop");
}

TEST_F(FlowMessageTest, ASingleBlankGivesNoInformation) {
    CFlowMeterMessage m(0, 0, " ", 30, 0, 0);
    EXPECT_FALSE(m.HasInfoAt(0, 0));
    m.SetFullMessage("Error: Too many variables");
    EXPECT_TRUE(m.HasInfoAt(0, 0));
    std::string text;
    EXPECT_EQ(m.Describe(text, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(text, "Error: Too many variables");
    // Two blanks count as text; exactly one blank stands for no information.
    m.SetFullMessage("  ");
    EXPECT_TRUE(m.HasInfoAt(0, 0));
}

// The message written as files before the editable flag held it.
class COldMessage : public CFlowMeterMessage {
public:
    using CFlowMeterMessage::CFlowMeterMessage;
    // Names the base class, so that reading the bytes creates a CFlowMeterMessage.
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CFlowMeterMessage); }
    void Serialize(CArchive& ar) override {
        CText::Serialize(ar);
        ar << fullMessage;
    }
};

TEST_F(FlowMessageTest, StoredFormAndOlderFiles) {
    struct Case {
        uint16_t version;
        bool old;
        int editable;
    };
    // The versions form two series: 0x10B3 has the flag although it is lower than 0x20B0, which
    // lacks it, so one threshold cannot decide.
    const Case cases[] = {
        {kThisFileVersion, false, 1},
        {0x20B1, false, 1},
        {0x10B3, false, 1},
        {0x20B0, true, 0},  // older: loads not editable
        {0x10B2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::unique_ptr<CFlowMeterMessage> m(c.old ? new COldMessage(3, 4, "Title", 40, 0, 1)
                                                   : new CFlowMeterMessage(3, 4, "Title", 40, 0, 1));
        m->SetFullMessage("Full title");
        std::vector<uint8_t> bytes;
        {
            CArchive out(bytes);
            // The version is global and applies to writing and reading alike; it is put back
            // before the checks, since a failed ASSERT leaves the test early.
            Ctx().fileVersion = c.version;
            out.WriteObject(m.get());
        }
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadObject());
        Ctx().fileVersion = kThisFileVersion;
        EXPECT_EQ(in.BytesLeft(), 0u);
        auto* loaded = dynamic_cast<CFlowMeterMessage*>(read.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetFullMessage(), "Full title");
        EXPECT_EQ(loaded->GetShownText(), "Title");
        EXPECT_EQ(loaded->editable, c.editable);
        EXPECT_EQ(loaded->offset.y, -1);
        EXPECT_EQ(loaded->bounds, m->bounds);
    }
}

}  // namespace
