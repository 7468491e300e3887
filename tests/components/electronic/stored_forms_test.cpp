// Stored forms that only older files have: labels of variable parts read
// from files of version 3 or less take the range kinds these parts use now;
// a slider whose owner was stored as its value label still reports to its
// part.
#include <gtest/gtest.h>

#include <functional>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/handles.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "electronic_fixture.h"
#include "text/value_label.h"

namespace {

using namespace electronic_test;

// A value label that stores itself the way files up to version 3 held one:
// the part form, the text alone with its anchor, then value, display
// factor, prefix letter and a one-letter unit.
class COldFormValue : public CValue {
public:
    explicit COldFormValue(const CValue& from) {
        number = from.number;
        bounds = from.bounds;
    }
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CValue); }
    void Serialize(CArchive& ar) override {
        ASSERT_TRUE(ar.IsStoring());
        CPart::Serialize(ar);
        ar.WriteString(FormatLabelText(number));
        WritePointInt16(ar, offset);
        ar << static_cast<uint16_t>(alignment);
        const std::string& unit = number.GetUnit();
        ar << number.GetValue() << number.GetDisplayFactor() << number.GetPrefixLetter()
           << static_cast<uint8_t>(unit.empty() ? 0 : unit[0]);
    }
};

class OlderFilesTest : public ElectronicTest {
protected:
    // The part alone, its label replaced by one of the old form and its
    // other children and terminals taken away, written and read as a file
    // of the version word.
    std::unique_ptr<CComponent> Reload(CComponent& part, uint16_t version) {
        part.DeleteTerminals();
        CValue* label = ValueLabelOf(part);
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        auto* old = new COldFormValue(*label);
        part.DeleteChildren();
        part.AddChild(old);
        part.circuit = nullptr;
        return ReadBackAs<CComponent>(part, version);
    }
};

TEST_F(OlderFilesTest, VersionThreeLabelsOfVariablePartsTakeTheirRangeKinds) {
    struct Case {
        std::function<CComponent*()> make;
        uint16_t kind;
    };
    const Case cases[] = {
        {[] { return new CVResistor; }, 10},
        {[] { return new CPot; }, 10},
        {[] { return new CVSlide; }, 2},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CComponent> part(c.make());
        SCOPED_TRACE(part->GetRuntimeClass()->m_lpszClassName);
        part->AttachToCircuit(design.get());
        const double value = LabelValue(ValueLabelOf(*part));
        for (uint16_t version : {uint16_t{2}, uint16_t{3}}) {
            std::unique_ptr<CComponent> copy(c.make());
            copy->AttachToCircuit(design.get());
            std::unique_ptr<CComponent> read = Reload(*copy, version);
            ASSERT_NE(read, nullptr);
            CValue* label = ValueLabelOf(*read);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->number.GetRangeKind(), c.kind) << version;
            EXPECT_EQ(LabelValue(label), value);
        }
    }
}

TEST_F(OlderFilesTest, LaterFilesKeepTheStoredRangeKind) {
    auto* vr = Add(new CVResistor);
    ValueLabelOf(*vr)->number.SetRangeKind(7);
    auto loaded = RoundTrip(*design);
    ASSERT_NE(loaded, nullptr);
    auto* read = Find<CVResistor>(*loaded);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(ValueLabelOf(*read)->number.GetRangeKind(), 7);
    // The slider reports to the resistor, which passes it to the label.
    auto* slider = dynamic_cast<CSlider*>(read->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetOwner(), read);
    slider->SetPosition(loaded.get(), 23);
    EXPECT_EQ(EffectiveLabelValue(ValueLabelOf(*read)), 0.0);
}

TEST_F(OlderFilesTest, ASliderThatStoredItsLabelAsOwnerFindsItsPartAgain) {
    // Older designs name the label as the slider's owner; the label is
    // stored in full inside the slider, before its place in the child list.
    auto* vr = Add(new CVResistor);
    auto* slider = dynamic_cast<CSlider*>(vr->GetSliderChild());
    ASSERT_NE(slider, nullptr);
    slider->SetOwner(ValueLabelOf(*vr));
    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    auto* read = Find<CVResistor>(*loaded);
    ASSERT_NE(read, nullptr);
    CValue* label = ValueLabelOf(*read);
    ASSERT_NE(label, nullptr);  // the label is still the part's child
    EXPECT_EQ(LabelValue(label), 100.0);
    auto* readSlider = dynamic_cast<CSlider*>(read->GetSliderChild());
    ASSERT_NE(readSlider, nullptr);
    EXPECT_EQ(readSlider->GetOwner(), read);
    EXPECT_EQ(warnings.size(), 1u);
    readSlider->SetPosition(loaded.get(), 13);
    EXPECT_DOUBLE_EQ(EffectiveLabelValue(label), 50.0);
}

TEST_F(OlderFilesTest, AHandleWhoseOwnerIsStoredInFullIsLeftWithoutOne) {
    // A damaged design: a lever whose owner reference holds a whole new
    // component. The component is dropped, not leaked, and the lever kept.
    auto* holder = Add(new CResistor);
    auto* lever = new CToggle(1, holder, 0);
    holder->AddChild(lever);
    auto* stranger = new CResistor;
    lever->SetOwner(stranger);
    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*design, &warnings);
    delete stranger;
    ASSERT_NE(loaded, nullptr);
    auto* read = Find<CResistor>(*loaded);
    ASSERT_NE(read, nullptr);
    auto* readLever = dynamic_cast<CToggle*>(read->firstChild);
    ASSERT_NE(readLever, nullptr);
    EXPECT_EQ(readLever->GetOwner(), nullptr);
    EXPECT_FALSE(warnings.empty());
}

}  // namespace
