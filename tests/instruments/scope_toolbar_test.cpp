/*
 * Runs the scope toolbar's settings through an archive in several file forms and checks the
 * queries that read them. Loading and saving share one Serialize call: the CArchive constructor
 * used sets the direction, and Ctx().fileVersion selects the form, so it has to be set before the
 * call. That version is state shared through the core context, which the fixture resets before and
 * after each test so that no version leaks into the next. Input bytes come from
 * ScopeSettingsBytes, from DesignBytes or from an earlier Save.
 */
#include "instruments/scope_toolbar.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/context.h"
#include "platform/archive.h"
#include "support/core/design_bytes.h"
#include "support/core/scope_fixtures.h"

namespace {

class ScopeToolbarTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCoreContext(); }
    void TearDown() override { ResetCoreContext(); }

    // Reads the settings in the form of a file-version word and checks
    // that every byte was taken.
    void Load(CScopeToolbar& t, uint16_t version, const std::vector<uint8_t>& bytes) {
        Ctx().fileVersion = version;
        CArchive ar(bytes.data(), bytes.size());
        t.Serialize(ar);
        EXPECT_EQ(ar.BytesLeft(), 0u) << std::hex << version;
    }

    // Writes the current form whatever version an earlier Load left in the context, so two results
    // can be compared byte by byte.
    std::vector<uint8_t> Save(CScopeToolbar& t) {
        Ctx().fileVersion = kThisFileVersion;
        std::vector<uint8_t> out;
        CArchive ar(out);
        t.Serialize(ar);
        return out;
    }
};

// Returns the mantissa as displayed and, on request, the prefix index. Index 3 is milli, 4 is no
// prefix and 6 is mega: a mantissa of -200 with index 3 has the value -0.2.
double Mantissa(const CNumber& n, int* prefix = nullptr) {
    double m = 0;
    int p = n.GetMantissa(m);
    if (prefix) *prefix = p;
    return m;
}

TEST_F(ScopeToolbarTest, Defaults) {
    CScopeToolbar t;
    EXPECT_TRUE(t.IsTraceEnabled(0));
    EXPECT_FALSE(t.IsTraceEnabled(1));
    EXPECT_EQ(t.GetTraceXQuantity(0), 0x10000);
    EXPECT_EQ(t.GetTraceYQuantity(1), 0x1);
    EXPECT_EQ(t.GetTraceXProbe(0), 7);
    EXPECT_TRUE(t.IsCurveShown(0, 3));
    // Curve 5 exists but is off by default. The query gives the same false for it as for a curve
    // that does not exist.
    EXPECT_FALSE(t.IsCurveShown(0, 5));
    EXPECT_FALSE(t.IsCurveShown(0, 4));  // no such curve
    EXPECT_EQ(t.Trace(0).style, "Lines");
    EXPECT_DOUBLE_EQ(t.Trace(0).xMaximum.GetValue(), 50);
    EXPECT_EQ(t.Trace(0).xMaximum.GetRangeKind(), 13);
    EXPECT_DOUBLE_EQ(t.Trace(1).yMaximum.GetValue(), 10);
    EXPECT_EQ(t.Trace(1).yMaximum.GetRangeKind(), 12);
    EXPECT_DOUBLE_EQ(t.Trace(0).yGridStep.GetValue(), 5);
    EXPECT_DOUBLE_EQ(t.GetSampleCount().GetValue(), 9999);
    EXPECT_EQ(t.GetSampleCount().GetRangeKind(), 15);
    EXPECT_EQ(t.GetReRecord(), 1);
    EXPECT_TRUE(t.IsPlausible());
    std::string name;
    EXPECT_EQ(t.GetDefaultName(name), "Graph");
    EXPECT_EQ(t.GetEditDecimals(40112), 0);
}

