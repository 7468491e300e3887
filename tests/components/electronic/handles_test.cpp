// Handles: what each reports to its owner and when, the clamping of
// sliders and columns, the large slider form, the handles' own mouse rules,
// link forwarding, their stored form and their layout answers.
#include <gtest/gtest.h>

#include "components/electronic/handles.h"
#include "electronic_fixture.h"
#include "platform/archive.h"

namespace {

using namespace electronic_test;

// Drives handles straight through their mouse and position calls and checks both what they hold
// and what they tell an owner. SetUp places one recording owner with fixed bounds in the design;
// tests hang handles on it with Own, press, drag or set them, then compare each handle's state
// with the list of reported values. These are separate numbers: a slider at position 12 reports 9.
// Sliders follow the mouse only after Operable(true), while levers work without it. The closing
// tests write handles to archives and read them back, where file version and part order decide
// what survives.
class HandleTest : public ElectronicTest {
protected:
    void SetUp() override {
        ElectronicTest::SetUp();
        owner = new CReportRecorder;
        // The owner is 24 wide and 48 high with its centre at (112, 124); the slider bounds
        // expected further down are worked out from these numbers.
        owner->bounds = CRect(100, 100, 124, 148);
        design->AddChild(owner);
    }
    // Handles operate only while the design's handle bit is set.
    void Operable(bool on) {
        uint32_t f = design->GetStoredFlags();
        // Switching on also sets kAnimation. Switching off clears the handle bit alone, so the
        // animation flag stays as it was.
        design->SetStoredFlags(on ? (f | kHandlesOperable | kAnimation) : (f & ~uint32_t{kHandlesOperable}));
    }
    // Hangs a new handle under the owner and returns it in its own type. The tests do not delete a
    // handle passed here.
    template <class H>
    H* Own(H* h) {
        owner->AddChild(h);
        return h;
    }

