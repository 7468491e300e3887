// The probe: finding its target, the sample rings, the stored form, the
// tool tip and what its removal tells the design and the scope.
#include "instruments/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/wire.h"
#include "platform/services.h"
#include "support/core/step_hosts.h"

namespace {

// A part that reports the quantities it is told to, with the values it is
// told to.
class CMeasured : public CPartCircuit {
public:
    explicit CMeasured(const CRect& r, uint32_t quantities) : mask(quantities) { bounds = r; }
    uint32_t GetProbeQuantities(int, int) override { return mask; }
    double GetProbeValue(uint32_t quantity, int, int) override { return values[quantity]; }
    bool AcceptsProbeAt(int, int) override { return true; }

    uint32_t mask;
    std::map<uint32_t, double> values;
};

class SideBarUi : public ScriptedUiService {
public:
    void UpdateSideBar() override { ++sideBarUpdates; }
    int sideBarUpdates = 0;
};

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        InstallProbeHooks();
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
        host.active = design.get();
    }
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }

    CMeasured* AddMeasured(const CRect& r, uint32_t mask) {
        auto* m = new CMeasured(r, mask);
        design->AddChild(m);
        return m;
    }
    // Runs the design's sample recording as an accepted step does while a
    // scope records.
    void Record(int steps, CMeasured* target, uint32_t quantity, int firstValue = 0) {
        for (int k = 0; k < steps; ++k) {
            if (target) target->values[quantity] = firstValue + k;
            design->RecordSamples();
        }
    }

    SideBarUi ui;
    ManualClock clock;
    FakeStepHost host;
    Clipboard clipboard;
    ServiceScope scope{&ui, &clock, &host, &clipboard};
    std::unique_ptr<CCircuit> design;
};

TEST_F(ProbeTest, ANewProbeTakesTheFirstFreeColourAndAFifthIsRefused) {
    std::vector<CProbe*> probes;
    for (int k = 0; k < 4; ++k) {
        CProbe* p = AddProbeAt(*design, CPoint(100 + 40 * k, 100));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Number(), k);
        EXPECT_EQ(p->Mask(), CProbe::kNoTarget);
        EXPECT_EQ(p->PlaneCount(), 1);
        probes.push_back(p);
    }
    EXPECT_EQ(AddProbeAt(*design, CPoint(300, 300)), nullptr);
    // Deleting the blue probe frees its colour, tells the scope once and
    // updates the side bar; the next probe is blue again.
    const int updates = ui.sideBarUpdates;
    design->RemoveChild(probes[1]);
    delete probes[1];
    EXPECT_FALSE(design->IsProbeColourUsed(1));
    EXPECT_EQ(host.droppedCurves, std::vector<int>{1});
    EXPECT_EQ(ui.sideBarUpdates, updates + 1);
    CProbe* again = AddProbeAt(*design, CPoint(300, 300));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Number(), 1);
}

TEST_F(ProbeTest, AttachingTakesThePartUnderTheTipAndItsQuantities) {
    CMeasured* part = AddMeasured(CRect(96, 96, 128, 128), 0x403);
    CProbe* probe = AddProbeAt(*design, CPoint(110, 110));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->Target(), part);
    EXPECT_EQ(probe->Mask(), 0x403u);
    EXPECT_EQ(probe->PlaneCount(), 3);
    EXPECT_EQ(probe->bounds, part->bounds);  // the attach rectangle
    // A scope shows the new target.
    EXPECT_EQ(host.traceRefreshes, std::vector<bool>{true});

    // A target that reports nothing: mask 0 and one plane.
    CMeasured* mute = AddMeasured(CRect(200, 96, 232, 128), 0);
    CProbe* second = AddProbeAt(*design, CPoint(210, 110));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Target(), mute);
    EXPECT_EQ(second->Mask(), 0u);
    EXPECT_EQ(second->PlaneCount(), 1);

    // Deleting the target leaves the probe without one.
    design->RemoveChild(part);
    delete part;
    EXPECT_EQ(probe->Target(), nullptr);
    probe->AttachToTarget();
    EXPECT_EQ(probe->Mask(), CProbe::kNoTarget);
}

