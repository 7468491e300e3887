// The bipolar transistors, MOSFETs, phototransistor and opto-isolator in
// running designs, their voltage ratings, the turn table, the property
// page's panel buttons, their retired classes and older stored forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/junctions.h"
#include "components/electronic/transistors.h"
#include "core/part_view.h"
#include "core/registry.h"
#include "junction_fixture.h"
#include "support/core/fake_property_page.h"

namespace {

using namespace electronic_test;

// Tests that call Biased read the collector and emitter through c and e, which it sets anew on
// each call. Terminal 1 is the base for both polarities, so it needs no such variable.
class TransistorTest : public JunctionTest {
protected:
    // A common-emitter stage on a rail of `volts`: the NPN's base and
    // collector fed from the rail through their resistors, its emitter
    // earthed; the PNP's emitter on the rail, its base and collector
    // returned to earth through theirs.
    CNPN* Biased(bool pnp, double volts, double baseOhms, double collectorOhms) {
        // Both arms convert to CNPN* because CPNP derives from CNPN. That is also why a search for
        // CNPN can return a PNP.
        CNPN* q = pnp ? Put(new CPNP) : Put(new CNPN);
        c = pnp ? 2 : 0;
        e = pnp ? 0 : 2;
        CVoltRail* rail = Rail(volts);
        CEarth* earth = Earth();
        // The end both resistors go to: the rail for the NPN, earth for the PNP. The cast gives
        // the two arms of the conditional a common type.
        CComponent* feed = pnp ? static_cast<CComponent*>(earth) : rail;
        Feed(feed, q, 1, baseOhms);
        Feed(feed, q, c, collectorOhms);
        // The emitter goes straight to the opposite supply end, so the full voltage stands across
        // each resistor and its junction.
        Wire(pnp ? static_cast<CComponent*>(rail) : earth, q, e);
        return q;
    }
    int c = 0, e = 2;  // the collector and emitter terminals
};

// Gain 100, 12 V: base through 1 Mohm (about 11 uA), collector through
// 100 ohm (about 1.1 mA, far from saturation).
TEST_F(TransistorTest, InTheActiveRegionTheCollectorCarriesTheGainTimesTheBaseCurrent) {
    for (bool pnp : {false, true}) {
        SCOPED_TRACE(pnp ? "PNP" : "NPN");
        Fresh();
        CNPN* q = Biased(pnp, 12.0, 1e6, 100.0);
        Run();
        const double ib = q->GetTerminal(1)->Current();
        const double ic = q->GetTerminal(c)->Current();
        // Currents count as positive into a terminal, so the PNP's base current is negative. The
        // ratio ic / ib needs no sign, because both currents flip together.
        const double sign = pnp ? -1.0 : 1.0;
        // About 0.6 V is lost in the base junction: (12 - 0.6) V / 1 Mohm = 11.4 uA. A hundred
        // times that, 1.14 mA, drops only 0.11 V in the 100 ohm collector resistor, so the
        // transistor stays out of saturation.
        EXPECT_NEAR(sign * ib, 11.4e-6, 0.3e-6);
        EXPECT_NEAR(ic / ib, 100.0, 1.0);
        // What enters at base and collector must leave at the emitter, so the three terminal
        // currents add up to zero.
        EXPECT_NEAR(q->GetTerminal(e)->Current(), -(ib + ic), 1e-9);
        EXPECT_FALSE(q->IsDestroyed());
    }
}

TEST_F(TransistorTest, DrivenHardItSaturates) {
    for (bool pnp : {false, true}) {
        SCOPED_TRACE(pnp ? "PNP" : "NPN");
        Fresh();
        // The base gets roughly (9 - 0.7) V / 10 kohm = 0.83 mA. At gain 100 that would ask for 83
        // mA, but the 1 kohm collector resistor passes at most 9 mA, so the transistor has to
        // saturate.
        CNPN* q = Biased(pnp, 9.0, 10000.0, 1000.0);
        Run();
        const double vce = std::fabs(TerminalDifference(q->GetTerminal(c), q->GetTerminal(e)));
        EXPECT_LT(vce, 0.3);
        EXPECT_NEAR(std::fabs(q->GetTerminal(c)->Current()), (9.0 - vce) / 1000.0, 1e-5);
        // Saturated, the ratio falls to about 9 mA / 0.83 mA = 11, far below the gain of 100.
        EXPECT_LT(std::fabs(q->GetTerminal(c)->Current() / q->GetTerminal(1)->Current()), 20.0);
    }
}

TEST(TransistorGainTest, AGainOfZeroOrBelowOrNotANumberIsAHundredthNeverADivisor) {
    EXPECT_EQ(UsableGain(100.0), 100.0);
    // A small positive gain passes unchanged, even one below 1.
    EXPECT_EQ(UsableGain(0.1), 0.1);
    EXPECT_EQ(UsableGain(0.0), 0.01);
    EXPECT_EQ(UsableGain(-5.0), 0.01);
    EXPECT_EQ(UsableGain(NAN), 0.01);
    // Infinity is replaced too, so the function does more than guard against small values.
    EXPECT_EQ(UsableGain(INFINITY), 0.01);
}

// The NPN's stored gain label, patched to 0 in the file's bytes as a
// damaged file holds it.
TEST_F(TransistorTest, AGainOfZeroFromAFileStepsWithoutADivisionByZero) {
    for (bool pnp : {false, true}) {
        SCOPED_TRACE(pnp ? "PNP" : "NPN");
        Fresh();
        CNPN* q = Biased(pnp, 5.0, 10000.0, 1000.0);
        // 123.25 is exact in binary and differs from the default gain of 100, so its eight bytes
        // serve as a search pattern in the saved file.
        ValueLabelOf(*q)->number.SetValue(123.25);
        std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
        double gain = 123.25, zero = 0.0;
        int patched = 0;
        // The search moves byte by byte because a double in the file need not be aligned. Writing
        // the bound as i + 8 avoids the unsigned wrap that size() - 8 would give on a short
        // buffer.
        for (size_t i = 0; i + 8 <= bytes.size(); ++i)
            if (std::memcmp(&bytes[i], &gain, 8) == 0) {
                std::memcpy(&bytes[i], &zero, 8);
                ++patched;
            }
        // Exactly one match shows that the gain label was hit. None would mean the gain is stored
        // in another form, and two that some unrelated value was overwritten as well.
        ASSERT_EQ(patched, 1);
        DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
        ASSERT_TRUE(loaded.error.empty()) << loaded.error;
        // The loaded design takes the place of the one that q belongs to, so q must not be used
        // from here on. The part is looked up again as back.
        design = std::move(loaded.design);
        CNPN* back = Find<CNPN>(*design);
        ASSERT_NE(back, nullptr);
        // Loading keeps the stored zero as it is. Replacing it with a usable gain is left to the
        // stepping code.
        EXPECT_EQ(back->GetGain(), 0.0);
        Run();
        // A division by the zero gain would show up here as an infinity or a NaN at some terminal.
        for (CTerminal* t : back->Terminals()) {
            EXPECT_TRUE(std::isfinite(t->Value()));
            EXPECT_TRUE(std::isfinite(t->Current()));
        }
    }
}

TEST_F(TransistorTest, ALadderOfInvertersAlternatesFromStageToStage) {
    design = BuildInverterLadder(6);
    Run();
    for (int i = 0; i < 6; ++i) {
        CNPN* q = Find<CNPN>(*design, i);
        ASSERT_NE(q, nullptr);
        for (CTerminal* t : q->Terminals()) EXPECT_TRUE(t->IsConnected());
    }
    // Stages in the order they were placed: on, off, on ...
    int on = 0;
    // Each collector must be clearly low or clearly high. A stage stuck in between fails here,
    // before the count of conducting stages is looked at.
    for (int i = 0; i < 6; ++i) {
        const double vc = Find<CNPN>(*design, i)->GetTerminal(0)->Value();
        EXPECT_TRUE(vc < 0.2 || vc > 4.5) << vc;  // off: loaded by the next base
        on += vc < 0.2 ? 1 : 0;
    }
    EXPECT_EQ(on, 3);
}

// --- Ratings ---

struct RatingCase {
    const char* name;
    // Called only after the design has been renewed, so each case starts without the parts of the
    // one before. The fixture comes in as an argument because the table entry itself has no access
    // to it.
    std::function<CComponent*(JunctionTest&)> build;  // the part, wired, rails at their values
    // Compared with the messageId of the marker that a destroyed part carries.
    int message;                                      // 0: not destroyed
};

class RatingsTest : public JunctionTest {};

TEST_F(RatingsTest, VoltageRatingsDestroyWithTheirMessages) {
    // A direct connection fixes the terminal's voltage exactly. The other helper, fed, puts a
    // resistor in between, which limits the current if the part conducts.
    auto rail = [](JunctionTest& t, CComponent* part, int terminal, double volts) {
        t.Wire(t.Rail(volts), part, terminal);
    };
    auto fed = [](JunctionTest& t, CComponent* part, int terminal, double volts, double ohms) {
        t.Feed(t.Rail(volts), part, terminal, ohms);
    };
    // The builders hold rail and fed by reference, so the table must not outlive this function's
    // scope.
    const RatingCase cases[] = {
        {"NPN base 6 V below its emitter",
         [&](JunctionTest& t) {
             auto* q = t.Put(new CNPN);
             // The collector is fed from the same 6 V as the emitter, which leaves the reversed
             // base junction as the only stress: 6 V against a rating of 5 V. The next case uses 4
             // V and must survive.
             rail(t, q, 1, 0.0), rail(t, q, 2, 6.0), fed(t, q, 0, 6.0, 1000.0);
             return q;
         },
         kMsgReverseBaseEmitter},
        {"NPN base 4 V below its emitter",
         [&](JunctionTest& t) {
             auto* q = t.Put(new CNPN);
             rail(t, q, 1, 0.0), rail(t, q, 2, 4.0), fed(t, q, 0, 4.0, 1000.0);
             return q;
         },
         0},
        {"PNP base 6 V above its emitter",
         [&](JunctionTest& t) {
             auto* q = t.Put(new CPNP);
             // The PNP's emitter is terminal 0 and its collector terminal 2, the reverse of the
             // NPN, and its base junction is reversed when the base is the higher side.
             rail(t, q, 1, 6.0), rail(t, q, 0, 0.0), fed(t, q, 2, 0.0, 1000.0);
             return q;
         },
         kMsgReverseBaseEmitter},
        {"NPN 70 V collector to emitter",
         [&](JunctionTest& t) {
             auto* q = t.Put(new CNPN);
             // 70 V lies between two ratings: above the 60 V from collector to emitter, below the
             // 75 V from collector to base. Only the first can be the cause.
             fed(t, q, 1, 0.0, 1000.0), rail(t, q, 2, 0.0), rail(t, q, 0, 70.0);
             return q;
         },
         kMsgCollectorEmitter},
        {"NPN 70 V with its emitter unconnected",
         [&](JunctionTest& t) {
             auto* q = t.Put(new CNPN);
             // The same 70 V without an emitter connection must do no harm: the collector-emitter
             // rating does not apply to an open emitter, and 70 V is still within the 75 V to the
             // base.
             fed(t, q, 1, 0.0, 1000.0), rail(t, q, 0, 70.0);
             return q;
         },
         0},
        {"NPN 80 V collector to base, emitter unconnected",
         [&](JunctionTest& t) {
             auto* q = t.Put(new CNPN);
             rail(t, q, 1, 0.0), rail(t, q, 0, 80.0);
             return q;
         },
         kMsgCollectorBase},
        {"MOSFET 110 V drain to source",
         [&](JunctionTest& t) {
             auto* m = t.Put(new CMOSFETn);
             // With its gate at the source the channel is off, so the drain rises to nearly 110 V,
             // over the 100 V rating. The gate is then just as far from the drain, yet the
             // drain-source message is the one expected.
             rail(t, m, 1, 0.0), rail(t, m, 2, 0.0), fed(t, m, 0, 110.0, 1000.0);
             return m;
         },
         kMsgDrainSource},
        {"MOSFET 25 V gate to source",
         [&](JunctionTest& t) {
             auto* m = t.Put(new CMOSFETn);
             // 25 V on the gate turns the channel on, and through 1 Mohm the drain stays close to
             // the source. Only the 20 V gate rating is exceeded.
             rail(t, m, 1, 25.0), rail(t, m, 2, 0.0), fed(t, m, 0, 25.0, 1e6);
             return m;
         },
         kMsgGateVoltage},
        {"p-channel MOSFET 25 V gate to drain",
         [&](JunctionTest& t) {
             auto* m = t.Put(new CMOSFETp);
             // The gate is 20 V from terminal 2, just at its rating, and 25 V from terminal 0. The
             // message therefore depends on the gate being checked against both ends of the
             // channel.
             rail(t, m, 1, 0.0), rail(t, m, 0, 25.0), rail(t, m, 2, 20.0);
             return m;
         },
         kMsgGateVoltage},
        {"MOSFET 25 V on an unconnected gate's terminals",
         [&](JunctionTest& t) {
             auto* m = t.Put(new CMOSFETn);
             // The gate has no wire, so the 25 V at the drain must not count as a gate voltage.
             rail(t, m, 2, 0.0), fed(t, m, 0, 25.0, 1000.0);
             return m;
         },
         0},
        {"isolator 60 V collector to emitter",
         [&](JunctionTest& t) {
             auto* o = t.Put(new CIsolator);
             // Both LED pins are at 0 V, so the transistor side is dark and nearly all of the 60 V
             // stands across it, above its 55 V rating.
             rail(t, o, 1, 0.0), rail(t, o, 2, 0.0), fed(t, o, 0, 60.0, 1e6), rail(t, o, 3, 0.0);
             return o;
         },
         kMsgCollectorEmitter},
        {"isolator LED reversed by 7 V",
         [&](JunctionTest& t) {
             auto* o = t.Put(new CIsolator);
             // The transistor side has 0 V at both ends, which leaves the LED's 7 V reverse
             // voltage, over its 6 V rating, as the only cause.
             rail(t, o, 1, 0.0), rail(t, o, 2, 7.0), rail(t, o, 0, 0.0), rail(t, o, 3, 0.0);
             return o;
         },
         kMsgPeakReverseVoltage},
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        CComponent* part = c.build(*this);
        Run(2);
        CExplode* marker = MarkerOf(part);
        if (c.message == 0) {
            EXPECT_EQ(marker, nullptr);
        } else {
            // Stops here if the part survived, since the next line reads through the marker.
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(marker->messageId, c.message);
        }
    }
}

TEST_F(RatingsTest, TheRatingsComeFromTheRatingsTexts) {
    CNPN npn;
    // The voltages in the destruction cases were placed around these limits, so a changed rating
    // here calls for a look at those cases too.
    EXPECT_EQ(npn.vceRating, 60.0);
    EXPECT_EQ(npn.vcbRating, 75.0);
    EXPECT_EQ(npn.vbeReverseRating, 5.0);
    EXPECT_EQ(npn.maxI, 2.0);
    CMOSFETp p;
    EXPECT_EQ(p.vdsRating, 100.0);
    EXPECT_EQ(p.vgsRating, 20.0);
    CIsolator iso;
    EXPECT_EQ(iso.vceRating, 55.0);
    EXPECT_EQ(iso.vledRating, 6.0);
    EXPECT_EQ(iso.maxV, 5300.0);
}

TEST_F(RatingsTest, AnIndestructibleDesignKeepsItsTransistors) {
    // The flag is added to the stored ones, so the design's other settings stay as they were.
    design->SetStoredFlags(design->GetStoredFlags() | kIndestructible);
    auto* q = Put(new CNPN);
    Wire(Rail(0.0), q, 1);
    // 8 V of reverse base-emitter voltage is well over the 5 V rating and would destroy the
    // transistor in an ordinary design.
    Wire(Rail(8.0), q, 2);
    Feed(Rail(8.0), q, 0, 1000.0);
    Run(2);
    EXPECT_FALSE(q->IsDestroyed());
}

// --- MOSFETs ---

TEST_F(TransistorTest, AMosfetConductsEitherWayAsASquareLawDevice) {
    struct Case {
        bool pchannel;
        bool exchanged;  // the supply on terminal 0 rather than terminal 2
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(::testing::Message() << (c.pchannel ? "p" : "n") << (c.exchanged ? " exchanged" : ""));
        Fresh();
        CMOSFETn* m = c.pchannel ? Put(new CMOSFETp) : Put(new CMOSFETn);
        // n-channel: the load from +10 V into the drain, the source earthed;
        // the gate 1.1 V above the source (0.1 V overdrive on a channel of
        // 1 A/V^2: 10 mA, saturated). p-channel: the mirror image.
        const double s = c.pchannel ? -1.0 : 1.0;
        // Exchanged, the load sits on terminal 2 and the directly wired end on terminal 0. The
        // gate is terminal 1 in all four cases.
        const int loadEnd = c.exchanged ? 2 : 0, sourceEnd = c.exchanged ? 0 : 2;
        if (c.pchannel) {
            Wire(Rail(10.0), m, sourceEnd);
            Wire(Rail(8.9), m, 1);
            // 10 mA through 100 ohm drops 1 V, so the drain ends 1 V above earth and 9 V from the
            // source. That is far more than the 0.1 V overdrive, so the channel is saturated.
            Feed(Earth(), m, loadEnd, 100.0);
        } else {
            Feed(Rail(10.0), m, loadEnd, 100.0);
            Wire(Rail(1.1), m, 1);
            Wire(Earth(), m, sourceEnd);
        }
        Run(4);
        const double into = m->GetTerminal(loadEnd)->Current();
        EXPECT_NEAR(s * into, 10e-3, 0.3e-3);
        EXPECT_NEAR(m->GetTerminal(sourceEnd)->Current(), -into, 1e-9);
        // m_swap is 1 when terminal 0 is the higher end of the channel. That holds for the plain
        // n-channel case (9 V against 0 V) and the exchanged p-channel case (10 V against 1 V),
        // and not for the other two.
        EXPECT_EQ(m->model.m_swap, c.exchanged != c.pchannel ? 0 : 1);
    }
}

TEST_F(TransistorTest, ExchangingDrainAndSourceVoltagesOnlySwapsTheirRoles) {
    auto* m = Put(new CMOSFETn);
    Feed(Rail(10.0), m, 0, 100.0);
    Wire(Rail(3.0), m, 1);
    Wire(Earth(), m, 2);
    Run();
    ASSERT_EQ(m->model.m_swap, 1);
    const int gate = m->model.m_gateCell;
    // The same drain voltage turned negative: the swap is the only change.
    m->model.m_drainCell = 0;
    // The drain cell and its change are set by hand, so SwitchState sees this one crossing without
    // a solver step that could move the gate cell as well.
    m->model.m_drainChange = -1;
    m->model.SwitchState();
    EXPECT_EQ(m->model.m_swap, 0);
    EXPECT_EQ(m->model.m_gateCell, gate);
}

// --- Phototransistor and isolator ---

TEST_F(TransistorTest, ThePhototransistorFollowsItsLampFromDarknessToFullLight) {
    struct Case {
        int position;  // of the lamp, 0 full light ... 20 dark
        double amps;
        double tolerance;
    };
    for (const Case& c : {Case{20, 1e-7, 0.1e-7}, Case{10, 1e-3, 0.05e-3}, Case{0, 2e-3, 0.1e-3}}) {
        SCOPED_TRACE(c.position);
        Fresh();
        auto* q = Put(new CPhotoQ);
        Feed(Rail(9.0), q, 0, 100.0);
        Wire(Earth(), q, 1);
        q->SetControlState(nullptr, c.position);
        // The display counts the opposite way to the slider: position 0 shows 20 and position 20
        // shows 0.
        EXPECT_EQ(q->displayState, 20 - c.position);
        Run();
        EXPECT_NEAR(q->GetTerminal(0)->Current(), c.amps, c.tolerance);
        // Each step of light adds 0.1 mA, so position 10 gives 10 * 1e-4 = 1 mA. In the dark the
        // formula would give zero, and the label holds a leakage of 1e-7 A instead.
        EXPECT_NEAR(LabelValue(ValueLabelOf(*q)), c.position < 20 ? (20 - c.position) * 1e-4 : 1e-7, 1e-15);
    }
}

TEST_F(TransistorTest, ThePhototransistorsPanelCopyIsALampLinkedToItsLamp) {
    auto* q = Put(new CPhotoQ);
    CToggle* lamp = SliderHandleOf(*q);
    ASSERT_NE(lamp, nullptr);
    std::unique_ptr<CPart> copy(q->CreateBlockCopy());
    auto* copied = dynamic_cast<CLamp*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->state, lamp->state);
    ASSERT_EQ(copied->GetLinks().size(), 1u);
    // The link leads to the original lamp inside the phototransistor, not to a copy of it.
    EXPECT_EQ(copied->GetLinks()[0], lamp);
    // Deleting the copy must also take it out of the lamp's own list of links, or the lamp would
    // keep a pointer to a freed part.
    copy.reset();
    EXPECT_TRUE(lamp->GetLinks().empty());
}

