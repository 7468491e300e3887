// The signal generator, the current source and the resistor network: the
// sample rate a generator asks for, its waveforms with offset and phase,
// frequencies beyond what the steps can follow, its stored form in older
// files and the retired generator classes, its property page; the current
// source into a load and into nothing; the network's pairs and a damaged
// value.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../../support/core/fake_property_page.h"
#include "components/electronic/electronic_conventions.h"
#include "components/electronic/generators.h"
#include "components/electronic/sources.h"
#include "core/headless_run.h"
#include "core/registry.h"
#include "electronic_fixture.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

class GeneratorTest : public ElectronicTest {
protected:
    // A generator of the design with the label's numbers set.
    CVPulse* Generator(int type, double hertz, double amplitude, double offset, double phaseDegrees) {
        auto* g = Add(new CVPulse);
        g->SetSignalType(type);
        CSineValue* label = g->GetLabel();
        label->number.SetMantissa(hertz, kPrefixNone);
        label->amplitude.SetMantissa(amplitude, kPrefixNone);
        label->amplitudeOffset.SetMantissa(offset, kPrefixNone);
        label->phaseOffset = phaseDegrees;
        return g;
    }
    // The outputs of `count` accepted steps, starting at the phase offset.
    std::vector<double> Outputs(CVPulse& g, int count) {
        std::vector<double> out;
        g.RefreshDisplay();
        for (int i = 0; i < count; ++i) {
            out.push_back(g.output);
            g.AfterSolve();
        }
        return out;
    }
};

TEST_F(GeneratorTest, ItAsksForTwentySamplesACycle) {
    auto* g = Generator(CVPulse::kSine, 500.0, 5.0, 0.0, 0.0);
    double rate = 0.0;
    EXPECT_EQ(g->GetRequiredSampleRate(rate), 3);
    EXPECT_EQ(rate, 10000.0);
    design->UpdateSampleRate();
    EXPECT_EQ(design->sampleRate, 10000.0);
    // Below the design's minimum the minimum holds.
    g->GetLabel()->number.SetMantissa(0.5, kPrefixNone);
    design->UpdateSampleRate();
    EXPECT_EQ(design->sampleRate, design->minimumSampleRate);
    // The element kind follows the waveform.
    EXPECT_EQ(g->GetElementKind(), 2);
    g->SetSignalType(CVPulse::kSquare);
    EXPECT_EQ(g->GetElementKind(), 3);
}

TEST_F(GeneratorTest, WaveformsWithOffsetAndPhase) {
    struct Case {
        const char* name;
        int type;
        double offset;
        double phase;  // degrees
        std::vector<double> expected;  // 8 steps a cycle
    };
    // 1 Hz at 8 steps a second: the phase moves by 1/8 a step.
    const Case cases[] = {
        {"triangle", CVPulse::kTriangle, 0.0, 0.0, {0.0, 1.25, 2.5, 3.75, 5.0, 3.75, 2.5, 1.25, 0.0}},
        {"triangle with offset", CVPulse::kTriangle, -1.0, 0.0, {-1.0, 0.25, 1.5, 2.75, 4.0, 2.75, 1.5, 0.25, -1.0}},
        {"square", CVPulse::kSquare, 0.0, 0.0, {5.0, 5.0, 5.0, 5.0, 5.0, 0.0, 0.0, 0.0, 5.0}},
        {"square half a cycle on", CVPulse::kSquare, 1.0, 180.0, {6.0, 1.0, 1.0, 1.0, 6.0, 6.0, 6.0, 6.0, 6.0}},
        // Offsets beyond a turn either way start within the cycle, never
        // outside the waveform's swing.
        {"square a turn and a half on", CVPulse::kSquare, 1.0, 540.0, {6.0, 1.0, 1.0, 1.0, 6.0, 6.0, 6.0, 6.0, 6.0}},
        {"triangle a quarter back", CVPulse::kTriangle, 0.0, -90.0, {2.5, 1.25, 0.0, 1.25, 2.5, 3.75, 5.0, 3.75, 2.5}},
        {"sine a quarter on", CVPulse::kSine, 2.0, 90.0,
         {7.0, 2.0 + 5.0 * std::sqrt(0.5), 2.0, 2.0 - 5.0 * std::sqrt(0.5), -3.0, 2.0 - 5.0 * std::sqrt(0.5), 2.0,
          2.0 + 5.0 * std::sqrt(0.5), 7.0}},
    };
    design->sampleRate = 8.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = Generator(c.type, 1.0, 5.0, c.offset, c.phase);
        const std::vector<double> out = Outputs(*g, 9);
        ASSERT_EQ(out.size(), c.expected.size());
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-8) << i;
    }
}

