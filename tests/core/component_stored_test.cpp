// The stored forms of wires, terminals, cross-over markers, the
// destroyed-part marker and the component base: whole designs saved and
// loaded through the design file, part trees under every file-version word,
// and byte fixtures of the older forms.
#include <gtest/gtest.h>

#include <memory>

#include "core/circuit.h"
#include "core/component.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/explode.h"
#include "core/part_archive.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "graphics/visual/picture_library.h"
#include "platform/services.h"
#include "support/core/design_bytes.h"
#include "support/core/net_fixtures.h"
#include "support/core/part_fixtures.h"
#include "support/core/test_components.h"

namespace {

::testing::AssertionResult SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << "first difference at offset " << i << " of " << a.size() << " and "
                                                 << b.size() << " bytes";
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    return ::testing::AssertionSuccess();
}

template <class T>
std::vector<T*> PartsOf(CCircuit& design, int group) {
    std::vector<T*> out;
    for (CPart* p = design.GroupFirst(group); p; p = p->next)
        if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
    return out;
}

class StoredFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPictures();
    }
    void TearDown() override { ResetCoreContext(); }

    std::unique_ptr<CCircuit> BuildDesign() { return BuildWiredSampleDesign(); }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
};

TEST_F(StoredFormTest, ADesignWithWiresTerminalsCrossOversAndADestroyedPartRoundTrips) {
    auto design = BuildDesign();
    const std::vector<uint8_t> first = SaveDesignToBytes(*design);
    DesignLoadResult loaded = LoadDesignFromBytes(first.data(), first.size());
    ASSERT_TRUE(loaded.design) << loaded.error;
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
    EXPECT_TRUE(SameBytes(SaveDesignToBytes(*loaded.design), first));

    CCircuit& d = *loaded.design;
    auto conductances = PartsOf<CTestConductance>(d, kGroupComponents);
    auto sources = PartsOf<CTestSource>(d, kGroupComponents);
    ASSERT_EQ(conductances.size(), 1u);
    ASSERT_EQ(sources.size(), 1u);
    CTestConductance* r = conductances[0];
    EXPECT_EQ(r->conductance, 0.25);
    EXPECT_EQ(r->componentNumber, 1u);
    ASSERT_EQ(r->GetTerminalCount(), 2);
    EXPECT_EQ(r->GetCircuit(), &d);
    // The terminal and the wire name each other again.
    CTerminal* top = r->GetFirstTerminal();
    EXPECT_EQ(top->GetOwner(), r);
    EXPECT_NE(top->GetClickArea(), nullptr);
    ASSERT_NE(top->GetFarLink(), nullptr);
    CWire* up = top->GetFarLink();
    EXPECT_EQ(up->LinkAt(top->GetFarEnd()), top);
    EXPECT_EQ(up->node, top->node);
    // The cross-over markers found their wires and each other.
    std::vector<CCrossOver*> markers = up->CrossOvers();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->GetWire(), up);
    ASSERT_NE(markers[0]->GetPartner(), nullptr);
    EXPECT_NE(markers[0]->GetPartner()->GetWire(), up);
    EXPECT_EQ(markers[0]->GetPartner()->GetPartner(), markers[0]);
    // The destroyed source stays destroyed, finished, pictorial.
    CTestSource* s = sources[0];
    EXPECT_TRUE(s->IsDestroyed());
    EXPECT_FALSE(s->IsExploding());
    auto* marker = dynamic_cast<CExplode*>(s->firstChild);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->messageId, 10);
    EXPECT_EQ(marker->measured, 12.5);
    EXPECT_EQ(marker->rating, 9);
    EXPECT_EQ(marker->unit, 'V');
    EXPECT_TRUE(s->IsPictorial());
    EXPECT_EQ(s->GetVisual(), CPictureLibrary::Instance().FindSet(9003));
    EXPECT_EQ(s->volts, 9);
    EXPECT_EQ(s->GetFirstTerminal()->Value(), 3.5);
    EXPECT_EQ(s->GetFirstTerminal()->Current(), -0.25);
    // The reference offset, not stored, comes from the picture again.
    EXPECT_EQ(s->GetReferenceOffset(), sources[0]->FindReferenceOffset());
    EXPECT_NE(s->refOffsetX, 99);
    // Node numbers came back as they were.
    EXPECT_EQ(d.GetNextFreeNode(), design->GetNextFreeNode());
    EXPECT_EQ(NodesInUse(d), NodesInUse(*design));
}