    CReportRecorder* owner = nullptr;
};

TEST_F(HandleTest, ALeverTogglesOnReleaseOnlyAndOncePerClick) {
    auto* lever = Own(new CToggle(1, owner, 0));
    EXPECT_EQ(lever->OnMouseDown(design.get(), 0, 0), 0);
    EXPECT_EQ(lever->state, 0);  // pressing alone changes nothing
    EXPECT_TRUE(owner->states.empty());
    lever->OnMouseDrag(design.get(), 500, 500);  // dragged away before the release
    // The release counts wherever the pointer is: (500, 500) is far from the press, yet the lever
    // switches. A press returned 0, and a slider's release returns 10, so the return values differ
    // by handle and event.
    EXPECT_EQ(lever->OnMouseUp(design.get(), 500, 500), 1);
    EXPECT_EQ(lever->state, 1);
    lever->OnMouseDown(design.get(), 0, 0);
    lever->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(lever->state, 0);
    EXPECT_EQ(owner->states, (std::vector<int>{1, 0}));
    // A report carries its sender as well as the value, so an owner with several handles can tell
    // which one moved.
    EXPECT_EQ(owner->handles.front(), lever);
}

TEST_F(HandleTest, AKeyReportsOneWhileHeldAndZeroOnRelease) {
    auto* key = Own(new CKey(2, owner, 0));
    key->OnMouseDown(design.get(), 0, 0);
    EXPECT_EQ(key->state, 1);
    key->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(key->state, 0);
    EXPECT_EQ(owner->states, (std::vector<int>{1, 0}));
}

TEST_F(HandleTest, ALatchingKeyShowsItsPressedLookAndSwitchesOnRelease) {
    auto* key = Own(new CLatchKey(3, owner));
    struct Step {
        int before, whilePressed, after;
    };
    // The pressed look is the old state plus 2, and the release leaves the opposite of the old
    // state: 0 goes through 2 to 1, and 1 goes through 3 to 0. Reporting 2 or 3 would hand the
    // owner a look instead of a switch position.
    for (const Step& s : {Step{0, 2, 1}, Step{1, 3, 0}}) {
        key->state = static_cast<uint16_t>(s.before);
        owner->states.clear();
        key->OnMouseDown(design.get(), 0, 0);
        EXPECT_EQ(key->state, s.whilePressed);
        EXPECT_TRUE(owner->states.empty());  // the owner hears of it on release
        key->OnMouseUp(design.get(), 0, 0);
        EXPECT_EQ(key->state, s.after);
        EXPECT_EQ(owner->states, (std::vector<int>{s.after}));
    }
}

TEST_F(HandleTest, AHandleWithoutOwnerStillChangesAndTellsNobody) {
    CToggle lever;
    lever.OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(lever.state, 1);
    CSlider slider(1, nullptr, nullptr, nullptr, 0);
    slider.SetPosition(design.get(), 7);
    EXPECT_EQ(slider.state, 7);
}

TEST_F(HandleTest, SlidersStopAtTheirEndsAndReportPositionLessThree) {
    auto* slider = Own(new CSlider(1, owner, owner, nullptr, 0));
    EXPECT_EQ(slider->state, CSlider::kMiddle);
    struct Case {
        int position, state, reported;
    };
    // Positions are held to 3 through 23 and the owner hears the position less 3, so its range is
    // 0 through 20. The list is cleared before each call, and -50, 2 and 3 all end at 3; the
    // report is therefore expected even when the state does not change.
    for (const Case& c : {Case{-50, 3, 0}, Case{2, 3, 0}, Case{3, 3, 0}, Case{12, 12, 9}, Case{23, 23, 20},
                          Case{24, 23, 20}, Case{400, 23, 20}}) {
        owner->states.clear();
        slider->SetPosition(design.get(), c.position);
        EXPECT_EQ(slider->state, c.state) << c.position;
        EXPECT_EQ(owner->states, (std::vector<int>{c.reported})) << c.position;
    }
}

TEST_F(HandleTest, SliderGeometryFollowsTheSideAndTheForm) {
    struct Case {
        int side;
        int large;
        CSize size;
        int orientation;
    };
    // Small tracks lie flat (40 by 15) on sides 0 and 2 and stand upright (15 by 40) on sides 1
    // and 3. The large form is 170 by 38 on both sides tried, so only its orientation still
    // follows the side. In these rows orientation is (side + 3) mod 4: side 0 gives 3, side 2
    // gives 1.
    for (const Case& c : {Case{0, 0, {40, 15}, 3}, Case{1, 0, {15, 40}, 0}, Case{2, 0, {40, 15}, 1},
                          Case{3, 0, {15, 40}, 2}, Case{0, 1, {170, 38}, 3}, Case{1, 1, {170, 38}, 0}}) {
        CSlider s(c.side, owner, nullptr, nullptr, c.large);
        EXPECT_EQ(s.bounds.Size(), c.size) << c.side << " " << c.large;
        EXPECT_EQ(s.orientation, c.orientation) << c.side << " " << c.large;
        EXPECT_EQ(s.IsPictorial(), c.large != 0);
    }
    // Beside the owner on the right: 4 units off its edge, centred on it.
    CSlider right(1, owner, nullptr, nullptr, 0);
    // Left is 124 + 4 = 128, and top is the owner's centre 124 less half the track's 40, which is
    // 104.
    EXPECT_EQ(right.bounds, CRect(128, 104, 143, 144));
    // Above it, a horizontal track moved one unit right.
    CSlider above(0, owner, nullptr, nullptr, 0);
    // Left is 112 - 20 + 1 = 93, and the bottom edge is 100 - 4 = 96, so the top is 96 - 15 = 81.
    EXPECT_EQ(above.bounds, CRect(93, 81, 133, 96));
}

TEST_F(HandleTest, DraggingAVerticalTrackMovesTheKnobDown) {
    Operable(true);
    auto* slider = Own(new CSlider(1, owner, owner, nullptr, 0));
    const int top = slider->bounds.top;
    // Grabbed 5 units into the knob at position 13.
    slider->OnMouseDown(design.get(), slider->bounds.left + 3, top + 13 + 5);
    EXPECT_EQ(slider->GetGrabOffset(), 5);
    // The position is the pointer's distance from the track's top less the grab offset: 25 - 5 =
    // 20, reported as 17. The x of 0 lies off the track and does not matter. Without the offset
    // the knob would jump by 5 as the drag began.
    slider->OnMouseDrag(design.get(), 0, top + 20 + 5);
    EXPECT_EQ(slider->state, 20);
    EXPECT_EQ(owner->states.back(), 17);
    EXPECT_EQ(slider->OnMouseUp(design.get(), 0, 0), 10);
}

TEST_F(HandleTest, DraggingAHorizontalTrackToTheLeftRaisesThePosition) {
    Operable(true);
    auto* slider = Own(new CSlider(2, owner, owner, nullptr, 0));
    const int right = slider->bounds.right;
    slider->OnMouseDown(design.get(), right - 13, 0);  // on the knob's right edge
    EXPECT_EQ(slider->GetGrabOffset(), 0);
    // This track counts from its right end, so x = right - 18 means position 18. The later drag to
    // right + 100 asks for -100 and stops at the lowest position.
    slider->OnMouseDrag(design.get(), right - 18, 0);
    EXPECT_EQ(slider->state, 18);
    slider->OnMouseDrag(design.get(), right + 100, 0);
    EXPECT_EQ(slider->state, CSlider::kLowest);
}

TEST_F(HandleTest, TheLargeFormMovesSixUnitsPerPosition) {
    Operable(true);
    auto* slider = Own(new CSlider(0, owner, owner, nullptr, 1));
    slider->SetPosition(design.get(), 60);
    // In this form SetPosition takes units along the track, not positions: 60 / 6 = 10, reported
    // as 10 - 3 = 7.
    EXPECT_EQ(slider->state, 10);
    EXPECT_EQ(owner->states.back(), 7);
    // A drag 60 units from the right end (no grab offset).
    slider->SetGrabOffset(0);
    // The pointer is 131 units in from the right end; 131 / 6 is 21.83, and the whole part, 21, is
    // the position expected.
    slider->OnMouseDrag(design.get(), slider->bounds.right - 131, 0);
    EXPECT_EQ(slider->state, 21);
}

TEST_F(HandleTest, WithHandlesInoperableSlidersIgnoreTheMouseButLeversDoNot) {
    Operable(false);
    auto* slider = Own(new CSlider(1, owner, owner, nullptr, 0));
    slider->OnMouseDown(design.get(), slider->bounds.left, slider->bounds.top + 30);
    slider->OnMouseDrag(design.get(), slider->bounds.left, slider->bounds.top + 30);
    EXPECT_EQ(slider->state, CSlider::kMiddle);
    // The release still answers 10 although the press and the drag were ignored. The slider must
    // also stay silent, since the list at the end holds the lever's 1 and nothing else.
    EXPECT_EQ(slider->OnMouseUp(design.get(), 0, 0), 10);
    auto* lever = Own(new CToggle(2, owner, 0));
    lever->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(lever->state, 1);
    EXPECT_EQ(owner->states, (std::vector<int>{1}));
}

TEST_F(HandleTest, InitialStatesGiveTheOwnerValuesTheirPartsStartFrom) {
    auto* lamp = Own(new CLamp(0, 0, owner));
    auto* mercury = Own(new CMercury(0, 0, owner));
    auto* water = Own(new CWaterLevel(0, 0, owner));
    EXPECT_EQ(lamp->bounds, CRect(0, 0, 26, 40));
    EXPECT_EQ(mercury->bounds, CRect(0, 0, 40, 88));
    EXPECT_EQ(water->bounds, CRect(-14, 2, 32, 32));
    // Each handle is set to the state it already has, which makes it report its starting value
    // without moving. The mercury's 298 fits the rule 314 - level, tested below, at level 16.
    lamp->SetPosition(design.get(), lamp->state);
    mercury->SetLevel(design.get(), mercury->state);
    water->SetLevel(design.get(), water->state);
    EXPECT_EQ(owner->states, (std::vector<int>{20, 298, 1}));
}

TEST_F(HandleTest, ColumnsClampTheirLevels) {
    Operable(true);
    auto* mercury = Own(new CMercury(0, 0, owner));
    auto* water = Own(new CWaterLevel(0, 0, owner));
    struct Case {
        CToggle* handle;
        int y;  // with no grab offset, the level asked for
        int state;
        int reported;
    };
    // The mercury level is held to 1 through 61 and reported as 314 - level, so 61 gives 253. The
    // water level is held to 0 through 9 and reported as 7 - level but never below 1: level 3
    // gives 4, while 6, 7 and 9 all give 1.
    for (const Case& c : {Case{mercury, -5, 1, 313}, Case{mercury, 0, 1, 313}, Case{mercury, 61, 61, 253},
                          Case{mercury, 90, 61, 253}, Case{water, -3, 0, 7}, Case{water, 6, 6, 1},
                          Case{water, 7, 7, 1}, Case{water, 9, 9, 1}, Case{water, 12, 9, 1}, Case{water, 3, 3, 4}}) {
        // This cast is unchecked. It needs both columns to derive from CSlider in C++, which the
        // runtime class test does not report.
        auto* s = static_cast<CSlider*>(c.handle);
        s->SetGrabOffset(0);
        owner->states.clear();
        s->OnMouseDrag(design.get(), 0, s->bounds.top + c.y);
        EXPECT_EQ(s->state, c.state) << c.y;
        EXPECT_EQ(owner->states, (std::vector<int>{c.reported})) << c.y;
    }
}

TEST_F(HandleTest, TheColumnsAreNoSlidersToClassTests) {
    CMercury mercury;
    CWaterLevel water;
    CLamp lamp;
    // The runtime class chain leaves out CSlider for the two columns, so code that looks for
    // sliders with IsKindOf passes them by; the lamp is found that way.
    EXPECT_FALSE(mercury.IsKindOf(RUNTIME_CLASS(CSlider)));
    EXPECT_FALSE(water.IsKindOf(RUNTIME_CLASS(CSlider)));
    EXPECT_TRUE(mercury.IsKindOf(RUNTIME_CLASS(CToggle)));
    EXPECT_TRUE(lamp.IsKindOf(RUNTIME_CLASS(CSlider)));
    // A component still finds each of them as its slider child.
    for (CToggle* h : {static_cast<CToggle*>(new CMercury), static_cast<CToggle*>(new CWaterLevel)}) {
        CReportRecorder c;
        c.AddChild(h);
        EXPECT_EQ(c.GetSliderChild(), h);
    }
}

TEST_F(HandleTest, LinkedHandlesMoveTogetherAndEachTellsItsOwn) {
    Operable(true);
    auto* other = new CReportRecorder;
    design->AddChild(other);
    auto* a = Own(new CSlider(1, owner, owner, nullptr, 0));
    auto* b = new CSlider(1, other, other, nullptr, 0);
    other->AddChild(b);
    // The links run both ways, so forwarding has to stop by itself: if each handle simply passed
    // every move on, a and b would call each other without end.
    a->AddLink(b);
    b->AddLink(a);
    a->OnMouseDown(design.get(), a->bounds.left, a->bounds.top + 13);
    a->OnMouseDrag(design.get(), 0, a->bounds.top + 19);
    EXPECT_EQ(a->state, 19);
    EXPECT_EQ(b->state, 19);
    EXPECT_EQ(owner->states.back(), 16);
    EXPECT_EQ(other->states.back(), 16);

    auto* lever = Own(new CToggle(1, owner, 0));
    auto* lone = new CToggle;  // a panel copy has no owner
    design->AddChild(lone);
    lever->AddLink(lone);
    lone->AddLink(lever);
    // The move starts at the handle without an owner. The report to the owner must therefore come
    // from the linked lever, which is why the last sender is checked.
    lone->OnMouseUp(design.get(), 0, 0);
    EXPECT_EQ(lone->state, 1);
    EXPECT_EQ(lever->state, 1);
    EXPECT_EQ(owner->handles.back(), lever);
}

TEST_F(HandleTest, LayoutKindsTellOwnersWhatEachHandleIs) {
    struct Case {
        CPart* handle;
        int kind;
    };
    CToggle lever;
    CKey key;
    CLatchKey latch;
    CSlider slider;
    CMercury mercury;
    for (const Case& c : {Case{&lever, kLayoutLeverOrKey}, Case{&key, kLayoutLeverOrKey},
                          Case{&latch, kLayoutLatchingKey}, Case{&slider, kLayoutSlider}, Case{&mercury, kLayoutSlider}}) {
        CHandleLayout layout;
        EXPECT_GE(c.handle->GetHandleLayout(layout), 2);
        // The kind travels in the pass field of the first entry. A mercury column answers as a
        // slider here although the runtime class test says it is none.
        EXPECT_EQ(layout.entry[0].pass, c.kind);
    }
}

// --- Stored form ---

TEST_F(HandleTest, StateOwnerAndPictorialWordSurviveTheDesignFile) {
    auto* lever = Own(new CToggle(1, owner, 1));
    lever->state = 1;
    auto* slider = Own(new CSlider(1, owner, owner, nullptr, 0));
    slider->state = 21;
    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(warnings.empty());
    auto* part = Find<CComponent>(*loaded);
    ASSERT_NE(part, nullptr);
    // The slider was added last, so it comes first.
    auto* s = dynamic_cast<CSlider*>(part->firstChild);
    ASSERT_NE(s, nullptr);
    auto* l = dynamic_cast<CToggle*>(s->next);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(s->state, 21);
    // The owner must be the loaded part, not the one in the original design, so the stored
    // reference has to be tied to the new object.
    EXPECT_EQ(s->GetOwner(), part);
    EXPECT_EQ(l->state, 1);
    EXPECT_EQ(l->pictorial, 1);
    EXPECT_EQ(l->GetOwner(), part);
}

// A damaged design may give a handle an owner that is not its parent and is
// stored after it. Written in full where the handle names it, that owner
// did not load again, and the file stopped opening; it is written as none.
TEST_F(HandleTest, AnOwnerStoredAfterItsHandleIsLeftOutNotStoredInFull) {
    auto* other = new CReportRecorder;
    other->bounds = CRect(300, 100, 324, 148);
    design->AddChild(other);
    // The part added last is stored first: the handle's parent goes first.
    design->RemoveChild(owner);
    // Removing and adding again makes this part the newest child, so it and its lever are written
    // before the part named other, which the lever is about to take as owner.
    design->AddChild(owner);
    auto* lever = Own(new CToggle(1, owner, 0));
    lever->SetOwner(other);
    std::vector<std::string> warnings;
    auto loaded = RoundTrip(*design, &warnings);
    ASSERT_NE(loaded, nullptr);
    // The message is evaluated only when the expectation fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    auto* parent = Find<CComponent>(*loaded, 0);
    auto* second = Find<CComponent>(*loaded, 1);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(second, nullptr);
    auto* h = dynamic_cast<CToggle*>(parent->firstChild);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetOwner(), nullptr);
    const std::vector<uint8_t> again = SaveDesignToBytes(*loaded);
    // Saving, loading and saving again must give the same bytes, which shows that the dropped
    // owner settles after one pass.
    EXPECT_EQ(SaveDesignToBytes(*RoundTrip(*loaded)), again);
}