TEST_F(GeneratorTest, AFrequencyBeyondHalfTheRateAlternatesTheQuarterValues) {
    design->sampleRate = 100.0;
    auto* g = Generator(CVPulse::kSine, 51.0, 5.0, 1.0, 0.0);
    const std::vector<double> out = Outputs(*g, 7);
    for (size_t i = 1; i < out.size(); ++i) {
        // 0.75, 0.25, 0.75 ...: off - A, off + A, ...
        EXPECT_NEAR(out[i], i % 2 ? -4.0 : 6.0, 1e-8) << i;
    }
    // Exactly half the rate still advances by half a cycle.
    auto* h = Generator(CVPulse::kSquare, 50.0, 5.0, 0.0, 0.0);
    const std::vector<double> half = Outputs(*h, 4);
    EXPECT_EQ(half, (std::vector<double>{5.0, 5.0, 5.0, 5.0}));
}

TEST_F(GeneratorTest, AGeneratorDrivesItsPositiveTerminalAndAFloatingOneStaysDefined) {
    auto* g = Generator(CVPulse::kSquare, 1.0, 5.0, 0.0, 0.0);
    g->RefreshDisplay();
    ASSERT_EQ(g->output, 5.0);
    StampRig rig(*g, {1, 2});
    ASSERT_TRUE(rig.Solve(nullptr));
    EXPECT_NEAR(rig.V(0) - rig.V(1), 5.0, 1e-12);
    // The leak holds the negative terminal at the reference.
    EXPECT_NEAR(rig.V(1), 0.0, 1e-9);
}

// Stores only what the component base stores: a generator as files before
// version 4 held it, without the word of its signal type.
class COldFormGenerator : public CVPulse {
public:
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CVPulse); }
    void Serialize(CArchive& ar) override { CComponent::Serialize(ar); }
};

TEST_F(GeneratorTest, OlderFilesGiveSquareWavesLaterOnesKeepTheType) {
    for (uint16_t version : {uint16_t{2}, uint16_t{3}}) {
        SCOPED_TRACE(version);
        COldFormGenerator old;
        old.SetSignalType(CVPulse::kTriangle);
        std::unique_ptr<CVPulse> read = ReadBackAs<CVPulse>(old, version);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->signalType, CVPulse::kSquare);
        EXPECT_EQ(read->displayState, CVPulse::kSquare);
    }
    for (int type : {CVPulse::kSine, CVPulse::kSquare, CVPulse::kTriangle}) {
        CVPulse g;
        g.SetSignalType(type);
        std::unique_ptr<CVPulse> read = ReadBackAs<CVPulse>(g, kThisFileVersion);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->signalType, type);
        EXPECT_EQ(read->displayState, type);
    }
    // A whole design keeps its generator, label numbers and all.
    auto* g = Generator(CVPulse::kTriangle, 50.0, 3.0, 0.5, 45.0);
    (void)g;
    std::unique_ptr<CCircuit> copy = RoundTrip(*design);
    ASSERT_NE(copy, nullptr);
    auto* read = Find<CVPulse>(*copy);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->signalType, CVPulse::kTriangle);
    ASSERT_NE(read->GetLabel(), nullptr);
    EXPECT_EQ(read->GetFrequency(), 50.0);
    EXPECT_EQ(read->GetLabel()->amplitude.GetValue(), 3.0);
    EXPECT_EQ(read->GetLabel()->amplitudeOffset.GetValue(), 0.5);
    EXPECT_EQ(read->GetLabel()->phaseOffset, 45.0);
}

TEST_F(GeneratorTest, RetiredGeneratorsComeBackWithTheirWaveform) {
    GetPartRegistry();
    struct Case {
        const char* retired;
        int type;
    };
    for (const Case& c : {Case{"CVSine", CVPulse::kSine}, Case{"CVTriangle", CVPulse::kTriangle}}) {
        SCOPED_TRACE(c.retired);
        const CRuntimeClass* retired = CRuntimeClass::FromName(c.retired);
        ASSERT_NE(retired, nullptr);
        std::unique_ptr<CObject> made(retired->CreateObject());
        auto* g = dynamic_cast<CVPulse*>(made.get());
        ASSERT_NE(g, nullptr);
        g->SetSignalType(CVPulse::kSquare);
        g->AdaptFromLegacyClass(g->legacyClass ? g->legacyClass : retired);
        EXPECT_EQ(g->signalType, c.type);
        EXPECT_EQ(g->displayState, c.type);
        EXPECT_EQ(g->terminalRelBounds, CRect(-12, 0, 12, 24));
    }
    // Any other retired class leaves the type alone.
    CVPulse g;
    g.SetSignalType(CVPulse::kSquare);
    g.AdaptFromLegacyClass(nullptr);
    EXPECT_EQ(g.signalType, CVPulse::kSquare);
}