// A press on a probe that sits on a narrow part (a pin) takes it up as its
// picture about the pointer, whose tip lies off the part. Put back where it
// was (a drag refused, or let go where it began), it sits on the part as
// before, measuring it; carried elsewhere, it takes what lies there.
TEST_F(ProbeTest, APressedProbePutBackSitsOnItsPartAsBefore) {
    CMeasured* pin = AddMeasured(CRect(96, 96, 104, 120), 0x403);
    CProbe* probe = AddProbeAt(*design, CPoint(100, 108));
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(probe->Target(), pin);
    const CRect attached = probe->bounds;

    probe->OnMouseDown(design.get(), attached.CenterPoint().x, attached.CenterPoint().y);
    ASSERT_NE(probe->bounds, attached) << "a press takes the probe up as its picture";
    ASSERT_TRUE(probe->IsLifted());
    // The edit's end attaches the design's probes again.
    design->NotifyProbes();
    EXPECT_EQ(probe->bounds, attached);
    EXPECT_EQ(probe->Target(), pin);
    EXPECT_FALSE(probe->IsLifted());

    // Carried into free space, it stays where it was let go, on nothing.
    probe->OnMouseDown(design.get(), attached.CenterPoint().x, attached.CenterPoint().y);
    probe->Offset(CSize(160, 0));
    design->NotifyProbes();
    EXPECT_EQ(probe->Target(), nullptr);
    EXPECT_GT(probe->bounds.left, attached.right);
}

TEST_F(ProbeTest, TheSameMaskKeepsTheSamplesAndAnotherClearsThem) {
    host.scopeRecording = true;
    CMeasured* part = AddMeasured(CRect(96, 96, 128, 128), 0x3);
    CProbe* probe = AddProbeAt(*design, CPoint(110, 110));
    ASSERT_NE(probe, nullptr);
    part->values[0x2] = -4.0;
    Record(3, part, 0x1, 10);
    EXPECT_EQ(probe->GetSample(2, 0x1), 12.0);
    EXPECT_EQ(probe->GetSample(2, 0x2), -4.0);
    probe->AttachToTarget();
    EXPECT_EQ(probe->GetSample(2, 0x1), 12.0);
    part->mask = 0x401;
    probe->AttachToTarget();
    EXPECT_EQ(probe->Mask(), 0x401u);
    EXPECT_EQ(probe->PlaneCount(), 2);
    EXPECT_EQ(probe->GetSample(2, 0x1), 0.0);
}

TEST_F(ProbeTest, TheRingKeepsTheLatestSamplesInTimeOrder) {
    host.scopeRecording = true;
    CMeasured* part = AddMeasured(CRect(96, 96, 128, 128), 0x1);
    CProbe* probe = AddProbeAt(*design, CPoint(110, 110));
    ASSERT_NE(probe, nullptr);
    // Samples 0 to 9998 fill the ring; the 10,000th overwrites sample 0.
    Record(9999, part, 0x1);
    EXPECT_TRUE(probe->IsSampleValid(9998));
    EXPECT_FALSE(probe->IsSampleValid(9999));
    EXPECT_FALSE(probe->IsSampleValid(-1));
    EXPECT_EQ(probe->GetSample(0, 0x1), 0.0);
    Record(1, part, 0x1, 9999);
    EXPECT_EQ(design->sampleWraps, 1);
    EXPECT_EQ(probe->GetSample(0, 0x1), 1.0);
    EXPECT_EQ(probe->GetSample(9998, 0x1), 9999.0);
    EXPECT_FALSE(probe->IsSampleValid(9999));
    // Wrap further: the copy the scope takes runs oldest first, as the
    // readings do.
    Record(500, part, 0x1, 10000);
    std::vector<double> copy;
    probe->CopySamples(0x1, copy);
    ASSERT_EQ(copy.size(), 9999u);
    for (int i = 0; i < 9999; i += 1111) EXPECT_EQ(copy[static_cast<size_t>(i)], probe->GetSample(i, 0x1)) << i;
    EXPECT_EQ(copy.front(), 501.0);
    EXPECT_EQ(copy.back(), 10499.0);
    EXPECT_TRUE(std::is_sorted(copy.begin(), copy.end()));
    // Indices outside the ring read 0.
    EXPECT_EQ(probe->GetSample(9999, 0x1), 0.0);
    EXPECT_EQ(probe->GetSample(-1, 0x1), 0.0);
}

