// Resistive components: what each stamps (measured through the solver with
// a test source around the part), the potentiometer's ends and
// orientations, the fuse at its rating, the LDR's light, the lamp LDR and
// the thermistor driven by their handles, the default children and the
// stored forms of older files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/resistive.h"
#include "core/explode.h"
#include "electronic_fixture.h"
#include "support/core/fake_property_page.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

// Adds an ohmmeter, Ohms(), to the electronic fixture. It measures through a solved circuit
// instead of asking the part for its value, so the tests see what the part really stamped.
class ResistiveTest : public ElectronicTest {
protected:
    // The resistance between t1 and t2: t2 on the reference node, t1 fed
    // from 1 V through 1 kohm. 0 for a short; the link count tells an ideal
    // short from a small resistance.
    double Ohms(CComponent& part, size_t* links = nullptr) {
        StampRig rig(part, {1, 0});
        RigTerminal source, feed, fed;
        source.node = 2;
        feed.node = 2;
        fed.node = 1;
        // The 1 kohm feed keeps the circuit solvable when the part is an ideal short. A 1 V ideal
        // source straight across such a part would demand 1 V and 0 V between the same two nodes;
        // with the feed between them a short just draws 1 mA.
        EXPECT_TRUE(rig.Solve([&](CMatrix& m) {
            m.AddIdealSource(1.0, &source, nullptr);
            m.AddConductance(1e-3, &feed, &fed);
        }, 2));
        // The test source accounts for one link, so a part with a finite resistance gives 1 and an
        // ideal short gives 2.
        if (links) *links = rig.links;
        const double v = rig.V(0);
        const double i = rig.I(0);

        // The quotient below means something only if current enters the part at t1. A reversed or
        // missing current is reported here and not hidden in the result.
        EXPECT_GT(i, 0.0);
        // The feed resistor drops out because the part's own voltage and current are used. For 10
        // kohm, i is 1/11000 A and v is 10/11 V, which gives 10000; for a short v is 0 and so is
        // the result.
        return v / i;
    }
};

// A light source for the LDR: a part that gives out light over its area.
class CTestLight : public CPart {
public:
    // The light is fixed at construction; a test changes what an LDR receives by moving the bounds
    // or by linking another source.
    explicit CTestLight(double light) : light_(light) {}
    double GetLightOutput() override { return light_; }

private:
    double light_;
};