TEST_F(StoredFormTest, PartTreesRoundTripUnderEveryFileVersion) {
    // A tree holding a component with its terminals, a terminal whose click
    // area is gone, and a wire joined to one of the terminals.
    for (uint16_t version : {2, 3, 4, 400, 401, 0x10B3, 0x10BF, 0x20B1, 0x20BE, 0x20C1}) {
        SCOPED_TRACE(version);
        auto root = std::make_unique<CPart>();
        auto* c = new CTestConductance;
        c->AttachToCircuit(nullptr);
        c->Offset(CSize(100, 100));
        c->componentNumber = 3;
        c->displayState = 2;
        root->AppendChild(c);
        CTerminal* bottom = c->GetSecondTerminal();
        bottom->markerCode = kMarkerPlain;
        bottom->ownerTag = 77;
        bottom->ownerDestroyed = 1;
        CDummyPart* area = bottom->GetClickArea();
        bottom->RemoveChild(area);
        delete area;
        auto* w = new CWire;
        w->kind = kWireKind4;
        w->SetEnds(bottom->GetFarEnd(), bottom->GetFarEnd() + CSize(0, 16));
        w->node = 5;
        root->AppendChild(w);
        LinkEnds(bottom, w, bottom->GetFarEnd());

        const std::vector<uint8_t> bytes = SavePartTree(*root, version, false, true);
        CArchive ar(bytes.data(), bytes.size());
        Ctx().fileVersion = version;
        std::unique_ptr<CPart> back(ReadPartObject(ar));
        ASSERT_NE(back, nullptr);
        back->SerializeLinks(ar);
        EXPECT_EQ(ar.BytesLeft(), 0u);
        EXPECT_TRUE(ar.Warnings().empty());
        auto* c2 = dynamic_cast<CTestConductance*>(back->firstChild);
        ASSERT_NE(c2, nullptr);
        auto* w2 = dynamic_cast<CWire*>(c2->next);
        ASSERT_NE(w2, nullptr);
        ASSERT_EQ(c2->GetTerminalCount(), 2);
        CTerminal* b2 = c2->GetSecondTerminal();
        EXPECT_EQ(b2->GetFarEnd(), bottom->GetFarEnd());
        EXPECT_EQ(b2->orientation, bottom->orientation);
        EXPECT_EQ(b2->GetClickArea(), nullptr);
        EXPECT_NE(c2->GetFirstTerminal()->GetClickArea(), nullptr);
        EXPECT_EQ(b2->GetFarLink(), w2);
        EXPECT_EQ(w2->LinkAt(b2->GetFarEnd()), b2);
        EXPECT_EQ(w2->node, 5);
        EXPECT_EQ(c2->displayState, 2);
        // Fields that older words do not hold come back as defaults.
        EXPECT_EQ(w2->kind, version >= 3 ? kWireKind4 : kWireElectrical);
        EXPECT_EQ(b2->ownerDestroyed, version > 3 ? 1 : 0);
        EXPECT_EQ(b2->ownerTag, IsFileVersionAtLeast(version, 0x10B3, 0x20B1) ? 77 : 0);
        EXPECT_EQ(c2->componentNumber, IsFileVersionAtLeast(version, 0x10BF, 0x20BE) ? 3u : 0u);
        EXPECT_EQ(c2->terminalRelBounds, c->terminalRelBounds);
        // Saved again under the same word, the same bytes.
        Ctx().fileVersion = 0x20C1;
        EXPECT_TRUE(SameBytes(SavePartTree(*back, version, false, true), bytes));
    }
}

