/*
 * Checks that designs load from and save to bytes and files across the stored layouts, and that
 * damaged or foreign input is refused or repaired. Most tests fill a DesignFixture, have it turned
 * into bytes and pass them through the fixture class's Load; others save a design built in code,
 * patch the bytes and load them. Round trips compare a second save with the first, because older
 * layouts are saved in the current form and cannot match their source bytes. All tests share the
 * global core context, which is reset around each one, and a scripted user interface that collects
 * the messages shown. The path tests add a temporary folder of their own, so that replacing,
 * failing and missing files can be seen on disk.
 */
#include "core/design_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/circuit_size_manager.h"
#include "core/context.h"
#include "instruments/scope_toolbar.h"
#include "platform/services.h"
#include "support/core/design_bytes.h"
#include "support/core/design_fixtures.h"
#include "support/core/test_parts.h"
#include "text/question_range.h"

namespace {

using F = DesignFixture;

// The order of the members matters: ui_ must exist before scope_ takes its address, and since
// members are destroyed in reverse order, scope_ is gone before ui_ is.
class DesignFileTest : public ::testing::Test {
protected:
    // Test part classes are registered after the reset, so that they go into the fresh context. A
    // derived fixture that overrides this must call it first.
    void SetUp() override {
        ResetCoreContext();
        RegisterTestPartClasses();
    }
    void TearDown() override { ResetCoreContext(); }

    // Every load through here also checks that the global context is back at this program's
    // version with no top-level object left, whether the load succeeded or was refused. A leftover
    // old version would change how later reads and saves behave. Tests that call
    // LoadDesignFromBytes directly miss these checks.
    DesignLoadResult Load(const std::vector<uint8_t>& bytes) {
        DesignLoadResult r = LoadDesignFromBytes(bytes.data(), bytes.size());
        EXPECT_EQ(Ctx().fileVersion, kThisFileVersion);
        EXPECT_FALSE(Ctx().topLevelObject);
        return r;
    }
    DesignLoadResult LoadFixture(const DesignFixture& f) { return Load(BuildDesignFileBytes(f)); }

    ScriptedUiService ui_;
    ServiceScope scope_{&ui_};
    ScopedTestPartHooks hooks_;
};

// Where two byte blocks first differ, for a readable failure.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Only the common length is compared byte by byte, so a differing byte is reported by offset
    // even when the sizes differ too.
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << "first difference at offset " << i << " of " << a.size() << " and "
                                                 << b.size() << " bytes: " << int(a[i]) << " vs " << int(b[i]);
    // Reached only when the shorter block is a prefix of the longer one, so the sizes alone tell
    // the whole difference.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    return ::testing::AssertionSuccess();
}

// The number of parts in a group.
int Count(const CCircuit& c, int group) {
    int n = 0;
    // Walks the sibling chain, so nested children are not counted and an empty group gives 0.
    for (CPart* p = c.GroupFirst(group); p; p = p->next) ++n;
    return n;
}

TEST_F(DesignFileTest, DesignBuiltInCodeSavesToTheSameBytesAfterLoading) {
    auto design = BuildSampleDesign();
    std::vector<uint8_t> first = SaveDesignToBytes(*design);
    DesignLoadResult loaded = Load(first);
    ASSERT_TRUE(loaded.design) << loaded.error;
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list. The same form is used throughout these tests.
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front();
    std::vector<uint8_t> second = SaveDesignToBytes(*loaded.design);
    EXPECT_TRUE(SameBytes(second, first));
}

// A design saved while a selection is lifted (edit suspension on) is
// stored as without it, and a file that holds the bit reads without it:
// the bit would stop the design and frame every part.
TEST_F(DesignFileTest, EditSuspensionIsNeverStoredNorRead) {
    auto design = BuildSampleDesign();
    // The next step toggles the bit, which turns it on only if the sample starts without it.
    ASSERT_EQ(design->GetStoredFlags() & kEditSuspends, 0u);
    const std::vector<uint8_t> plain = SaveDesignToBytes(*design);
    design->ToggleFlags(kEditSuspends);
    EXPECT_TRUE(SameBytes(SaveDesignToBytes(*design), plain));
    // Saving must leave the bit out of the bytes without clearing it in the live design, or a save
    // in the middle of an edit would end the suspension.
    EXPECT_NE(design->GetStoredFlags() & kEditSuspends, 0u) << "the session keeps its state";

    std::vector<uint8_t> bytes = BuildDesignFileBytes(DesignFixture{});
    // The flags field is found by its value, not by an offset. This relies on the first occurrence
    // of these four bytes being the flags, and on the machine storing the low byte first, as the
    // file does.
    const uint32_t word = F::kStoredFlags;
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&word),
                                reinterpret_cast<const uint8_t*>(&word) + 4);
    ASSERT_NE(at, bytes.end());
    const uint32_t withBit = word | kEditSuspends;
    std::copy_n(reinterpret_cast<const uint8_t*>(&withBit), 4, at);
    DesignLoadResult r = Load(bytes);
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_EQ(r.design->GetStoredFlags() & kEditSuspends, 0u);
    // A second flag is compared with the stored word, to show that dropping the suspension bit
    // does not wipe the rest of the flags.
    EXPECT_EQ(r.design->GetStoredFlags() & kShowValues, kShowValues & word);
}