TEST_F(ResistiveTest, TwoTerminalPartsStampTheirResistance) {
    struct Case {
        const char* name;
        std::function<CComponent*()> make;
        double ohms;   // 0: an ideal short
        // Relative to ohms; ignored for an ideal short, which has to measure exactly 0.
        double tolerance;
    };
    // The part is added before its value is set, because adding it is what gives it the default
    // children, the value label among them.
    auto labelled = [this](CComponent* c, double mantissa, int prefix) {
        Add(c);
        SetLabelValue(*c, mantissa, prefix);
        return c;
    };
    // Each entry holds a function, not a part, so a part is made and added only when its case
    // runs, under the trace that names it.
    const Case cases[] = {
        {"resistor as made", [&] { return Add(new CResistor); }, 10000.0, 1e-6},
        {"resistor 4.7k", [&] { return labelled(new CResistor, 4.7, kPrefixKilo); }, 4700.0, 1e-6},
        {"resistor of 0 ohms", [&] { return labelled(new CResistor, 0.0, kPrefixNone); }, 0.0, 0.0},
        {"resistor below 0 ohms", [&] { return labelled(new CResistor, -5.0, kPrefixNone); }, 0.0, 0.0},
        {"variable resistor, slider in the middle", [&] { return Add(new CVResistor); }, 50.0, 1e-9},
        {"fuse", [&] { return Add(new CFuse); }, 0.0, 0.0},
        {"ldr in the dark", [&] { return Add(new CLDR); }, 1.0 / CLDR::kDarkConductance, 1e-3},
        {"thermistor at 298 K", [&] { return Add(new CThermistor); }, 15000.0, 1e-6},
        {"lamp ldr as made (dark)", [&] { return Add(new CLDR_Lamp); }, 1e6, 1e-3},
        // Values of 0 or below come only from damaged files: an ideal short,
        // never a division by zero.
        {"variable resistor below 0 ohms", [&] { return labelled(new CVResistor, -100.0, kPrefixNone); }, 0.0, 0.0},
        {"thermistor of 0 ohms", [&] { return labelled(new CThermistor, 0.0, kPrefixNone); }, 0.0, 0.0},
        {"lamp ldr below 0 ohms", [&] { return labelled(new CLDR_Lamp, -400.0, kPrefixNone); }, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComponent* part = c.make();
        size_t links = 0;
        const double ohms = Ohms(*part, &links);
        // A tiny resistance could also read close to 0, so the short must show both signs: a
        // voltage of exactly 0 and the second link.
        if (c.ohms == 0.0) {
            EXPECT_EQ(ohms, 0.0);
            EXPECT_EQ(links, 2u);  // the test source and the part's short
        } else {
            // The extra 1e-9 is an absolute allowance for solver rounding. For 10000 ohms at 1e-6
            // the whole allowance is about 0.01 ohm.
            EXPECT_NEAR(ohms, c.ohms, c.ohms * c.tolerance + 1e-9);
            EXPECT_EQ(links, 1u);
        }
    }
}

// The slider takes the resistance down from the label's full value as its position goes up from 3
// to 23. With the default 100 ohms each of the 20 steps is worth 5 ohms: position 22 leaves 5, and
// 23 leaves an ideal short instead of a very small resistance.
TEST_F(ResistiveTest, TheVariableResistorFollowsItsSliderDownToAnIdealShort) {
    auto* vr = Add(new CVResistor);
    auto* slider = dynamic_cast<CSlider*>(vr->firstChild);
    ASSERT_NE(slider, nullptr);  // the slider first, the label second
    EXPECT_EQ(dynamic_cast<CValue*>(slider->next), ValueLabelOf(*vr));
    EXPECT_EQ(slider->GetOwner(), vr);
    struct Case {
        int position;
        double ohms;
    };
    for (const Case& c : {Case{3, 100.0}, Case{13, 50.0}, Case{22, 5.0}, Case{23, 0.0}}) {
        slider->SetPosition(design.get(), c.position);
        size_t links = 0;
        const double ohms = Ohms(*vr, &links);
        EXPECT_NEAR(ohms, c.ohms, 1e-9) << c.position;
        EXPECT_EQ(links, c.ohms == 0.0 ? 2u : 1u) << c.position;
    }
    // The loop ended at position 23. The label shows the resistance at the slider, not the full
    // value of the part.
    EXPECT_EQ(ValueLabelOf(*vr)->GetString(), "0");
}

TEST_F(ResistiveTest, ThePotentiometerSplitsItsTrackAtTheWiperWithExactEnds) {
    // t1 at 1 V, t2 at 0 V, the wiper free: it sits at the share of the
    // track between it and B. A and B are t1 and t2, swapped for
    // orientations 2 and 3.
    auto* pot = Add(new CPot);
    ASSERT_EQ(pot->GetTerminalCount(), 3);
    EXPECT_EQ(pot->GetWiper(), 10);
    struct Case {
        int orientation;
        int wiper;
        double v;  // of the wiper
        size_t links;
    };
    // For orientations 0 and 1 the wiper voltage is 1 - wiper/20, so step 5 gives 0.75 V. For 2
    // and 3 the ends are swapped and it is wiper/20, so the same step gives 0.25 V. Two links mean
    // that the wiper is shorted to one end of the track.
    const Case cases[] = {
        {0, 0, 1.0, 2},  {0, 10, 0.5, 1}, {0, 20, 0.0, 2},  {0, 5, 0.75, 1},
        {1, 5, 0.75, 1}, {2, 5, 0.25, 1}, {3, 5, 0.25, 1},  {2, 0, 0.0, 2},
        {3, 20, 1.0, 2}, {2, 20, 1.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << ", wiper " << c.wiper);
        pot->orientation = c.orientation;
        // displayState is where the potentiometer keeps its wiper step, so writing it sets the
        // wiper without going through the slider.
        pot->displayState = static_cast<uint16_t>(c.wiper);
        // t1 is node 1, t2 the reference node and the wiper node 2. With nothing else on node 2
        // the wiper carries no current and the track acts as an unloaded divider.
        StampRig rig(*pot, {1, 0, 2});
        RigTerminal top;
        top.node = 1;
        ASSERT_TRUE(rig.Solve([&](CMatrix& m) { m.AddIdealSource(1.0, &top, nullptr); }));
        if (c.links == 2) EXPECT_EQ(rig.V(2), c.v);  // exactly: an ideal short
        else EXPECT_NEAR(rig.V(2), c.v, 1e-12);
        EXPECT_EQ(rig.links, c.links);
        // The whole track lies between t1 and t2 whatever the wiper.
        EXPECT_NEAR(rig.I(0), 1.0 / 10000.0, 1e-15);
    }
    pot->orientation = 0;
}

TEST_F(ResistiveTest, APotentiometerWithADamagedTrackValueShortsInsteadOfDividingByZero) {
    auto* pot = Add(new CPot);
    for (double ohms : {0.0, -100.0}) {
        SetLabelValue(*pot, ohms, kPrefixNone);
        // Both ends and a step between them, since at the ends one of the two track sections has
        // no length even when the value is sound.
        for (int w : {0, 7, 20}) {
            pot->displayState = static_cast<uint16_t>(w);
            StampRig rig(*pot, {1, 0, 2});
            RigTerminal top, feed, fed;
            top.node = 3;
            feed.node = 3;
            fed.node = 1;
            // The source feeds t1 through 1 kohm here, unlike the test above: the damaged track
            // ties t1 to t2, and an ideal source directly across it would leave the equations
            // without a solution.
            ASSERT_TRUE(rig.Solve([&](CMatrix& m) {
                m.AddIdealSource(1.0, &top, nullptr);
                m.AddConductance(1e-3, &feed, &fed);
            }, 3));
            EXPECT_EQ(rig.V(0), 0.0) << ohms << " " << w;
            EXPECT_EQ(rig.V(2), 0.0) << ohms << " " << w;
            // Only a finite current is asked for; a division by the zero track value would show up
            // here as an infinity or a NaN.
            EXPECT_TRUE(std::isfinite(rig.I(0)));
        }
    }
    // A wiper position beyond the track (a damaged file) counts as its end.
    SetLabelValue(*pot, 10.0, kPrefixKilo);
    pot->displayState = 400;
    EXPECT_EQ(pot->GetWiper(), CPot::kSteps);
}

// Slider positions start at 3 and wiper steps at 0, so position 7 becomes step 4. A reset leaves
// that setting alone, as it belongs to the user's control and not to the simulation.
TEST_F(ResistiveTest, ThePotentiometerHearsItsSliderAndKeepsTheWiperOnReset) {
    auto* pot = Add(new CPot);
    // The label first, then the slider.
    EXPECT_EQ(dynamic_cast<CValue*>(pot->firstChild), ValueLabelOf(*pot));
    auto* slider = dynamic_cast<CSlider*>(pot->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider, pot->firstChild->next);
    slider->SetPosition(design.get(), 7);
    EXPECT_EQ(pot->displayState, 4);
    pot->ResetState();
    EXPECT_EQ(pot->displayState, 4);
    // Destroyed, the marker comes first and the slider is still found.
    pot->Destroy(1.0, 1.0, kMsgPower, 'W');
    // The slider must be found by what it is, not by its place in the child list, which the marker
    // has shifted by one.
    EXPECT_EQ(pot->GetSliderChild(), slider);
}

TEST_F(ResistiveTest, TurningThePotentiometerPutsItsSliderOnTheNextSide) {
    auto* pot = Add(new CPot);
    auto* slider = dynamic_cast<CSlider*>(pot->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    // Upright: the slider stands right of the body, 22 units in.
    EXPECT_EQ(slider->orientation, 0);
    EXPECT_EQ(slider->bounds.left, pot->bounds.right + 4 - 22);
    // The quarter turns run in order and end upright again, so the step from 3 to 0 is covered
    // too. The first argument is the new orientation, the second the present one.
    for (int o : {1, 2, 3, 0}) {
        ASSERT_EQ(pot->ApplyRotation(o, pot->orientation, 0, 0, {}, 0, 0), 0);
        EXPECT_EQ(pot->orientation, o);
        const int side = (o + 1) % 4;
        // The sides are numbered one ahead of the orientation and wrap at 4. For o = 1 the side is
        // 2 and the slider's orientation 1; for o = 3 the side is 0 and the slider's orientation
        // 3.
        EXPECT_EQ(slider->orientation, side == 0 ? 3 : side - 1) << o;
    }
    // A turn to the orientation the part already has is answered with 6 instead of 0.
    EXPECT_EQ(pot->ApplyRotation(0, 0, 0, 0, {}, 0, 0), 6);
}

// Each orientation is tried as a turn there and straight back, so every round starts from the
// upright form. A rounding loss in turning the bounds or the terminals would show as a shift
// against the positions noted at the start.
TEST_F(ResistiveTest, APotentiometerTurnedAndTurnedBackStaysWhereItWas) {
    auto* pot = Add(new CPot);
    const CRect bounds = pot->bounds;
    std::vector<CPoint> ends;
    for (int t = 0; t < pot->GetTerminalCount(); ++t) ends.push_back(pot->GetTerminal(t)->bounds.TopLeft());
    for (int o : {1, 2, 3}) {
        ASSERT_EQ(pot->ApplyRotation(o, 0, 0, 0, {}, 0, 0), 0);
        ASSERT_EQ(pot->ApplyRotation(0, o, 0, 0, {}, 0, 0), 0);
        EXPECT_EQ(pot->bounds, bounds) << o;
        for (int t = 0; t < pot->GetTerminalCount(); ++t)
            EXPECT_EQ(pot->GetTerminal(t)->bounds.TopLeft(), ends[t]) << "orientation " << o << ", terminal " << t;
    }
}

// The comparison with the rating is strict and uses the size of the current, so 13 A holds in both
// directions and 13.0001 A blows in both. With the indestructible flag set even 50 A does no harm.
TEST_F(ResistiveTest, AFuseHoldsAtItsRatingAndBlowsJustAboveIt) {
    struct Case {
        double amps;
        bool indestructible;
        bool blows;
    };
    for (const Case& c : {Case{13.0, false, false}, Case{-13.0, false, false}, Case{13.0001, false, true},
                          Case{-13.0001, false, true}, Case{50.0, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.amps << (c.indestructible ? " indestructible" : ""));
        // The design is shared by all the cases, so its flags are noted here and put back at the
        // end of each round.
        const uint32_t flags = design->GetStoredFlags();
        design->SetStoredFlags(c.indestructible ? flags | kIndestructible : flags & ~uint32_t{kIndestructible});
        // A new fuse for each case, because a blown one would stay destroyed for the next.
        auto* fuse = Add(new CFuse);
        EXPECT_EQ(LabelValue(ValueLabelOf(*fuse)), 13.0);
        // The currents are set by hand in place of a solved circuit, with opposite signs since
        // what enters at one terminal leaves at the other. AfterSolve() then judges them, so they
        // have to be set first.
        fuse->GetTerminal(0)->SetCurrent(c.amps);
        fuse->GetTerminal(1)->SetCurrent(-c.amps);
        fuse->AfterSolve();
        EXPECT_EQ(fuse->IsDestroyed(), c.blows);
        if (c.blows) {
            auto* marker = dynamic_cast<CExplode*>(fuse->firstChild);
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(marker->messageId, kMsgPeakCurrent);
            EXPECT_EQ(marker->unit, 'A');
            EXPECT_DOUBLE_EQ(marker->measured, std::fabs(c.amps));
            EXPECT_EQ(marker->rating, 13.0);
            // rfind with position 0 can match only at the start of the text, so this checks the
            // opening words and leaves the rest free.
            EXPECT_EQ(marker->GetReplaceText().rfind("The peak current was", 0), 0u);
        }
        design->SetStoredFlags(flags);
    }
}

TEST_F(ResistiveTest, AnLdrSeesOnlyTheSourceThatCoversThePointLeftOfItsCentre) {
    auto* ldr = Add(new CLDR);
    const CPoint centre = ldr->bounds.CenterPoint();
    CTestLight light(10.0);
    // The light covers x from 30 to 20 units left of the centre and not the centre itself, so the
    // LDR can only be lit through a point within that strip.
    light.bounds = CRect(centre.x - 30, centre.y - 5, centre.x - 20, centre.y + 5);
    EXPECT_EQ(ldr->LinkLightSource(&light), 1);
    EXPECT_DOUBLE_EQ(ldr->GetConductance(), CLDR::kDarkConductance + CLDR::kConductancePerLight * 10.0);
    // Ten units of light add 2.5e-5 to the dark 1e-6. The tolerance is needed because the two
    // constants are not exactly these decimal values.
    EXPECT_NEAR(ldr->GetConductance(), 2.6e-5, 1e-11);
    // The same small differences in the constants put the resistance about 0.0009 ohm off
    // 1/2.6e-5, just inside the 0.001 allowed.
    EXPECT_NEAR(Ohms(*ldr), 1.0 / 2.6e-5, 1e-3);
    // Moved away, it lights the LDR no more.
    light.Offset(CSize(-40, 0));
    EXPECT_EQ(ldr->GetConductance(), CLDR::kDarkConductance);
    // The source goes: the LDR lets go of it.
    {
        auto* gone = new CTestLight(5.0);
        ldr->LinkLightSource(gone);
        // Deleting the source must clear the link from the LDR's side as well, or the next reading
        // of the conductance would go through a dangling pointer.
        delete gone;
        EXPECT_EQ(ldr->GetLightSource(), nullptr);
    }
    // These are 1e-6 and 2.5e-6 rounded to single precision and held as doubles. Writing the short
    // decimals instead would change every LDR reading slightly.
    EXPECT_EQ(CLDR::kDarkConductance, 9.999999974752427e-07);
    EXPECT_EQ(CLDR::kConductancePerLight, 2.499999936844688e-06);
    ldr->LinkLightSource(nullptr);
}

// Each lamp step is worth 400 ohms, as 400 * (position - 2): position 3 gives 400 and 22 gives
// 8000. Position 23 leaves that line and jumps to the dark 1 Mohm. The display state runs the
// other way, as 23 - position.
TEST_F(ResistiveTest, TheLampLdrReadsFourHundredToEightThousandOhmsThenDark) {
    auto* ldr = Add(new CLDR_Lamp);
    auto* lamp = dynamic_cast<CLamp*>(ldr->GetSliderChild());
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->bounds, CRect(-46, 6, -20, 46));
    auto* label = ValueLabelOf(*ldr);
    ASSERT_NE(dynamic_cast<CFixedValue*>(label), nullptr);
    // The value follows from the lamp, so the label refuses to be edited by the user.
    EXPECT_FALSE(label->CanChangeValue(design.get()));
    struct Case {
        int position;  // of the lamp slider, 3 to 23
        double ohms;
        uint16_t display;
        const char* text;
    };
    for (const Case& c : {Case{3, 400.0, 20, "400"}, Case{4, 800.0, 19, "800"}, Case{22, 8000.0, 1, "8000"},
                          Case{23, 1e6, 0, "1M"}}) {
        lamp->SetPosition(design.get(), c.position);
        EXPECT_DOUBLE_EQ(LabelValue(label), c.ohms) << c.position;
        EXPECT_EQ(ldr->displayState, c.display) << c.position;
        EXPECT_EQ(label->GetString(), c.text) << c.position;
        EXPECT_NEAR(Ohms(*ldr), c.ohms, c.ohms * 1e-9) << c.position;
    }
    ldr->ResetState();
    EXPECT_EQ(ldr->displayState, 0);
}

// The label keeps the resistance at 298 K and multiplies it by a display factor that the mercury
// column sets; the part stamps the product.
TEST_F(ResistiveTest, TheThermistorScalesItsResistanceWithTheColumnTemperature) {
    auto* th = Add(new CThermistor);
    auto* mercury = dynamic_cast<CMercury*>(th->GetSliderChild());
    ASSERT_NE(mercury, nullptr);
    EXPECT_EQ(mercury->bounds, CRect(-60, -28, -20, 60));
    auto* label = ValueLabelOf(*th);
    ASSERT_NE(dynamic_cast<CThermValue*>(label), nullptr);
    for (int level : {16, 1, 30, 61}) {
        mercury->SetLevel(design.get(), level);
        // A higher level is a colder thermistor: 1 is 313 K, 16 is 298 K and 61 is 253 K.
        const double kelvin = 314 - level;
        // The constant is 3740 / 298, so the exponent vanishes at 298 K. At 253 K it is about
        // 2.23, the factor about 9.3 and the resistance about 140 kohm.
        const double factor = std::exp(3740.0 / kelvin - 12.550335570469798);
        EXPECT_DOUBLE_EQ(label->number.GetDisplayFactor(), factor) << level;
        EXPECT_NEAR(Ohms(*th), 15000.0 * factor, 15000.0 * factor * 1e-9) << level;
    }
    // At 298 K the factor is 1 to within rounding: 15k reads 15k.
    mercury->SetLevel(design.get(), 16);
    EXPECT_EQ(label->GetString(), "15k");
    // Colder, more resistance; warmer, less.
    EXPECT_GT(CThermistor::FactorAt(253), 1.0);
    EXPECT_LT(CThermistor::FactorAt(313), 1.0);
}

TEST_F(ResistiveTest, DefaultChildrenFollowTheFormOfThePart) {
    struct Case {
        std::function<CComponent*()> make;
        bool pictorial;
        const char* labelClass;
        double value;
        const char* text;
    };
    // The pictorial forms differ in their default values too, not just in the label class. The
    // variable resistor holds 100 but reads 50, because its slider starts in the middle.
    const Case cases[] = {
        {[] { return new CResistor; }, false, "CValue", 10000.0, "10k"},
        {[] { return new CResistor; }, true, "CDummyValue", 680.0, "680"},
        {[] { return new CFuse; }, false, "CValue", 13.0, "13A"},
        {[] { return new CFuse; }, true, "CDummyValue", 1.0, "1A"},
        {[] { return new CVResistor; }, false, "CValue", 100.0, "50"},
        {[] { return new CVResistor; }, true, "CDummyValue", 100.0, "50"},
    };
    for (const Case& c : cases) {
        CComponent* part = c.make();
        // The form has to be chosen before the part is added, since the default children are made
        // to suit it.
        if (c.pictorial) part->SetPictorial();
        Add(part);
        CValue* label = ValueLabelOf(*part);
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(part->GetRuntimeClass()->m_lpszClassName);
        // Comparing the class name demands the exact class; a dynamic_cast to CValue would accept
        // a CDummyValue as well.
        EXPECT_STREQ(label->GetRuntimeClass()->m_lpszClassName, c.labelClass);
        EXPECT_EQ(LabelValue(label), c.value);
        EXPECT_EQ(label->GetString(), c.text);
        EXPECT_EQ(part->GetTerminalCount(), 2);
    }
    // The pictorial variable resistor takes the large slider above it.
    auto* vr = new CVResistor;
    vr->SetPictorial();
    Add(vr);
    auto* slider = dynamic_cast<CSlider*>(vr->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->IsPictorial());
    EXPECT_EQ(slider->bounds.Size(), CSize(170, 38));
}

// The resistive parts show the ohm sign in place of the unit text where
// their page has the unit control, and leave a page without it alone.
TEST_F(ResistiveTest, ThePageShowsTheOhmSignWhereItHasTheUnitControl) {
    std::vector<CComponent*> parts = {Add(new CResistor), Add(new CVResistor), Add(new CPot), Add(new CLDR_Lamp),
                                      Add(new CThermistor)};
    for (CComponent* part : parts) {
        part->CreateDefaultChildren();
        SCOPED_TRACE(part->GetRuntimeClass()->m_lpszClassName);
        FakePropertyPage withUnit;
        withUnit.AddControl(kIdUnitPlaceholder);
        part->InitPropertyPage(&withUnit);
        EXPECT_EQ(withUnit.controls[kIdUnitPlaceholder].bitmap, kBitmapOhmSign);
        FakePropertyPage without;
        part->InitPropertyPage(&without);
        // On a page without the control, asking whether it exists is the one call allowed for its
        // id.
        for (const auto& call : without.calls)
            EXPECT_TRUE(call.id != kIdUnitPlaceholder || call.kind == FakePropertyPage::CallKind::kHas);
    }
}

// The ratings are there as soon as a part is constructed. The parts are not added to the design,
// so the unique_ptr has to free them.
TEST_F(ResistiveTest, RatingsComeFromEachClassText) {
    struct Case {
        std::function<CComponent*()> make;
        double maxP, maxI, maxV, maxRV;
    };
    const double u = kUnrated;
    const Case cases[] = {
        {[] { return new CResistor; }, 2, u, 1200, 1200},
        {[] { return new CVResistor; }, 5, u, 400, 400},
        {[] { return new CPot; }, 5, u, 400, 400},
        {[] { return new CFuse; }, u, u, u, u},
        {[] { return new CLDR; }, 0.25, 0.075, 320, 320},
        {[] { return new CLDR_Lamp; }, 0.25, 0.075, 320, 320},
        {[] { return new CThermistor; }, 0.25, u, u, u},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CComponent> part(c.make());
        SCOPED_TRACE(part->GetRuntimeClass()->m_lpszClassName);
        EXPECT_EQ(part->maxP, c.maxP);
        EXPECT_EQ(part->maxI, c.maxI);
        EXPECT_EQ(part->maxV, c.maxV);
        EXPECT_EQ(part->maxRV, c.maxRV);
    }
}

TEST_F(ResistiveTest, PanelCopiesOfHandlesAreLinkedAndTakeTheState) {
    auto* pot = Add(new CPot);
    auto* slider = dynamic_cast<CSlider*>(pot->GetSliderChild());
    // The state is written directly, so the potentiometer itself does not hear of 17; the copy
    // must take it from the slider.
    slider->state = 17;
    // Of a schematic potentiometer only the slider goes on the panel. The copy has no owner and
    // reaches the original through its link.
    std::unique_ptr<CPart> copy(pot->CreateBlockCopy());
    auto* lone = dynamic_cast<CSlider*>(copy.get());
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->state, 17);
    EXPECT_EQ(lone->GetOwner(), nullptr);
    ASSERT_EQ(lone->GetLinks().size(), 1u);
    EXPECT_EQ(lone->GetLinks()[0], slider);
    // Operated on the panel, the potentiometer follows.
    uint32_t f = design->GetStoredFlags();
    design->SetStoredFlags(f | kHandlesOperable);
    lone->SetGrabOffset(0);
    // With no grab offset, the pointer 5 units below the top puts the handle at 5. The link passes
    // that to the original slider, whose owner then moves its wiper to 5 - 3 = 2.
    lone->OnMouseDrag(design.get(), 0, lone->bounds.top + 5);
    EXPECT_EQ(slider->state, 5);
    EXPECT_EQ(pot->displayState, 2);
    copy.reset();
    // A copy that goes away must take its link with it, or the original slider would keep a
    // pointer to a deleted part.
    EXPECT_TRUE(slider->GetLinks().empty());

    // A pictorial variable resistor is copied whole.
    auto* vr = new CVResistor;
    vr->SetPictorial();
    Add(vr);
    std::unique_ptr<CPart> whole(vr->CreateBlockCopy());
    auto* copyVr = dynamic_cast<CVResistor*>(whole.get());
    ASSERT_NE(copyVr, nullptr);
    EXPECT_TRUE(copyVr->IsPictorial());
    EXPECT_EQ(copyVr->isBlockCopy, 1);
    // The copy is there to be seen and operated, not wired: it has no terminals, and its slider is
    // linked to the original's.
    EXPECT_EQ(copyVr->GetTerminalCount(), 0);
    auto* copySlider = SliderHandleOf(*copyVr);
    ASSERT_NE(copySlider, nullptr);
    ASSERT_EQ(copySlider->GetLinks().size(), 1u);
    EXPECT_EQ(copySlider->GetLinks()[0], SliderHandleOf(*vr));
}

// Every setting is moved off its default before saving, so a value that was lost and made afresh
// on loading cannot pass for a stored one.
TEST_F(ResistiveTest, SettingsAndTheLightLinkSurviveTheDesignFile) {
    auto* pot = Add(new CPot);
    dynamic_cast<CSlider*>(pot->GetSliderChild())->SetPosition(design.get(), 7);
    auto* th = Add(new CThermistor);
    dynamic_cast<CMercury*>(th->GetSliderChild())->SetLevel(design.get(), 30);
    auto* lamp = Add(new CLDR_Lamp);
    dynamic_cast<CLamp*>(lamp->GetSliderChild())->SetPosition(design.get(), 10);
    auto* fuse = Add(new CFuse);
    SetLabelValue(*fuse, 2.5, kPrefixNone);
    // The LDR's light link is stored with the links: any part will do here.
    auto* source = Add(new CResistor);
    SetLabelValue(*source, 33.0, kPrefixNone);
    auto* ldr = Add(new CLDR);
    ldr->LinkLightSource(source);

    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    auto* p = Find<CPot>(*loaded);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetWiper(), 4);
    auto* wiperSlider = dynamic_cast<CSlider*>(p->GetSliderChild());
    ASSERT_NE(wiperSlider, nullptr);
    EXPECT_EQ(wiperSlider->state, 7);
    // The handle must point to the loaded part that holds it, otherwise moving it after loading
    // would not reach that part.
    EXPECT_EQ(wiperSlider->GetOwner(), p);

    auto* t = Find<CThermistor>(*loaded);
    ASSERT_NE(t, nullptr);
    auto* tl = dynamic_cast<CThermValue*>(ValueLabelOf(*t));
    ASSERT_NE(tl, nullptr);
    // Level 30 is 284 K. The factor has to be right straight after loading, with no movement of
    // the column to set it.
    EXPECT_DOUBLE_EQ(tl->number.GetDisplayFactor(), CThermistor::FactorAt(314 - 30));
    auto* mercury = dynamic_cast<CMercury*>(t->GetSliderChild());
    ASSERT_NE(mercury, nullptr);
    EXPECT_EQ(mercury->state, 30);
    EXPECT_EQ(mercury->GetOwner(), t);

    auto* l = Find<CLDR_Lamp>(*loaded);
    ASSERT_NE(l, nullptr);
    auto* ll = dynamic_cast<CFixedValue*>(ValueLabelOf(*l));
    ASSERT_NE(ll, nullptr);
    // Lamp position 10 is 8 steps of 400 ohms, so 3200, and the display state is 23 - 10 = 13.
    EXPECT_DOUBLE_EQ(LabelValue(ll), 400.0 * 7 + 400.0);
    EXPECT_EQ(l->displayState, 13);
    auto* lampSlider = dynamic_cast<CLamp*>(l->GetSliderChild());
    ASSERT_NE(lampSlider, nullptr);
    EXPECT_EQ(lampSlider->state, 10);
    EXPECT_EQ(lampSlider->GetOwner(), l);

    auto* f = Find<CFuse>(*loaded);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(LabelValue(ValueLabelOf(*f)), 2.5);

    auto* d = Find<CLDR>(*loaded);
    ASSERT_NE(d, nullptr);
    auto* r = Find<CResistor>(*loaded);
    ASSERT_NE(r, nullptr);
    // The value 33 shows that this is the resistor used as the source, so the link below is
    // checked against the loaded copy of the right part.
    ASSERT_EQ(LabelValue(ValueLabelOf(*r)), 33.0);
    EXPECT_EQ(d->GetLightSource(), r);
}

// The retired class lay sideways by itself; as a plain resistor it needs orientation 1, and its
// terminal area becomes 8 wide and 24 high to match.
TEST_F(ResistiveTest, ARetiredSidewaysResistorComesBackTurned) {
    auto* r = Add(new CResistor);
    r->AdaptFromLegacyClass(nullptr);
    EXPECT_EQ(r->orientation, 1);
    EXPECT_EQ(r->terminalRelBounds, CRect(-4, 0, 4, 24));
}

}  // namespace