TEST_F(GeneratorTest, ThePropertyPageThroughTheSharedFakePage) {
    auto* g = Generator(CVPulse::kSine, 500.0, 5.0, 0.0, 0.0);
    FakePropertyPage page;
    for (int id : {kIdGeneratorFrequency, kIdGeneratorOffset, kIdGeneratorPhase, kIdGeneratorAmplitude,
                   kIdGeneratorType})
        page.AddControl(id);
    g->InitPropertyPage(&page);
    ASSERT_EQ(page.GetListCount(kIdGeneratorType), 3);
    EXPECT_EQ(page.GetListItemText(kIdGeneratorType, 0), "Sinusoidal");
    EXPECT_EQ(page.GetListItemText(kIdGeneratorType, 1), "Square");
    EXPECT_EQ(page.GetListItemText(kIdGeneratorType, 2), "Triangular");
    EXPECT_EQ(page.GetListSelection(kIdGeneratorType), 0);
    g->DoPropertyExchange(page);
    EXPECT_EQ(page.text[kIdGeneratorFrequency], "500");
    EXPECT_EQ(page.text[kIdGeneratorAmplitude], "5");
    EXPECT_EQ(page.text[kIdGeneratorPhase], "0");

    // The user types a phase of 90 degrees, an offset of 1.5 V, an amplitude
    // of 2 V and picks the triangle.
    design->sampleRate = 8.0;
    g->GetLabel()->number.SetMantissa(1.0, kPrefixNone);
    g->OnPropertyCommand(&page, kIdGeneratorPhase);
    EXPECT_EQ(g->phasePending, 1);
    page.saving = true;
    page.text[kIdGeneratorFrequency] = "1";
    page.text[kIdGeneratorPhase] = "90";
    page.text[kIdGeneratorOffset] = "1.5";
    page.text[kIdGeneratorAmplitude] = "2";
    page.SetListSelection(kIdGeneratorType, 2);
    g->DoPropertyExchange(page);
    CSineValue* label = g->GetLabel();
    EXPECT_EQ(label->phaseOffset, 90.0);
    EXPECT_EQ(label->amplitudeOffset.GetValue(), 1.5);
    EXPECT_EQ(label->amplitudeOffset.GetRangeKind(), 7);  // its own range, not the page's
    EXPECT_EQ(label->amplitude.GetValue(), 2.0);
    EXPECT_EQ(g->signalType, CVPulse::kTriangle);
    EXPECT_EQ(g->displayState, CVPulse::kTriangle);
    // The waveform restarted at the phase offset, a quarter of a cycle in,
    // before the new type was taken: the sine's top. The next step is on
    // the triangle's ramp.
    EXPECT_DOUBLE_EQ(g->output, 1.5 + 2.0);
    g->AfterSolve();
    EXPECT_DOUBLE_EQ(g->output, 1.5 + 0.375 * 2.0 * 2.0);
    EXPECT_FALSE(page.IsRed(kIdGeneratorPhase));

    // The page's own bounds: at most 999 degrees; more is refused.
    page.text[kIdGeneratorPhase] = "2000";
    g->DoPropertyExchange(page);
    EXPECT_EQ(label->phaseOffset, 90.0);
    EXPECT_TRUE(page.IsRed(kIdGeneratorPhase));

    // A frequency entered in its box re-evaluates the design's rate.
    g->OnPropertyCommand(&page, kIdGeneratorFrequency);
    EXPECT_EQ(g->frequencyPending, 1);
    EXPECT_EQ(g->phasePending, 0);
    page.text[kIdGeneratorFrequency] = "1000";
    g->DoPropertyExchange(page);
    EXPECT_EQ(g->GetFrequency(), 1000.0);
    EXPECT_EQ(design->sampleRate, 20000.0);

    // So does an edit of the label on the sheet.
    label->number.SetMantissa(2000.0, kPrefixNone);
    EXPECT_TRUE(g->AcceptsTextEdit(label));
    EXPECT_EQ(design->sampleRate, 40000.0);

    // A panel copy takes over the waveform.
    CVPulse other;
    other.CopyStateFrom(g);
    EXPECT_EQ(other.signalType, CVPulse::kTriangle);
    EXPECT_EQ(other.displayState, CVPulse::kTriangle);
}

// --- Current source ---

class CurrentSourceTest : public ElectronicTest {};