// What a layout loads as, field by field.
struct LayoutCase {
    // One row of expected results. The fields are filled by position in kLayouts, so a new field
    // must be added at the same place in each row there.
    const char* name;
    uint16_t version;
    bool oldest;
    bool others;          // the OTHERS group comes from the file
    bool wireChildKept;   // designs before version 3 drop the children of wires
    uint32_t flags;
    int family;
    double supply;
    const char* title;
    bool fields13to23;
    CRect extent;
    bool fields25to27;
    int chipFirst, chipSetting, language;
    bool chipTexts;
    int changeMask;
    const char* package;
    double gravity;
    bool links;
};

// The stored word is not what a design ends up with: two bits are cleared on loading in every
// layout, and layouts before version 4 lose one more. The table builds its expected flags from
// these two values.
constexpr uint32_t kLoaded = F::kStoredFlags & ~0x10000000u & ~0x80000u;
constexpr uint32_t kBefore4 = kLoaded & ~0x2000000u;
constexpr CRect kDefaultExtent{0, 0, 1600, 1400};

// From the version 3 row on, a column that has changed from its default to the fixture's value
// keeps it in the later rows, so a field's first such row shows the earliest layout tested that
// stores it. In the oldest layout's flags, the OR sets 0x800 and the XOR with 0xD800 clears it
// again, so that bit is expected off whatever was stored, while 0x1000, 0x4000 and 0x8000 are
// expected inverted.
const LayoutCase kLayouts[] = {
    // name, version, oldest, others, wire child, flags, family, supply, title, 13-23, extent, 25-27,
    // chip first, chip setting, language, chip texts, change mask, package, gravity, links
    {"no version record", 2, false, false, false, kBefore4 ^ 0x8u, 1, 9.0, "Fixture", false, kDefaultExtent, false,
     255, 255, 99, false, 0, "18 pin PIC", 10.0, false},
    {"oldest layout", 2, true, false, false, (kBefore4 | 0x800u) ^ 0xD800u, 0, 5.0, "", false, kDefaultExtent, false,
     255, 255, 99, false, 0, "18 pin PIC", 10.0, false},
    {"version 3", 3, false, true, true, kBefore4, 1, 9.0, "Fixture", true, kDefaultExtent, false,
     255, 255, 99, false, 0, "18 pin PIC", 10.0, false},
    {"version 4", 4, false, true, true, kLoaded, 1, 9.0, "Fixture", true, kDefaultExtent, false,
     255, 255, 99, false, 0, "18 pin PIC", 10.0, false},
    {"version 400", 400, false, true, true, kLoaded, 1, 9.0, "Fixture", true, kDefaultExtent, true,
     255, 255, 99, false, 0, "18 pin PIC", 10.0, false},
    {"version 401", 401, false, true, true, kLoaded, 1, 9.0, "Fixture", true, kDefaultExtent, true,
     F::kChipFirst, 255, 99, false, 0, "18 pin PIC", 10.0, false},
    {"sibling edition", 0x10B5, false, true, true, kLoaded, 1, 9.0, "Fixture", true, kDefaultExtent, true,
     F::kChipFirst, F::kChipSetting, F::kLanguage, true, 0, "18 pin PIC", F::kGravity, false},
    {"this edition before 0x20B4", 0x20B3, false, true, true, kLoaded, 1, 9.0, "Fixture", true, F::kExtent, true,
     F::kChipFirst, F::kChipSetting, F::kLanguage, true, 0, "18 pin PIC", F::kGravity, false},
    {"current", 0x20C1, false, true, true, kLoaded, 1, 9.0, "Fixture", true, F::kExtent, true,
     F::kChipFirst, F::kChipSetting, F::kLanguage, true, F::kChangeMask, F::kPackage, F::kGravity, true},
};