// The stored form by hand: the part form, then state, owner, pictorial word.
std::vector<uint8_t> StoreHandle(CToggle& h, uint16_t version) {
    std::vector<uint8_t> bytes;
    CArchive ar(bytes);
    // The archive code takes the version from this shared context, not from an argument, so it has
    // to be put back once the object is written.
    Ctx().fileVersion = version;
    ar.WriteObject(&h);
    Ctx().fileVersion = kThisFileVersion;
    return bytes;
}

TEST_F(HandleTest, FilesBeforeVersionFourHaveNoPictorialWord) {
    CToggle lever;
    lever.state = 1;
    lever.pictorial = 1;
    struct Case {
        uint16_t version;
        int pictorial;
        size_t left;  // bytes the reader leaves
    };
    // The word is written where readers read it: a version-3 file has
    // none, so what follows the handle stays in step.
    for (const Case& c : {Case{3, 0, 0}, Case{4, 1, 0}}) {
        const std::vector<uint8_t> bytes = StoreHandle(lever, c.version);
        Ctx().fileVersion = c.version;
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadObject());
        // Restored before the assertion below, because a failing ASSERT leaves the test at once
        // and would skip it.
        Ctx().fileVersion = kThisFileVersion;
        auto* h = dynamic_cast<CToggle*>(read.get());
        ASSERT_NE(h, nullptr) << c.version;
        EXPECT_EQ(h->state, 1);
        EXPECT_EQ(h->pictorial, c.pictorial) << c.version;
        // Nothing may be left over in either version. A reader expecting the word in a version 3
        // file, or missing it in version 4, would lose step with whatever is stored next.
        EXPECT_EQ(in.BytesLeft(), c.left) << c.version;
    }
}

}  // namespace