TEST_F(TransistorTest, TenMilliamperesInTheIsolatorsLedDriveTwelveIntoItsLoad) {
    auto* o = Put(new CIsolator);
    // At 10 mA the 800 ohms take 8 V, which leaves about 1 V for the LED.
    Feed(Rail(9.0), o, 1, 800.0);
    Wire(Earth(), o, 2);
    // 12 mA through 10 ohm drops only 0.12 V, so the output transistor keeps almost 9 V and does
    // not saturate, which would spoil the ratio.
    Feed(Rail(9.0), o, 0, 10.0);
    Wire(Earth(), o, 3);
    Run();
    const double led = o->GetTerminal(1)->Current();
    EXPECT_NEAR(led, 10e-3, 0.5e-3);
    EXPECT_NEAR(o->GetTerminal(0)->Current() / led, 1.2, 0.03);
    EXPECT_EQ(o->displayState, LedBrightness(led));
    EXPECT_FALSE(o->IsDestroyed());
}

// --- Turning and the property page ---

TEST(TransistorTurnTest, TheTurnTableInBothDirections) {
    // The clockwise table exchanges only 0 and 4, the anticlockwise one only 3 and 7. The other
    // digits map to themselves.
    const int clockwise[8] = {4, 1, 2, 3, 0, 5, 6, 7};
    const int anticlockwise[8] = {0, 1, 2, 7, 4, 5, 6, 3};
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(TransistorTurnDigit(n, 1), clockwise[n]) << n;
        EXPECT_EQ(TransistorTurnDigit(n, 0), anticlockwise[n]) << n;
    }
    // Digits outside 0 to 7 give -1 in either direction.
    EXPECT_EQ(TransistorTurnDigit(8, 1), -1);
    EXPECT_EQ(TransistorTurnDigit(-1, 0), -1);
}