// Each row sets only the version and the layout switch; the fixture's contents stay the same, so a
// difference between rows comes from the layout. Values a layout does not store must come back as
// defaults.
TEST_F(DesignFileTest, EveryStoredLayoutLoadsWithItsFieldsAndDefaults) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        DesignFixture f;
        f.version = c.version;
        f.oldestLayout = c.oldest;
        DesignLoadResult r = LoadFixture(f);
        ASSERT_TRUE(r.design) << r.error;
        EXPECT_TRUE(ui_.messages.empty());
        const CCircuit& d = *r.design;

        // Groups and parts.
        for (int g : {kGroupComponents, kGroupWires, kGroupProbes, kGroupOthers, kGroupFlowObjects})
            EXPECT_NE(d.GetGroup(g), nullptr) << g;
        // All five groups are expected even in the rows whose OTHERS group does not come from the
        // file, so other code can look a group up without regard to the file's age.
        EXPECT_EQ(d.GetGroupNames().size(), 5u);
        ASSERT_EQ(Count(d, kGroupComponents), 1);
        CPart* beam = d.GroupFirst(kGroupComponents);
        EXPECT_STREQ(beam->GetRuntimeClass()->m_lpszClassName, "CSpecial");
        EXPECT_EQ(beam->bounds, F::kComponentRect);
        ASSERT_NE(beam->firstChild, nullptr);
        EXPECT_EQ(beam->firstChild->bounds, F::kNestedRect);
        ASSERT_EQ(Count(d, kGroupWires), 1);
        CPart* wire = d.GroupFirst(kGroupWires);
        EXPECT_EQ(wire->bounds, F::kWirePartRect);
        EXPECT_EQ(wire->firstChild != nullptr, c.wireChildKept);
        EXPECT_EQ(Count(d, kGroupProbes), 0);
        // The current form holds two parts here, a plain one and a click area after it; the
        // layouts from version 3 up to it hold the plain one alone.
        EXPECT_EQ(Count(d, kGroupOthers), c.others ? (c.links ? 2 : 1) : 0);
        if (c.others) {
            EXPECT_EQ(d.GroupFirst(kGroupOthers)->bounds, F::kOthersPartRect);
        }
        EXPECT_EQ(Count(d, kGroupFlowObjects), 0);

        // Fields 1 to 8 and what the load makes of them.
        EXPECT_EQ(d.gridSize, F::kGrid);
        EXPECT_EQ(d.GetNextFreeNode(), F::kNextNode);
        EXPECT_EQ(d.GetProbeCount(), F::kProbeCount);
        // No probe is loaded, so all four colours must be free although the fixture stores some of
        // the slots as used.
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(d.IsProbeColourUsed(i)) << i;
        EXPECT_EQ(d.recording, 1);
        EXPECT_EQ(d.buzzerOn, 1);
        EXPECT_EQ(d.idleStepRequest, 1);
        EXPECT_EQ(d.referencePart, nullptr);
        EXPECT_EQ(d.GetStoredFlags(), c.flags) << std::hex << d.GetStoredFlags() << " " << c.flags;

        EXPECT_EQ(d.GetLogicFamily(), c.family);
        EXPECT_DOUBLE_EQ(d.GetLogicSupply(), c.supply);
        EXPECT_EQ(d.GetTitle(), c.title);
        // Family 0 has a fixed threshold, while the other family takes half its supply: 9.0 gives
        // 4.5. The supply of 5.0 in the oldest layout therefore does not give 2.5 but 1.48.
        EXPECT_DOUBLE_EQ(d.GetLogicLevels().inputThreshold, c.family == 0 ? 1.48 : c.supply * 0.5);
        if (c.fields13to23) {
            EXPECT_EQ(d.angleUnit, 1);
            EXPECT_EQ(d.angularSpeedUnit, 1);
            EXPECT_EQ(d.soundSampleRate, F::kSoundRate);
            EXPECT_DOUBLE_EQ(d.minimumSampleRate, F::kMinimumSampleRate);
            EXPECT_EQ(d.minimumSampleRateExponent, 1);
            EXPECT_DOUBLE_EQ(d.sampleRate, F::kSampleRate);
            EXPECT_EQ(d.GetSlowMotion(), 1);  // the second of the two words
            EXPECT_EQ(d.IsPaused(), 1);
            EXPECT_EQ(d.soundSampleLength, F::kSoundLength);
            EXPECT_EQ(d.autoPlayLength, F::kAutoPlayLength);
        } else {
            EXPECT_EQ(d.soundSampleRate, 11025);
            EXPECT_EQ(d.angleUnit, 0);
            EXPECT_EQ(d.GetSlowMotion(), 0);
            // The two layouts without these fields do not share their rates: the oldest one gives
            // 5.0 and 20.0, the other gives 7.0 for both.
            EXPECT_DOUBLE_EQ(d.sampleRate, c.oldest ? 5.0 : 7.0);
            EXPECT_DOUBLE_EQ(d.minimumSampleRate, c.oldest ? 20.0 : 7.0);
        }
        EXPECT_EQ(d.GetExtent(), c.extent);
        if (c.fields25to27) {
            EXPECT_EQ(d.GetFlags2(), F::kFlags2);
            CQuestionRange& q = r.design->GetQuestionRange();
            EXPECT_EQ(q.GetHighestNumber(), 3);
            EXPECT_EQ(q.GetTableLength(), 3u);
            EXPECT_TRUE(q.IsFollower());
            EXPECT_EQ(q.GetAnswerFile(), "answers.wzn");
            EXPECT_EQ(d.GetDefaultFont().height, F::kFontHeight);
            EXPECT_EQ(d.GetDefaultFont().GetFaceName(), "Arial");
        } else {
            EXPECT_EQ(d.GetFlags2(), kDefaultCircuitFlags2);
        }
        EXPECT_EQ(d.chipSettingFirst, c.chipFirst);
        EXPECT_EQ(d.chipSetting, c.chipSetting);
        EXPECT_EQ(d.GetProgramLanguage(), c.language);
        EXPECT_DOUBLE_EQ(d.chipSettingDouble, c.chipTexts ? F::kChipDouble : 0.2);
        EXPECT_EQ(d.chipType18, c.chipTexts ? F::kChip18 : "16F84");
        EXPECT_EQ(d.chipType28, c.chipTexts ? F::kChip28 : "16F873");
        EXPECT_EQ(d.programmerPort, c.chipTexts ? F::kPort : 1);
        EXPECT_EQ(d.programmer, c.chipTexts ? F::kProgrammer : "- Select -");
        EXPECT_EQ(d.changeMask, c.changeMask);
        EXPECT_EQ(d.chipPackage, c.package);
        EXPECT_DOUBLE_EQ(d.gravity, c.gravity);
        // The version of the file is not kept: a design of any layout counts as the current format
        // once loaded, and is saved as such.
        EXPECT_EQ(d.GetDesignFormatVersion(), kThisFileVersion);

        // The scope settings of the layout (see the scope fixtures).
        CScopeToolbar& scope = r.design->GetScopeSettings();
        // The version picks the stored form of the scope settings. The last branch takes versions
        // 4, 400, 401, 0x10B5 and 0x20B3, which are told apart only by the y quantity: 0x20 in
        // version 4 and 0x4000 in the others.
        if (c.version <= 2) {
            EXPECT_DOUBLE_EQ(scope.GetSampleCount().GetValue(), 9999);
            EXPECT_FALSE(scope.IsTraceEnabled(1));
        } else if (c.version == 3) {
            EXPECT_TRUE(scope.IsCurveShown(0, 5));
            EXPECT_DOUBLE_EQ(scope.Trace(0).yMaximum.GetValue(), 3);
        } else if (c.version == 0x20C1) {
            EXPECT_EQ(scope.Trace(1).style, "Lines & points");
            EXPECT_DOUBLE_EQ(scope.GetSampleCount().GetValue(), 500);
            EXPECT_EQ(scope.GetReRecord(), 0);
        } else {
            EXPECT_EQ(scope.Trace(0).xQuantity, 0x10000);
            EXPECT_EQ(scope.Trace(0).yQuantity, c.version == 4 ? 0x20 : 0x4000);
            EXPECT_TRUE(scope.IsTraceEnabled(1));
        }

        // Links and targets exist only in the current form.
        if (c.links) {
            CPart* plain = d.GroupFirst(kGroupOthers);
            ASSERT_EQ(plain->GetLinks().size(), 1u);
            // The plain part and the wire link to each other across two groups, so one of the two
            // references must point to an object read later than its holder.
            EXPECT_EQ(plain->GetLinks()[0], wire);
            ASSERT_EQ(wire->GetLinks().size(), 1u);
            EXPECT_EQ(wire->GetLinks()[0], plain);
            auto* area = dynamic_cast<CDummyPart*>(plain->next);
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->GetTarget(), beam);
        } else {
            EXPECT_TRUE(wire->GetLinks().empty());
        }
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    }
}