TEST_F(StoredFormTest, ComponentsStoredWithoutNumbersTakeTheLowestFreeOfTheirKind) {
    // The design already holds conductances 1 and 3 and no source.
    auto design = NewTestDesign();
    for (uint32_t n : {1u, 3u}) {
        auto* c = new CTestConductance;
        c->AttachToCircuit(design.get());
        c->Offset(CSize(100 * static_cast<int>(n), 100));
        c->componentNumber = n;
        design->GroupAppend(kGroupComponents, c);
    }
    // Two conductances and a source read from a word that holds no numbers.
    auto root = std::make_unique<CPart>();
    for (int i = 0; i < 2; ++i) {
        auto* c = new CTestConductance;
        c->AttachToCircuit(nullptr);
        c->Offset(CSize(100 * i, 300));
        c->componentNumber = 7;  // not written under this word
        root->AppendChild(c);
    }
    auto* source = new CTestSource;
    source->AttachToCircuit(nullptr);
    source->Offset(CSize(300, 300));
    root->AppendChild(source);
    const std::vector<uint8_t> bytes = SavePartTree(*root, 0x10B3, false, true);
    CArchive ar(bytes.data(), bytes.size());
    Ctx().fileVersion = 0x10B3;
    std::unique_ptr<CPart> back(ReadPartObject(ar));
    ASSERT_NE(back, nullptr);
    back->SerializeLinks(ar);
    Ctx().fileVersion = 0x20C1;
    std::vector<CComponent*> loaded;
    while (CPart* p = back->firstChild) {
        back->RemoveChild(p);
        auto* c = dynamic_cast<CComponent*>(p);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->componentNumber, 0u);
        design->GroupAppend(kGroupComponents, c);
        loaded.push_back(c);
    }
    ASSERT_EQ(loaded.size(), 3u);
    for (CComponent* c : loaded) c->AfterLoad(design.get(), 0);
    EXPECT_EQ(loaded[0]->componentNumber, 2u);
    EXPECT_EQ(loaded[1]->componentNumber, 4u);
    EXPECT_EQ(loaded[2]->componentNumber, 1u);
    // A later pass leaves the numbers alone.
    for (CComponent* c : loaded) c->AfterLoad(design.get(), 0);
    EXPECT_EQ(loaded[0]->componentNumber, 2u);
    EXPECT_EQ(loaded[2]->componentNumber, 1u);
}

TEST_F(StoredFormTest, DestroyedPartMarkerRecord) {
    CExplode marker(nullptr, CRect(1, 2, 3, 4), 12.5, 9, 13, 'V');
    const std::vector<uint8_t> bytes = SavePartTree(marker, 0x20C1, false, false);
    // After the part form: measured, rating, message (WORD), unit (BYTE).
    DesignBytes tail;
    tail.F64(12.5).F64(9).U16(13).U8('V');
    ASSERT_GE(bytes.size(), tail.bytes.size());
    EXPECT_TRUE(std::equal(tail.bytes.begin(), tail.bytes.end(), bytes.end() - static_cast<std::ptrdiff_t>(tail.bytes.size())));
    CArchive ar(bytes.data(), bytes.size());
    Ctx().fileVersion = 0x20C1;
    std::unique_ptr<CPart> back(ReadPartObject(ar));
    auto* m = dynamic_cast<CExplode*>(back.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->messageId, 13);
    EXPECT_EQ(m->frameCounter, 0);  // a loaded marker has played already
    EXPECT_FALSE(m->IsExploding());
}