TEST_F(ProbeTest, TheTableTakesTheTickedQuantitiesOfTheRealProbes) {
    host.scopeRecording = true;
    design->sampleRate = 2.0;
    CMeasured* part = AddMeasured(CRect(96, 96, 128, 128), 0x3);
    ASSERT_NE(AddProbeAt(*design, CPoint(110, 110)), nullptr);
    part->values[0x1] = 3e-9;  // below the band: written as 0.0
    part->values[0x2] = 0.5;
    design->RecordSamples();
    part->values[0x1] = 2.0;
    design->RecordSamples();
    EXPECT_EQ(design->MeasuredProbeQuantities(), 0x3u);
    // Two steps at two a second: the samples stand at 0.5 s and 1 s.
    EXPECT_EQ(design->BuildProbeDataText(0x1),
              "Time (s)\tRed Probe (V)\r\n"
              "0.50000000\t0.0\r\n"
              "1.00000000\t2.00000000");
    EXPECT_EQ(design->BuildProbeDataText(0xFFFF),
              "Time (s)\tRed Probe (V)\tRed Probe (A)\r\n"
              "0.50000000\t0.0\t0.50000000\r\n"
              "1.00000000\t2.00000000\t0.50000000");
}

TEST_F(ProbeTest, OnlyOneProbePerPinButManyPerWire) {
    CMeasured* part = AddMeasured(CRect(96, 96, 128, 128), 0x3);
    CProbe* first = AddProbeAt(*design, CPoint(110, 110));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Target(), part);
    // A second probe dropped at the same point would share the pin.
    auto second = std::make_unique<CProbe>(design.get());
    second->bounds = CRect(111, 95, 126, 110);
    EXPECT_FALSE(second->CanDropHere(design.get()));

    auto* wire = new CWire;
    wire->kind = kWireElectrical;
    wire->SetEnds(CPoint(200, 240), CPoint(400, 240));
    design->AddChild(wire);
    auto onWire = std::make_unique<CProbe>(design.get());
    onWire->bounds = CRect(251, 225, 266, 240);  // tip at (250, 240)
    EXPECT_TRUE(onWire->CanDropHere(design.get()));
    CProbe* a = AddProbeAt(*design, CPoint(250, 240));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Target(), wire);
    auto another = std::make_unique<CProbe>(design.get());
    another->bounds = CRect(301, 225, 316, 240);
    EXPECT_TRUE(another->CanDropHere(design.get()));
    // Where it would lie on the first probe it is refused.
    another->bounds = CRect(253, 225, 268, 240);
    EXPECT_FALSE(another->CanDropHere(design.get()));
}