TEST_F(DesignFileTest, LayoutsSavedAgainLoadTheSame) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        DesignFixture f;
        f.version = c.version;
        f.oldestLayout = c.oldest;
        DesignLoadResult r = LoadFixture(f);
        ASSERT_TRUE(r.design) << r.error;
        std::vector<uint8_t> saved = SaveDesignToBytes(*r.design);
        DesignLoadResult again = Load(saved);
        ASSERT_TRUE(again.design) << again.error;
        // The first save is already in the current form, so loading and saving it once more must
        // change nothing.
        EXPECT_TRUE(SameBytes(SaveDesignToBytes(*again.design), saved));
        // The changes made to an old file's flags must not be made again on the second load. The
        // row without a version record flips 0x8, and a second flip would bring back the stored
        // value.
        EXPECT_EQ(again.design->GetStoredFlags(), c.flags);
        EXPECT_EQ(again.design->GetTitle(), c.title);
        EXPECT_EQ(Count(*again.design, kGroupComponents), 1);
    }
}

// No scope is attached here, so the settings must be held by the design itself between loading and
// saving.
TEST_F(DesignFileTest, ScopeSettingsSurviveASaveWithoutAScopeView) {
    DesignLoadResult r = LoadFixture(DesignFixture{});
    ASSERT_TRUE(r.design) << r.error;
    std::vector<uint8_t> saved = SaveDesignToBytes(*r.design);
    DesignLoadResult again = Load(saved);
    ASSERT_TRUE(again.design) << again.error;
    CScopeToolbar& scope = again.design->GetScopeSettings();
    EXPECT_DOUBLE_EQ(scope.GetSampleCount().GetValue(), 500);
    EXPECT_EQ(scope.Trace(1).style, "Lines & points");
    EXPECT_EQ(scope.GetReRecord(), 0);
}