class RecordingViewHost : public CPartViewHost {
public:
    // The setting is only recorded and not applied, so the part keeps its orientation and both
    // turns of a pair start from the same one.
    void ApplyPartSetting(CPart*, const std::string& setting, CCircuit*) override { settings.push_back(setting); }
    std::vector<std::string> settings;
};

TEST_F(TransistorTest, ATurnHandsItsSettingToTheView) {
    RecordingViewHost view;
    Ctx().view = &view;
    auto* q = Put(new CNPN);
    for (int o = 0; o < 8; ++o) {
        q->orientation = o;
        q->RotateByStep(1);
        q->RotateByStep(0);
    }
    // The context holds a plain pointer to a local object. It is cleared before the first
    // assertion, because a failing ASSERT returns at once and would leave it dangling.
    Ctx().view = nullptr;
    ASSERT_EQ(view.settings.size(), 16u);
    for (int o = 0; o < 8; ++o) {
        const int cw = NextOrientation(o, true, 0xFF), acw = NextOrientation(o, false, 0xFF);
        // Clockwise results have even indices and anticlockwise ones odd: orientation 3 gives
        // entries 6 and 7. The expected digit is the next orientation passed through the turn
        // table.
        EXPECT_EQ(view.settings[2 * o], OrientationName(TransistorTurnDigit(cw, 1))) << o;
        EXPECT_EQ(view.settings[2 * o + 1], OrientationName(TransistorTurnDigit(acw, 0))) << o;
    }
}