TEST_F(ProbeTest, TheToolTipListsEveryQuantity) {
    struct Case {
        uint32_t mask;
        std::map<uint32_t, double> values;
        const char* text;
    };
    const Case cases[] = {
        {0x403, {{0x1, 2.878}, {0x2, 0.000612}, {0x400, 0.00176}}, " 2.88V,   612µA,  1.76mW"},
        {0x1, {{0x1, 0.0}}, " 0V"},
        {0x20, {{0x20, -3.14159265358979 / 2}}, " 90.0°"},
    };
    for (const Case& k : cases) {
        CMeasured* part = AddMeasured(CRect(96, 96, 128, 128), k.mask);
        part->values = k.values;
        CProbe* probe = AddProbeAt(*design, CPoint(110, 110));
        ASSERT_NE(probe, nullptr);
        std::string text;
        probe->Describe(text, 0, design.get(), 0, 0);
        EXPECT_EQ(text, k.text) << k.mask;
        design->RemoveChild(probe);
        delete probe;
        design->RemoveChild(part);
        delete part;
    }
    // Without a target: the sixteen quantities at 0.
    CProbe* loose = AddProbeAt(*design, CPoint(400, 400));
    ASSERT_NE(loose, nullptr);
    std::string text;
    loose->Describe(text, 0, design.get(), 0, 0);
    EXPECT_EQ(text,
              " 0V,  0A,  0m,  0m/s,  0m/s²,  0°,  0rpm,  0rad/s²,  0J,  0C,  0W,  0kg,  0m,  0m/s,  0m/s²,  0m/s");
}

// The bytes of a design holding one probe, and where the probe's own
// fields begin (the colour number) in them.
struct StoredProbe {
    std::vector<uint8_t> bytes;
    size_t number = 0;
};

StoredProbe StoreLooseProbe(CCircuit& design) {
    StoredProbe s;
    s.bytes = SaveDesignToBytes(design);
    // Mask 0xffff, one plane, not lifted: the last three fields, after
    // the class name.
    const char name[] = "CProbe";
    const uint8_t tail[] = {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    auto cls = std::search(s.bytes.begin(), s.bytes.end(), name, name + 6);
    auto at = std::search(cls, s.bytes.end(), std::begin(tail), std::end(tail));
    EXPECT_NE(at, s.bytes.end());
    // Before the mask: the design reference, the null target, the wire
    // node and the number, a WORD each.
    s.number = static_cast<size_t>(at - s.bytes.begin()) - 8;
    return s;
}

TEST_F(ProbeTest, TheStoredFormRoundTripsAndDamagedCountsLoadSmall) {
    CMeasured* part = AddMeasured(CRect(96, 96, 128, 128), 0x3);
    (void)part;
    // A loose probe keeps the mask 0xffff, which the byte search finds.
    CProbe* loose = AddProbeAt(*design, CPoint(400, 400));
    ASSERT_NE(loose, nullptr);
    loose->AttachToTarget();
    StoredProbe stored = StoreLooseProbe(*design);
    ASSERT_GT(stored.number, 0u);

    DesignLoadResult back = LoadDesignFromBytes(stored.bytes.data(), stored.bytes.size());
    ASSERT_NE(back.design, nullptr) << back.error;
    auto* reread = dynamic_cast<CProbe*>(back.design->FindProbeByColour(0));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->Mask(), CProbe::kNoTarget);
    EXPECT_EQ(reread->GetCircuit(), back.design.get());
    EXPECT_TRUE(back.design->IsProbeColourUsed(0));

    // Plane count 65535 and colour 9: the planes follow the mask (one for
    // no target) and the colour becomes the first free one, with a warning.
    std::vector<uint8_t> bytes = stored.bytes;
    bytes[stored.number] = 9;
    bytes[stored.number + 12] = 0xFF;
    bytes[stored.number + 13] = 0xFF;
    DesignLoadResult damaged = LoadDesignFromBytes(bytes.data(), bytes.size());
    ASSERT_NE(damaged.design, nullptr) << damaged.error;
    CPart* group = damaged.design->GetGroup(kGroupProbes);
    ASSERT_NE(group, nullptr);
    auto* probe = dynamic_cast<CProbe*>(group->firstChild);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->PlaneCount(), 1);
    EXPECT_EQ(probe->Number(), 0);
    EXPECT_FALSE(damaged.warnings.empty());
}