TEST_F(DesignFileTest, OpenScopeTakesTheSettingsAndSetsTheSoundLength) {
    // A design whose scope settings keep 500 samples while its own sound
    // sample length says 5000 and its auto-play length 400.
    std::vector<uint8_t> bytes = BuildDesignFileBytes(DesignFixture{});
    CScopeToolbar open;
    // The document attaches its scope before the after-load pass; here the
    // loaded design is given one and the pass runs again.
    DesignLoadResult r = Load(bytes);
    ASSERT_TRUE(r.design) << r.error;
    // Without an open scope the design keeps its own length of 5000, although the scope settings
    // in the same file say 500.
    EXPECT_EQ(r.design->soundSampleLength, F::kSoundLength);
    // The settings are copied before attaching, because afterwards GetScopeSettings gives the open
    // scope itself and the loaded values could no longer be reached through it.
    open.CopySettingsFrom(r.design->GetScopeSettings());
    r.design->AttachScopeSettings(&open);
    EXPECT_EQ(&r.design->GetScopeSettings(), &open);
    Ctx().fileVersion = kThisFileVersion;
    r.design->AfterLoad(r.design.get(), 1);
    // The open scope's 500 samples replace the 5000. The auto-play length is only ever cut down to
    // the sound length, so 400 stays below 500, but falls to 300 once the scope is set to 300.
    EXPECT_EQ(r.design->soundSampleLength, 500);
    EXPECT_EQ(r.design->autoPlayLength, F::kAutoPlayLength);  // 400 is shorter
    open.GetSampleCount().Set(300, 4, "", 15);
    r.design->AfterLoad(r.design.get(), 1);
    EXPECT_EQ(r.design->soundSampleLength, 300);
    EXPECT_EQ(r.design->autoPlayLength, 300);
    // The design refers to the local scope without owning it, so it is detached before either of
    // them goes out of scope.
    r.design->AttachScopeSettings(nullptr);
}

// A damaged file may hold the page's corners the wrong way round, farther
// apart than a page's size field holds. The page is the area between them,
// cut to the largest page, and the design saves again.
TEST_F(DesignFileTest, APageStoredInsideOutLoadsAsThePageBetweenItsCorners) {
    auto design = BuildSampleDesign();
    // Four unlike values make a byte pattern that the search below can find without knowing where
    // the extent is stored.
    design->SetExtent(CRect(1234, 2345, 3456, 4567));
    std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
    // Gives each value as two bytes, low byte first. Masking after the shift also works for
    // negative values: -22516 is 0xA80C in 16 bits and gives 0x0C, 0xA8.
    const auto words = [](std::initializer_list<int16_t> values) {
        std::vector<uint8_t> out;
        for (int16_t v : values) {
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        }
        return out;
    };
    const std::vector<uint8_t> stored = words({1234, 2345, 3456, 4567});
    // Left is 30000 and right is -22516, a distance of 52516 that no signed 16-bit size holds; top
    // 640 lies below bottom 40.
    const std::vector<uint8_t> insideOut = words({30000, 640, -22516, 40});
    auto at = std::search(bytes.begin(), bytes.end(), stored.begin(), stored.end());
    ASSERT_NE(at, bytes.end());
    std::copy(insideOut.begin(), insideOut.end(), at);
    DesignLoadResult loaded = Load(bytes);
    ASSERT_TRUE(loaded.design) << loaded.error;
    // The corners are sorted first and the width is then cut from the left edge, so the left stays
    // at -22516. The height of 600 is within the limit and stays whole.
    EXPECT_EQ(loaded.design->GetExtent(), CRect(-22516, 40, -22516 + kMainAreaLimit, 640));
    std::vector<uint8_t> saved;
    ASSERT_NO_THROW(saved = SaveDesignToBytes(*loaded.design));
    DesignLoadResult again = Load(saved);
    ASSERT_TRUE(again.design) << again.error;
    EXPECT_EQ(again.design->GetExtent(), loaded.design->GetExtent());

    // The oldest files' smallest page, from a corner near the end of what a
    // file holds, keeps its size and moves back in.
    again.design->SetExtent(CRect(31337, 31000, 32937, 32400));
    // The right edge at 32937 is 170 beyond 32767, so left and right both move back by 170 and the
    // width stays 1600. The bottom at 32400 already fits, so the vertical position does not
    // change.
    EXPECT_EQ(again.design->GetExtent(), CRect(31167, 31000, 32767, 32400));
    EXPECT_NO_THROW(SaveDesignToBytes(*again.design));
}