TEST_F(ScopeToolbarTest, CurrentFormFromBytes) {
    CScopeToolbar t;
    Load(t, kThisFileVersion, ScopeSettingsBytes(kThisFileVersion));
    const CScopeTrace& a = t.Trace(0);
    EXPECT_EQ(a.curves.at(0), 1);
    EXPECT_EQ(a.curves.at(1), 0);
    EXPECT_EQ(a.curves.at(5), 1);
    EXPECT_EQ(a.yQuantity, 0x2);
    int prefix = 0;
    // Mantissa and prefix are checked apart, because the value alone, 0.02, would not show that
    // the 20 and the milli were both kept.
    EXPECT_DOUBLE_EQ(Mantissa(a.xMaximum, &prefix), 20);
    EXPECT_EQ(prefix, 3);
    EXPECT_DOUBLE_EQ(a.yMinimum.GetValue(), -5);
    EXPECT_EQ(a.xMinor, 0);
    EXPECT_EQ(a.style, "Points");
    const CScopeTrace& b = t.Trace(1);
    EXPECT_EQ(b.enabled, 1);
    EXPECT_EQ(b.xQuantity, 0x1);
    EXPECT_EQ(b.xProbe, 3);
    EXPECT_EQ(b.style, "Lines & points");
    EXPECT_DOUBLE_EQ(b.yGridStep.GetValue(), 1000);
    EXPECT_DOUBLE_EQ(t.GetSampleCount().GetValue(), 500);
    EXPECT_EQ(t.GetReRecord(), 0);
    EXPECT_TRUE(t.IsPlausible());
    // Written back, the same bytes.
    EXPECT_EQ(Save(t), ScopeSettingsBytes(kThisFileVersion));
}

TEST_F(ScopeToolbarTest, SavedAndReadBack) {
    CScopeToolbar t;
    t.Trace(1).enabled = 1;
    t.Trace(1).xProbe = 0;
    t.Trace(1).curves[6] = 1;
    // The arguments are mantissa, prefix index, unit and range kind: 2.5 with index 6 reads back
    // as 2.5e6, while index 4 below leaves 1234 unscaled.
    t.Trace(0).yMaximum.Set(2.5, 6, "V", 12);
    t.GetSampleCount().Set(1234, 4, "", 15);
    t.SetReRecord(0);
    std::vector<uint8_t> bytes = Save(t);
    CScopeToolbar u;
    Load(u, kThisFileVersion, bytes);
    // Equal bytes alone would not reveal a field left out of both saving and loading, so the
    // changed fields are also queried one by one.
    EXPECT_EQ(Save(u), bytes);
    EXPECT_TRUE(u.IsTraceEnabled(1));
    EXPECT_EQ(u.GetTraceXProbe(1), 0);
    EXPECT_TRUE(u.IsCurveShown(1, 6));
    EXPECT_DOUBLE_EQ(u.Trace(0).yMaximum.GetValue(), 2.5e6);
    EXPECT_EQ(u.Trace(0).yMaximum.GetUnit(), "V");
    EXPECT_DOUBLE_EQ(u.GetSampleCount().GetValue(), 1234);
    EXPECT_EQ(u.GetReRecord(), 0);
}