TEST_F(TransistorTest, ThePropertyPageTurnsTheFlipButtonsIntoPanelButtons) {
    auto* q = Put(new CPNP);
    q->ChoosePropertyPage();
    EXPECT_EQ(q->propertyPageId, kPageTransistor);
    FakePropertyPage page;
    page.AddControl(kFlipVerticalButton);
    page.AddControl(kFlipHorizontalButton);
    q->InitPropertyPage(&page);
    EXPECT_TRUE(page.controls[kFlipVerticalButton].panelButton);
    EXPECT_EQ(page.controls[kFlipVerticalButton].bitmap, kFlipVerticalBitmap);
    EXPECT_TRUE(page.controls[kFlipHorizontalButton].panelButton);
    EXPECT_EQ(page.controls[kFlipHorizontalButton].bitmap, kFlipHorizontalBitmap);
}

// --- Retired classes and stored forms ---

TEST_F(TransistorTest, RetiredTransistorsTurnToFourWithTheirBounds) {
    GetPartRegistry();
    for (const char* name : {"CNPNB", "CPNPB"}) {
        SCOPED_TRACE(name);
        CNPN* q = FromRetired<CNPN>(name);
        ASSERT_NE(q, nullptr);
        Add(q);
        ASSERT_NE(q->legacyClass, nullptr);
        // The adaptation works from the class the part was stored as, so legacyClass must be set
        // by then.
        q->AdaptFromLegacyClass(q->legacyClass);
        EXPECT_EQ(q->orientation, 4);
        EXPECT_EQ(q->terminalRelBounds, CRect(-20, 0, 8, 24));
        EXPECT_EQ(q->GetTerminalCount(), 3);
    }
}