TEST_F(DesignFileTest, LaterVersionRecordIsRefused) {
    DesignFixture f;
    // A refusal must be visible twice: as an error for the caller, and as exactly one message for
    // the user.
    f.version = 0x3005;
    DesignLoadResult r = LoadFixture(f);
    EXPECT_EQ(r.design, nullptr);
    EXPECT_FALSE(r.error.empty());
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0],
              "This design was created by a later version of the product - in order to use this design you must "
              "upgrade, or you may experience unpredictable behaviour.");
}

TEST_F(DesignFileTest, LaterProductEntryIsRefusedNamingTheProduct) {
    // The first entry is one above this version's own 0x20C1, the smallest step that must be
    // refused. The last belongs to no product the program can name, so its message must use the
    // fallback name.
    struct Case {
        uint16_t entry;
        const char* message;
    } cases[] = {
        {0x20C2,
         "This file was created by a more recent version of Quenthrix Corvane. You should get the most recent version "
         "of that product, or a more recent version of this product to open this file."},
        {0x3000,
         "This file was created by a more recent version of Quenthrix Tamby. You should get the most recent version of "
         "that product to ensure you can open this file."},
        {0x9001,
         "This file was created by a more recent version of Quenthrix Unknown. You should get the most recent version "
         "of that product, or a more recent version of this product to open this file."},
    };
    for (const Case& c : cases) {
        // The service lives for the whole test, so messages of the previous case would spoil the
        // count of one.
        ui_.messages.clear();
        DesignFixture f;
        f.productEntry = c.entry;
        DesignLoadResult r = LoadFixture(f);
        EXPECT_EQ(r.design, nullptr);
        ASSERT_EQ(ui_.messages.size(), 1u) << std::hex << c.entry;
        EXPECT_EQ(ui_.messages[0], c.message);
    }
    // This version's own word is accepted.
    ui_.messages.clear();
    DesignFixture f;
    f.productEntry = 0x20C1;
    EXPECT_NE(LoadFixture(f).design, nullptr);
    EXPECT_TRUE(ui_.messages.empty());
}

// The reader must resume at the marker after the broken entry and keep its numbering of stored
// objects in step; otherwise later links and targets would reach the wrong parts.
TEST_F(DesignFileTest, DamagedGroupEntryIsSkippedAtItsMarker) {
    DesignFixture f;
    f.damagedGroup = true;
    DesignLoadResult r = LoadFixture(f);
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_FALSE(r.warnings.empty());
    const CCircuit& d = *r.design;
    EXPECT_EQ(d.GetGroupByName("BROKEN"), nullptr);
    EXPECT_EQ(Count(d, kGroupComponents), 1);
    ASSERT_EQ(Count(d, kGroupWires), 1);
    // References after the damaged entry still reach the right objects.
    CPart* plain = d.GroupFirst(kGroupOthers);
    ASSERT_EQ(plain->GetLinks().size(), 1u);
    EXPECT_EQ(plain->GetLinks()[0], d.GroupFirst(kGroupWires));
    EXPECT_EQ(dynamic_cast<CDummyPart*>(plain->next)->GetTarget(), d.GroupFirst(kGroupComponents));
}

// The placeholder has to stay until the links are read, since they are resolved against the parts
// as stored. Afterwards the group must count two parts, as it does without the unknown one, and no
// part may still carry the placeholder bit.
TEST_F(DesignFileTest, PlaceholderOfAnUnknownPartIsRemovedAfterTheLinks) {
    DesignFixture f;
    f.unknownChild = true;
    DesignLoadResult r = LoadFixture(f);
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_FALSE(r.warnings.empty());
    const CCircuit& d = *r.design;
    ASSERT_EQ(Count(d, kGroupOthers), 2);
    CPart* plain = d.GroupFirst(kGroupOthers);
    EXPECT_EQ(plain->bounds, F::kOthersPartRect);
    EXPECT_NE(dynamic_cast<CDummyPart*>(plain->next), nullptr);
    for (CPart* p = plain; p; p = p->next) EXPECT_FALSE(p->options & kPartPlaceholder);
    ASSERT_EQ(plain->GetLinks().size(), 1u);
    EXPECT_EQ(plain->GetLinks()[0], d.GroupFirst(kGroupWires));
}