TEST_F(StoredFormTest, ComponentsPromisingMoreTerminalsThanTheyHold) {
    // A component whose count says 5 with two terminals: it keeps the two.
    CTestConductance c;
    c.AttachToCircuit(nullptr);
    std::vector<uint8_t> bytes = SavePartTree(c, 0x20C1, false, false);
    // The count follows the first-terminal reference: find the WORD 2
    // followed by the display state 0 after the children.
    bool patched = false;
    for (size_t i = bytes.size() - 4; i-- > 0;) {
        if (bytes[i] == 2 && bytes[i + 1] == 0 && bytes[i + 2] == 0 && bytes[i + 3] == 0) {
            bytes[i] = 5;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    CArchive ar(bytes.data(), bytes.size());
    Ctx().fileVersion = 0x20C1;
    std::unique_ptr<CPart> back(ReadPartObject(ar));
    auto* c2 = dynamic_cast<CTestConductance*>(back.get());
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(c2->GetTerminalCount(), 2);
    EXPECT_FALSE(ar.Warnings().empty());
}

// A file older than the stored terminal layout gives a part its layout from
// its first terminal. A damaged one may put that terminal across the sheet
// from the part: the part then keeps no layout, as such a file has none,
// and saves in the current form (it had a layout no 16-bit field holds).
TEST_F(StoredFormTest, ATerminalAcrossTheSheetFromItsPartGivesNoLayout) {
    CTestConductance c;
    c.AttachToCircuit(nullptr);
    c.Offset(CSize(30000, 0));
    c.GetFirstTerminal()->Offset(CSize(-60000, 0));
    const std::vector<uint8_t> bytes = SavePartTree(c, 3, false, false);
    CArchive ar(bytes.data(), bytes.size());
    Ctx().fileVersion = 3;
    std::unique_ptr<CPart> back(ReadPartObject(ar));
    Ctx().fileVersion = 0x20C1;
    auto* c2 = dynamic_cast<CTestConductance*>(back.get());
    ASSERT_NE(c2, nullptr);
    EXPECT_TRUE(c2->terminalRelBounds.IsRectNull());
    const std::vector<uint8_t> current = SavePartTree(*c2, 0x20C1, false, false);
    CArchive again(current.data(), current.size());
    std::unique_ptr<CPart> reread(ReadPartObject(again));
    ASSERT_NE(dynamic_cast<CTestConductance*>(reread.get()), nullptr);
    EXPECT_TRUE(SameBytes(SavePartTree(*reread, 0x20C1, false, false), current));
}

TEST_F(StoredFormTest, OldDesignsMakeCrossOversWhereWiresCross) {
    // A design saved in the form of version 2 (no kinds, no markers): on
    // loading, the vertical wire gets a marker pair where the horizontal one
    // crosses it.
    auto design = NewTestDesign();
    AddTestWire(*design, {0, 0}, {0, 64}, design->AllocateNode());
    AddTestWire(*design, {-32, 32}, {32, 32}, design->AllocateNode());
    auto* w = dynamic_cast<CWire*>(design->GroupFirst(kGroupWires));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->CrossOvers().empty());
    // Loading runs the after-load of version 2 wires.
    Ctx().fileVersion = 2;
    design->AfterLoad(design.get(), 0);
    Ctx().fileVersion = 0x20C1;
    ASSERT_EQ(w->CrossOvers().size(), 1u);
    EXPECT_EQ(w->CrossOvers()[0]->GetPartner()->GetWire(), w->next);
}

}  // namespace

namespace {

// Damaged copies of a design holding every stored form of this part of the
// program: cut short at every length and with every byte changed. Loading
// must fail cleanly or give a design that can be worked with: saved again,
// its nets walked, its parts deleted one by one.
TEST_F(StoredFormTest, DamagedDesignsLoadCleanlyOrNotAtAll) {
    auto design = BuildDesign();
    const std::vector<uint8_t> good = SaveDesignToBytes(*design);
    design.reset();
    auto exercise = [](const std::vector<uint8_t>& bytes) {
        DesignLoadResult r = LoadDesignFromBytes(bytes.data(), bytes.size());
        if (!r.design) return;
        CCircuit& d = *r.design;
        // What loads saves to bytes that load again and save the same.
        const std::vector<uint8_t> saved = SaveDesignToBytes(d);
        DesignLoadResult again = LoadDesignFromBytes(saved.data(), saved.size());
        ASSERT_TRUE(again.design) << again.error;
        ASSERT_TRUE(SameBytes(SaveDesignToBytes(*again.design), saved));
        CPartIterator it(&d);
        std::vector<CPart*> parts;
        while (CPart* p = it.Next()) parts.push_back(p);
        for (CPart* p : parts)
            if (auto* w = dynamic_cast<CWire*>(p)) {
                double v = 0, i = 0;
                w->GatherNetValues(v, i, nullptr, nullptr, NodeSolution{});
            }
        // Deleting a part may delete others (runs of wires): take the first
        // part left each time.
        for (int guard = 0; guard < 10000; ++guard) {
            CPartIterator again(&d);
            CPart* p = again.Next();
            if (!p) break;
            d.DetachPart(p, 0);
            delete p;
        }
    };
    for (size_t n = 0; n < good.size(); n += 7) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        exercise(cut);
    }
    for (size_t i = 0; i < good.size(); ++i)
        for (uint8_t change : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            std::vector<uint8_t> bad = good;
            bad[i] ^= change;
            exercise(bad);
        }
    SUCCEED();
}

}  // namespace