// A transistor that stores itself as files up to version 3 held one: the
// component, then (version 3) its gain, and no gain label.
class COldFormNPN : public CNPN {
public:
    // Naming the runtime class CNPN makes the archive record an ordinary CNPN, so reading it back
    // runs the real loading code and not this class's.
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CNPN); }
    void Serialize(CArchive& ar) override {
        // Calls the component's version directly and skips CNPN's own, which would write the
        // present form.
        CComponent::Serialize(ar);
        if (Ctx().fileVersion == 3) ar << gain;
    }
    double gain = 47.5;
};

TEST_F(TransistorTest, OldFilesGetAGainLabelWithTheStoredGain) {
    struct Case {
        uint16_t version;
        double gain;
        bool destroyed;
    };
    for (const Case& c : {Case{2, 100.0, false}, Case{3, 47.5, false}, Case{3, 47.5, true}}) {
        SCOPED_TRACE(::testing::Message() << c.version << (c.destroyed ? " destroyed" : ""));
        COldFormNPN old;
        old.AttachToCircuit(design.get());
        old.DeleteTerminals();
        // With the children goes the gain label, so the bytes hold none and the loader has to make
        // one.
        old.DeleteChildren();
        // The marker becomes the only child. The loader must still add the gain label and must not
        // lose the marker.
        if (c.destroyed) old.AddChild(new CExplode);
        old.circuit = nullptr;
        std::unique_ptr<CObject> read = ReadBackObject(old, c.version);
        auto* q = dynamic_cast<CNPN*>(read.get());
        ASSERT_NE(q, nullptr);
        // A version 2 file holds no gain, so the default of 100 applies. Version 3 supplies the
        // stored 47.5.
        EXPECT_EQ(q->GetGain(), c.gain);
        CValue* label = ValueLabelOf(*q);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->number.GetUnit(), "hFE");
        EXPECT_EQ(label->number.GetRangeKind(), 11);
        EXPECT_EQ(q->IsDestroyed(), c.destroyed);
    }
}