// Whatever one bit of a stored probe or of its target's frame says, the
// design that loads saves to bytes that load and save to themselves again:
// a probe that finds nothing where it was stored records one plane, one
// moved onto the grid or onto its target's frame takes what lies under its
// tip there at once, not on the next load, one that would keep moving
// stays where it was stored, and the grid rounds below zero as above it.
TEST_F(ProbeTest, ADamagedProbeSavesAsItsSavedFormLoads) {
    const std::string path = std::string(VEXO_SOURCE_DIR) + "/examples/divider-probe.wzn";
    DesignLoadResult original = LoadDesignFile(path);
    ASSERT_NE(original.design, nullptr) << original.error;
    const std::vector<uint8_t> bytes = SaveDesignToBytes(*original.design);
    const char name[] = "CProbe";
    const auto at = std::search(bytes.begin(), bytes.end(), name, name + 6);
    ASSERT_NE(at, bytes.end());
    // The probe's record: its frame, name, fields and the next part's start.
    const size_t first = static_cast<size_t>(at - bytes.begin()) + 6;
    std::vector<std::pair<size_t, size_t>> ranges{{first, std::min(bytes.size(), first + 48)}};
    // The frame it took from its target is stored with the target too.
    ASSERT_LE(first + 8, bytes.size());
    const std::vector<uint8_t> frame(bytes.begin() + static_cast<long>(first), bytes.begin() + static_cast<long>(first) + 8);
    for (auto f = std::search(bytes.begin(), bytes.end(), frame.begin(), frame.end()); f != bytes.end();
         f = std::search(f + 1, bytes.end(), frame.begin(), frame.end()))
        if (static_cast<size_t>(f - bytes.begin()) != first)
            ranges.emplace_back(static_cast<size_t>(f - bytes.begin()), static_cast<size_t>(f - bytes.begin()) + 8);
    ASSERT_GE(ranges.size(), 2u);
    int loaded = 0;
    for (const auto& [from, to] : ranges)
        for (size_t i = from; i < to; ++i)
            for (int bit = 0; bit < 8; ++bit) {
                std::vector<uint8_t> damaged = bytes;
                damaged[i] ^= static_cast<uint8_t>(1u << bit);
                DesignLoadResult once = LoadDesignFromBytes(damaged.data(), damaged.size());
                if (!once.design) continue;
                ++loaded;
                const std::vector<uint8_t> saved = SaveDesignToBytes(*once.design);
                DesignLoadResult twice = LoadDesignFromBytes(saved.data(), saved.size());
                ASSERT_NE(twice.design, nullptr) << "byte " << i << " bit " << bit << ": " << twice.error;
                const std::vector<uint8_t> again = SaveDesignToBytes(*twice.design);
                const auto differ = std::mismatch(again.begin(), again.end(), saved.begin(), saved.end());
                EXPECT_TRUE(again == saved) << "byte " << i << " bit " << bit << ": saved again differs from byte "
                                            << (differ.first - again.begin());
            }
    EXPECT_GT(loaded, 100);
}

TEST_F(ProbeTest, OlderFilesMeasureVoltageAndCurrent) {
    // The short form ends after the design reference.
    auto probe = std::make_unique<CProbe>(3, nullptr);
    std::vector<uint8_t> bytes;
    Ctx().fileVersion = 3;
    {
        CArchive out(bytes);
        out.WriteObject(probe.get());
    }
    bytes.resize(bytes.size() - 8);
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CObject> read(in.ReadObject(RUNTIME_CLASS(CProbe)));
    auto* older = dynamic_cast<CProbe*>(read.get());
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->Mask(), 0x3u);
    EXPECT_EQ(older->PlaneCount(), 2);
    EXPECT_EQ(older->Number(), 3);
    EXPECT_FALSE(older->IsLifted());
    EXPECT_EQ(in.BytesLeft(), 0u);
}

}  // namespace