TEST_F(DesignFileTest, StoreMarkerOfOtherWritersIsAccepted) {
    for (bool marker : {false, true}) {
        DesignFixture f;
        f.storeMarker = marker;
        DesignLoadResult r = LoadFixture(f);
        ASSERT_TRUE(r.design) << r.error;
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
        CScopeToolbar& scope = r.design->GetScopeSettings();
        EXPECT_EQ(scope.Trace(0).style, "Points") << marker;
        EXPECT_EQ(scope.Trace(1).xProbe, 3) << marker;
        EXPECT_DOUBLE_EQ(scope.GetSampleCount().GetValue(), 500) << marker;
        // This writer never writes it.
        std::vector<uint8_t> saved = SaveDesignToBytes(*r.design);
        DesignFixture plain;
        // Whichever way the file was written, the saved bytes must equal those from the plain
        // fixture, so the marker leaves no trace in the design.
        EXPECT_TRUE(SameBytes(saved, SaveDesignToBytes(*LoadFixture(plain).design)));
    }
}

TEST_F(DesignFileTest, SlotFlagsOneZeroOneZeroReadAsFreeSlots) {
    // The current fixture stores 1, 0, 1, 0: the first four bytes after the
    // extension block could be a store marker, and the reader must still
    // find the scope settings where they are.
    DesignLoadResult r = LoadFixture(DesignFixture{});
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_EQ(r.design->GetProbeCount(), F::kProbeCount);
    // Slot 0 is stored as 1, so getting 0 here shows that the stored flag does not reserve a
    // colour when no probe uses it.
    EXPECT_EQ(r.design->FindFreeProbeColour(), 0);
    EXPECT_EQ(r.design->GetScopeSettings().Trace(0).style, "Points");
}

TEST_F(DesignFileTest, ExtensionBlock) {
    DesignFixture f;
    f.extensionLength = 16;  // a later writer: 8 more bytes to skip
    DesignLoadResult r = LoadFixture(f);
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_DOUBLE_EQ(r.design->gravity, F::kGravity);
    // These settings are stored after the block, so they read correctly only if the 8 extra bytes
    // were skipped exactly.
    EXPECT_EQ(r.design->GetScopeSettings().Trace(1).style, "Lines & points");

    // Lengths 0 and 7 are too short for the 8 bytes this version reads. The largest 32-bit value
    // would wrap around if it were added to an offset in 32 bits, and so pass a careless bounds
    // check.
    for (uint32_t n : {0u, 7u, 100000u, 0xFFFFFFFFu}) {
        f.extensionLength = n;
        std::vector<uint8_t> bytes = BuildDesignFileBytes(f);
        DesignLoadResult bad = Load(bytes);
        EXPECT_EQ(bad.design, nullptr) << n;
        EXPECT_FALSE(bad.error.empty()) << n;
    }
}

// Cuts at every length from 0 to one byte short of the whole. Some cuts may still load, so neither
// outcome is demanded, only that a design comes without an error and a refusal with one.
TEST_F(DesignFileTest, EveryTruncationFailsCleanly) {
    std::vector<uint8_t> bytes = BuildDesignFileBytes(DesignFixture{});
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        DesignLoadResult r = LoadDesignFromBytes(bytes.data(), cut);
        // Anything may be missing but the loader answers in one piece.
        EXPECT_TRUE(r.design == nullptr || r.error.empty()) << cut;
        if (!r.design) {
            EXPECT_FALSE(r.error.empty()) << cut;
        }
    }
    EXPECT_EQ(Ctx().fileVersion, kThisFileVersion);
}

TEST_F(DesignFileTest, NotADesign) {
    DesignBytes b;
    // A complete stored object of another class: the bytes can be read, but the top object is a
    // plain part and not a circuit.
    b.NewClass("CPart", 2).Null().Rect16(CRect()).U16(0).U16(0).U16(0).BlockCopy(false);
    DesignLoadResult r = Load(b.bytes);
    EXPECT_EQ(r.design, nullptr);
    EXPECT_FALSE(r.error.empty());
    DesignLoadResult empty = Load({});
    EXPECT_EQ(empty.design, nullptr);
}

TEST_F(DesignFileTest, GroupsOfUnknownNamesAreDropped) {
    auto design = BuildSampleDesign();
    std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
    // Rename "PROBES" to "PROBEZ": the group and its probe go.
    std::string text(bytes.begin(), bytes.end());
    // The name is stored behind its length byte, and including that byte keeps the search from
    // matching the letters elsewhere.
    size_t at = text.find("\x06PROBES");
    ASSERT_NE(at, std::string::npos);
    // The match starts at the length byte, so offset 6 is the final S. Replacing one letter keeps
    // the length, and everything after it stays in place.
    bytes[at + 6] = 'Z';
    DesignLoadResult r = Load(bytes);
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_EQ(Count(*r.design, kGroupProbes), 0);
    EXPECT_EQ(r.design->GetGroupByName("PROBEZ"), nullptr);
    EXPECT_EQ(Count(*r.design, kGroupComponents), 3);
    // The design's own chain holds the five groups and nothing else.
    int groups = 0;
    // Counts the chain directly, because a dropped group that was merely hidden from lookup by
    // name would still hang here.
    for (CPart* g = r.design->firstChild; g; g = g->next) ++groups;
    EXPECT_EQ(groups, 5);
}