TEST_F(TransistorTest, TheTransistorsKeepTheirClassesAndGainThroughAFile) {
    auto* n = Put(new CNPN);
    ValueLabelOf(*n)->number.SetValue(250.0);
    Put(new CPNP);
    Put(new CMOSFETn);
    Put(new CMOSFETp);
    auto* photo = Put(new CPhotoQ);
    photo->SetControlState(nullptr, 5);
    Put(new CIsolator);
    std::unique_ptr<CCircuit> back = RoundTrip(*design);
    ASSERT_NE(back, nullptr);
    CNPN* npn = Find<CNPN>(*back);
    // A search for CNPN also finds the PNP, and the order after loading is not taken for granted.
    // If the PNP comes first, the second match is the NPN.
    if (dynamic_cast<CPNP*>(npn)) npn = Find<CNPN>(*back, 1);
    ASSERT_NE(npn, nullptr);
    EXPECT_EQ(npn->GetGain(), 250.0);
    ASSERT_NE(Find<CPNP>(*back), nullptr);
    EXPECT_EQ(Find<CPNP>(*back)->GetGain(), 100.0);
    ASSERT_NE(Find<CMOSFETp>(*back), nullptr);
    EXPECT_EQ(Find<CMOSFETp>(*back)->GetTerminalCount(), 3);
    CPhotoQ* q = Find<CPhotoQ>(*back);
    ASSERT_NE(q, nullptr);
    // Slider position 5 was stored: 20 - 5 = 15 steps of light, or 15 * 1e-4 = 1.5 mA on the
    // label.
    EXPECT_EQ(q->displayState, 15);
    EXPECT_NEAR(LabelValue(ValueLabelOf(*q)), 1.5e-3, 1e-15);
    ASSERT_NE(SliderHandleOf(*q), nullptr);
    ASSERT_NE(Find<CIsolator>(*back), nullptr);
    EXPECT_EQ(Find<CIsolator>(*back)->GetTerminalCount(), 4);
}

// As the design fuzz target checks its inputs: what a loaded design saves
// loads again and saves to the same bytes.
TEST_F(TransistorTest, EveryJunctionClassSavesToTheSameBytesAfterLoading) {
    for (auto build : {&BuildJunctionPartsSample, &BuildRedLedExample, &BuildTransistorSwitchExample}) {
        design = build();
        Run(2);
        std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
        for (int round = 0; round < 2; ++round) {
            DesignLoadResult loaded = LoadDesignFromBytes(bytes.data(), bytes.size());
            ASSERT_TRUE(loaded.error.empty()) << loaded.error;
            EXPECT_TRUE(loaded.warnings.empty());
            std::vector<uint8_t> again = SaveDesignToBytes(*loaded.design);
            // The first round only brings the bytes into the form a loaded design saves. From
            // there, loading and saving must change nothing, so only the second round compares.
            if (round == 1) {
                EXPECT_EQ(again, bytes);
            }
            bytes = std::move(again);
        }
    }
}

}  // namespace