TEST_F(CurrentSourceTest, ItDrivesItsCurrentOutOfThePositiveTerminal) {
    auto* source = Add(new CCurrent);
    SetLabelValue(*source, 1.0, kPrefixMilli);
    StampRig rig(*source, {1, 2});
    RigTerminal a, b;
    a.node = 1;
    b.node = 2;
    ASSERT_TRUE(rig.Solve([&](CMatrix& m) {
        m.AddConductance(1e-3, &a, &b);
        m.AddShort(&b, GroundTerminal());
    }));
    // 1 mA through 1 kilohm, less the compliance model's leak.
    EXPECT_NEAR(rig.V(0), 1.0, 1e-6);
    EXPECT_NEAR(rig.I(0), -1e-3, 1e-9);
    EXPECT_EQ(source->GetElementKind(), 2);
}

TEST_F(CurrentSourceTest, IntoNothingItStopsNearAThousandVolts) {
    for (double milliamps : {1.0, 20.0, -1.0}) {
        SCOPED_TRACE(milliamps);
        design = NewElectronicDesign();
        ElectronicLayout lay(*design);
        auto* source = lay.Place(new CCurrent, CPoint(200, 120));
        SetLabelValue(*source, milliamps, kPrefixMilli);
        lay.Place(new CEarth, ElectronicLayout::FarEnd(*source, 1));
        HeadlessRun run(*design);
        ASSERT_EQ(run.Run(3), 3);
        const double v = source->GetTerminal(0)->Value() - source->GetTerminal(1)->Value();
        if (milliamps > 0.0) {
            // Up the model's knee and some of its 17.8 mV segments.
            EXPECT_GT(v, 1000.0);
            EXPECT_LT(v, 1000.0 + CDiodeModel::kOnSpan + 0.02);
        } else {
            // Backwards the model is off: the current leaks through 5e-11 S.
            EXPECT_NEAR(v, -1e-3 / 5e-11, 1e3);
        }
        EXPECT_TRUE(std::isfinite(source->GetTerminal(0)->Current()));
    }
}

// --- Resistor network ---

class ResistorNetworkTest : public ElectronicTest {};

TEST_F(ResistorNetworkTest, EachPinFacesPinSeventeenMinusItsNumber) {
    auto* network = Add(new CResistors);
    ASSERT_EQ(network->GetTerminalCount(), 16);
    // Terminal k on node k + 1; 1 V on the pin of each pair counted from
    // 1, the other end to the reference through 220 ohms of the network.
    for (int k = 0; k < CResistors::kPairs; ++k) {
        SCOPED_TRACE(k);
        StampRig rig(*network);
        std::vector<RigTerminal> drive(16);
        for (int i = 0; i < 16; ++i) drive[static_cast<size_t>(i)].node = static_cast<uint16_t>(i + 1);
        ASSERT_TRUE(rig.Solve([&](CMatrix& m) {
            for (int i = 0; i < 16; ++i) {
                if (i == k) m.AddIdealSource(1.0, &drive[static_cast<size_t>(i)], GroundTerminal());
                else m.AddConductance(1.0, &drive[static_cast<size_t>(i)], GroundTerminal());
            }
        }));
        // The current leaves pin k only through its partner 15 - k.
        for (int i = 0; i < 16; ++i) {
            const bool partner = i == 15 - k;
            EXPECT_EQ(std::fabs(rig.V(i)) > 1e-3, partner || i == k) << i;
        }
        EXPECT_NEAR(rig.V(15 - k), 1.0 / 221.0, 1e-9);
    }
    // Its page shows the ohm sign in place of the unit.
    FakePropertyPage page;
    page.AddControl(kIdUnitPlaceholder);
    network->InitPropertyPage(&page);
    EXPECT_EQ(page.controls[kIdUnitPlaceholder].bitmap, kBitmapOhmSign);
}

TEST_F(ResistorNetworkTest, AValueOfZeroOrLessFromADamagedFileIsAShort) {
    for (double ohms : {0.0, -5.0, std::nan("")}) {
        SCOPED_TRACE(ohms);
        auto* network = Add(new CResistors);
        ValueLabelOf(*network)->number.SetValue(ohms);
        StampRig rig(*network);
        RigTerminal drive;
        drive.node = 1;
        ASSERT_TRUE(rig.Solve([&](CMatrix& m) {
            m.AddIdealSource(2.0, &drive, GroundTerminal());
            for (CTerminal* t : network->Terminals()) m.AddConductance(1e-3, t, GroundTerminal());
        }));
        EXPECT_EQ(rig.links, 9u);  // the source and eight shorts
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(rig.V(i)));
        EXPECT_EQ(rig.V(15), 2.0);
    }
}

}  // namespace