TEST_F(ScopeToolbarTest, VersionGatesOfTheCurrentForm) {
    // Two version ranges gain the same fields one number apart: the probe arrives at 0x20C0 or
    // 0x10C1, and the style text replaces the style word at 0x20C1 or 0x10C2. The first row of
    // each range is the lowest version tested here in the current form.
    struct Case {
        uint16_t version;
        bool styleWord, xProbe, styleText;
    } cases[] = {
        {0x20BF, true, false, false}, {0x20C0, true, true, false}, {0x20C1, false, true, true},
        {0x10C0, true, false, false}, {0x10C1, true, true, false}, {0x10C2, false, true, true},
        {0x3001, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        CScopeToolbar t;
        // 5 is neither the default 1 nor the 0 in the bytes, so the result shows whether the field
        // was read.
        t.SetReRecord(5);  // left alone unless the form holds it
        Load(t, c.version, ScopeSettingsBytes(c.version));
        EXPECT_EQ(t.Trace(0).style, c.styleWord || c.styleText ? "Points" : "Lines");
        EXPECT_EQ(t.Trace(1).style, c.styleText ? "Lines & points" : "Lines");
        EXPECT_EQ(t.Trace(1).xProbe, c.xProbe ? 3 : 7);
        EXPECT_EQ(t.GetReRecord(), c.styleText ? 0 : 5);
        EXPECT_DOUBLE_EQ(t.GetSampleCount().GetValue(), 500);
    }
}

TEST_F(ScopeToolbarTest, OlderFormTranslatesListIndices) {
    // The quantity codes expected after translation. Version 4 gives other codes than the three
    // later versions, so the version has to be taken into account when an index is translated.
    struct Case {
        uint16_t version;
        int yQuantity0, yQuantity1;
    } cases[] = {
        {4, 0x20, 0x100},       // index 1 of the oldest list is "Angle"
        {400, 0x4000, 0x2},
        {0x20BE, 0x4000, 0x2},  // this edition before the current form
        {0x10BF, 0x4000, 0x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CScopeToolbar t;
        Load(t, c.version, ScopeSettingsBytes(c.version));
        EXPECT_EQ(t.Trace(0).xQuantity, 0x10000);
        EXPECT_EQ(t.Trace(0).yQuantity, c.yQuantity0);
        EXPECT_EQ(t.Trace(1).yQuantity, c.yQuantity1);
        EXPECT_TRUE(t.IsTraceEnabled(1));
        EXPECT_EQ(t.Trace(0).curves.at(0), 1);
        EXPECT_EQ(t.Trace(1).curves.at(6), 1);
        // The y minimum takes the prefix of the y maximum, keeping its mantissa.
        int prefix = 0;
        EXPECT_DOUBLE_EQ(Mantissa(t.Trace(0).yMinimum, &prefix), -200);
        EXPECT_EQ(prefix, 3);
        EXPECT_DOUBLE_EQ(t.Trace(0).yMinimum.GetValue(), -0.2);
        // A 2 ms time span shows 0 to 25 ms on every trace.
        for (int i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(Mantissa(t.Trace(i).xMaximum, &prefix), 25);
            EXPECT_EQ(prefix, 3);
            EXPECT_DOUBLE_EQ(t.Trace(i).xMinimum.GetValue(), 0);
        }
    }
}

TEST_F(ScopeToolbarTest, OlderFormKeepsTheXRangeForLargeTimeSpansAndResetsEmptyTraces) {
    DesignBytes b;
    // One row per trace, each ending in its y maximum and y minimum, then a row ending in the time
    // span. 1e-30 is above zero, so a test for exactly 0 would not catch this trace as empty.
    b.U16(1).U16(1).U16(1).U16(1).U16(0).U16(0).I32(0).Number(1e-30, ' ').Number(-1, ' ');
    b.U16(1).U16(1).U16(1).U16(1).U16(0).U16(0).I32(0).Number(5, ' ').Number(0, ' ');
    b.U16(1).U16(0).U16(0).U32(0).Number(2000, 'k');
    CScopeToolbar t;
    Load(t, 400, b.bytes);
    // Trace 0's y maximum is next to nothing: both traces are the defaults.
    EXPECT_FALSE(t.IsTraceEnabled(1));
    // 0x1 is the default. A translated list index 0 would give 0x10, as in the second half, so
    // this tells a reset trace from one that was read.
    EXPECT_EQ(t.Trace(0).yQuantity, 0x1);
    EXPECT_DOUBLE_EQ(t.Trace(0).xMaximum.GetValue(), 50);

    DesignBytes c;
    c.U16(1).U16(1).U16(1).U16(1).U16(0).U16(0).I32(0).Number(1, ' ').Number(-1, ' ');
    c.U16(1).U16(1).U16(1).U16(1).U16(0).U16(0).I32(0).Number(5, ' ').Number(0, ' ');
    c.U16(0).U16(0).U16(0).U32(0).Number(2000, 'k');
    CScopeToolbar u;
    Load(u, 400, c.bytes);
    EXPECT_DOUBLE_EQ(u.Trace(0).xMaximum.GetValue(), 50);  // a span in k leaves x alone
    EXPECT_FALSE(u.IsTraceEnabled(1));
    EXPECT_EQ(u.Trace(0).yQuantity, 0x10);  // list index 0
}

TEST_F(ScopeToolbarTest, OldestForm) {
    CScopeToolbar t;
    Load(t, 3, ScopeSettingsBytes(3));
    int prefix = 0;
    // The time span of 8 becomes 100, the same factor of 12.5 that turns 2 ms into 25 ms in the
    // older form.
    EXPECT_DOUBLE_EQ(Mantissa(t.Trace(0).xMaximum, &prefix), 100);
    EXPECT_EQ(prefix, 3);
    EXPECT_DOUBLE_EQ(t.Trace(0).xMinimum.GetValue(), 0);
    EXPECT_DOUBLE_EQ(t.Trace(0).yMaximum.GetValue(), 3);
    EXPECT_DOUBLE_EQ(t.Trace(0).yMinimum.GetValue(), -3);
    EXPECT_TRUE(t.IsCurveShown(0, 5));
    EXPECT_TRUE(t.IsCurveShown(0, 6));
    EXPECT_FALSE(t.IsTraceEnabled(1));

    // Prefix words far outside the eight prefixes mean none.
    DesignBytes b;
    // These two words are the extremes of a signed 32-bit number, so using either unchecked as an
    // index would reach far outside a table of eight.
    b.F64(8).F64(3).F64(-3).U32(0x80000000u).U32(0x7FFFFFFFu).U16(0).U16(0).U16(0);
    CScopeToolbar u;
    Load(u, 3, b.bytes);
    EXPECT_DOUBLE_EQ(u.Trace(0).xMaximum.GetValue(), 100);
    EXPECT_DOUBLE_EQ(u.Trace(0).yMaximum.GetValue(), 3);
}

TEST_F(ScopeToolbarTest, TruncatedSettingsRaiseTheArchiveException) {
    for (uint16_t v : {uint16_t{3}, uint16_t{4}, uint16_t{0x20C0}, kThisFileVersion}) {
        std::vector<uint8_t> bytes = ScopeSettingsBytes(v);
        // One byte, half, and all but the last byte: the last cut shows that even the final field
        // is checked for missing data.
        for (size_t cut : {size_t{1}, bytes.size() / 2, bytes.size() - 1}) {
            std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            CScopeToolbar t;
            // Load is not used here because the exception has to be caught around Serialize
            // itself.
            Ctx().fileVersion = v;
            CArchive ar(part.data(), part.size());
            EXPECT_THROW(t.Serialize(ar), CArchiveException) << v << " cut at " << cut;
        }
    }
}

// Each toolbar starts from the defaults, which are plausible, and has one field spoiled, so a
// refusal can only come from that field. The 2 is no on/off value for a curve, and 0x3 joins the
// two separate quantity codes 0x1 and 0x2.
TEST_F(ScopeToolbarTest, PlausibleSettings) {
    CScopeToolbar t;
    t.Trace(0).curves[2] = 2;
    EXPECT_FALSE(t.IsPlausible());
    CScopeToolbar u;
    u.Trace(1).yQuantity = 0x3;
    EXPECT_FALSE(u.IsPlausible());
    CScopeToolbar w;
    w.Trace(0).style = "Dots";
    EXPECT_FALSE(w.IsPlausible());
    CScopeToolbar x;
    x.Trace(0).xGridStep.SetRangeKind(40);
    EXPECT_FALSE(x.IsPlausible());
}

TEST_F(ScopeToolbarTest, TimeWindow) {
    CScopeToolbar t;
    // The default x maximum is 50 and the limit itself still belongs to the window, so 51 has
    // passed it and 50 has not.
    EXPECT_TRUE(t.IsTimeWindowPassed(0, 51));
    EXPECT_FALSE(t.IsTimeWindowPassed(0, 50));
    EXPECT_FALSE(t.IsTimeWindowPassed(1, 51));  // not shown
    // With an x quantity other than the default 0x10000, the same 51 no longer counts as passing
    // the window.
    t.Trace(0).xQuantity = 0x1;
    EXPECT_FALSE(t.IsTimeWindowPassed(0, 51));
}

}  // namespace