TEST_F(DesignFileTest, ReferencesIntoADroppedGroupReadAsNull) {
    // The sample design's reference part is its resistor in COMPONENTS; a
    // click area in OTHERS stands for it. Renamed, the group goes with
    // its parts, and what refers to them afterwards finds nothing.
    auto design = BuildSampleDesign();
    std::vector<uint8_t> bytes = SaveDesignToBytes(*design);
    std::string text(bytes.begin(), bytes.end());
    // The literal is split because a hex escape takes as many hex digits as follow, and the C of
    // the name would be read as one of them.
    size_t at = text.find("\x0a" "COMPONENTS");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 10] = 'Z';
    DesignLoadResult r = Load(bytes);
    ASSERT_TRUE(r.design) << r.error;
    // The part was read and then dropped with its group, so a reference to it must become null and
    // not point to a deleted object. The click area's target below follows the same rule.
    EXPECT_EQ(r.design->referencePart, nullptr);
    EXPECT_EQ(Count(*r.design, kGroupComponents), 0);
    CDummyPart* area = nullptr;
    for (CPart* p = r.design->GroupFirst(kGroupOthers); p; p = p->next)
        if (auto* d = dynamic_cast<CDummyPart*>(p)) area = d;
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->GetTarget(), nullptr);
    EXPECT_EQ(r.design->GetComponentCount(), 0);
}

class DesignFilePathTest : public DesignFileTest {
protected:
    void SetUp() override {
        DesignFileTest::SetUp();
        // The test's name is part of the folder name, so different tests can run at the same time
        // without touching each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("vexo-design-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, which would otherwise show up in
        // Listing.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        DesignFileTest::TearDown();
    }
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        // A directory is walked in no fixed order, so the names are sorted to let tests compare
        // whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::filesystem::path dir_;
};

TEST_F(DesignFilePathTest, SaveReplacesTheFileAndLeavesNothingElse) {
    auto design = BuildSampleDesign();
    std::string path = (dir_ / "sample.wzn").string();
    {
        // The inner block closes the stream, so the old contents are on disk before the save
        // replaces them.
        std::ofstream old(path, std::ios::binary);
        old << "an older design";
    }
    // Read and write for the owner and read for the group is not the usual mode of a new file, so
    // a save that writes a new file without carrying the mode over is caught below.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    std::string error;
    ASSERT_TRUE(SaveDesignFile(*design, path, &error)) << error;
    // The exact list also shows that no temporary file is left beside the design.
    EXPECT_EQ(Listing(), std::vector<std::string>{"sample.wzn"});
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    DesignLoadResult r = LoadDesignFile(path);
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_EQ(r.design->GetTitle(), "Sample design");
    EXPECT_TRUE(SameBytes(SaveDesignToBytes(*r.design), SaveDesignToBytes(*design)));
}

TEST_F(DesignFilePathTest, FailedSaveLeavesTheOldFile) {
    auto design = BuildSampleDesign();
    std::string error;
    // The parent folder does not exist, so the save cannot even begin writing there.
    EXPECT_FALSE(SaveDesignFile(*design, (dir_ / "missing" / "x.wzn").string(), &error));
    EXPECT_FALSE(error.empty());
    // A folder where the file should go cannot be replaced by a file.
    std::filesystem::create_directories(dir_ / "taken.wzn");
    EXPECT_FALSE(SaveDesignFile(*design, (dir_ / "taken.wzn").string(), &error));
    // The second failure comes from a target that is in the way, so the listing must show neither
    // a partly written file nor a temporary one next to the folder.
    EXPECT_EQ(Listing(), std::vector<std::string>{"taken.wzn"});
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "taken.wzn"));
}

TEST_F(DesignFilePathTest, MissingFile) {
    DesignLoadResult r = LoadDesignFile((dir_ / "none.wzn").string());
    EXPECT_EQ(r.design, nullptr);
    EXPECT_FALSE(r.error.empty());
}

}  // namespace

namespace {

// A damaged file whose parts, once laid out, stand beyond what a design
// file holds could never be saved again: it is refused at opening, with the
// reason, before the user works on it.
TEST_F(DesignFileTest, ADesignThatCouldNotBeSavedAgainIsRefusedAtOpening) {
    // The path starts at the source folder given by the build, so the test does not depend on the
    // directory it is run from.
    const std::string path = std::string(VEXO_SOURCE_DIR) + "/tests/core/data/damaged/rail-label-beyond.wzn";
    DesignLoadResult r = LoadDesignFile(path);
    EXPECT_EQ(r.design, nullptr);
    // A missing data file would also give no design, so the wording of the error is checked to
    // show that the file was read and refused for this reason.
    EXPECT_NE(r.error.find("beyond what a design file holds"), std::string::npos) << r.error;
}

}  // namespace
