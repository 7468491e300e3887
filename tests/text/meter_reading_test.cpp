// The meter reading text: formats by magnitude, automatic ranging, the
// scale code handed back to the meter, and its drawing pass.
#include "text/meter_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/window.h"
#include "text_part_support.h"

namespace {

using namespace text_test;

TEST(MeterReading, FormatsByMagnitudeAndRange) {
    struct Case {
        double x;
        uint32_t flags;
        const char* text;
        int code;
    };
    // Each text is five characters wide, and the decimals shrink as the value grows: two below
    // 9.995, one from there, none from 99.95. Ranging multiplies first, so 0.05 becomes 50.0 with
    // the milli code. Zero lies below every limit and ends at micro, and NaN shows as an overflow.
    const Case cases[] = {
        {0.05, kMeterAutorangeFlag, " 50.0", kMeterScaleMilli},
        {0.004, 0, " 0.00", kMeterScaleNone},
        {-12345, 0, "-----", kMeterScaleNone},
        {12345, kMeterAutorangeFlag, "+++++", kMeterScaleNone},
        {9999.5, 0, "+++++", kMeterScaleNone},
        {9999.4, 0, " 9999", kMeterScaleNone},
        {5, 0, " 5.00", kMeterScaleNone},
        {-5, 0, "-5.00", kMeterScaleNone},
        {9.995, 0, " 10.0", kMeterScaleNone},  // the boundary itself takes one decimal
        {99.95, 0, "  100", kMeterScaleNone},
        {0.125, 0, " 0.13", kMeterScaleNone},  // an exact tie rounds away from zero
        {-0.005, 0, "-0.01", kMeterScaleNone},
        {0.9995, kMeterAutorangeFlag, " 1.00", kMeterScaleNone},  // not below 0.9995: no ranging
        {0.9994, kMeterAutorangeFlag, "  999", kMeterScaleMilli},
        {0.0009995, kMeterAutorangeFlag, " 1.00", kMeterScaleMilli},
        {0.0005, kMeterAutorangeFlag, "  500", kMeterScaleMicro},
        {-0.00002, kMeterAutorangeFlag, "-20.0", kMeterScaleMicro},
        {0.0, kMeterAutorangeFlag, " 0.00", kMeterScaleMicro},
        {0.0005, 0, " 0.00", kMeterScaleNone},
        {NAN, 0, "+++++", kMeterScaleNone},
    };
    for (const auto& c : cases) {
        int code = -1;
        EXPECT_EQ(FormatMeterReading(c.x, c.flags, &code), c.text) << c.x;
        EXPECT_EQ(code, c.code) << c.x;
    }
}

TEST_F(TextStateTest, ShowReadingSetsTheTextAndReportsAScaleChange) {
    CMeter meter(" 0.00", kPlaceLeft, CRect(100, 100, 124, 124));
    EXPECT_EQ(meter.GetString(), " 0.00");
    // The reading is kept as a plain string with no rich text behind it, hence the size of 0.
    EXPECT_EQ(meter.rtf.GetFormat(), kRtfFormatLockedString);
    EXPECT_EQ(meter.rtf.GetSize(), 0u);
    EXPECT_EQ(meter.bounds.Width(), 40);

    // The scale goes both ways: ShowReading compares the new code with the one passed in, stores
    // the new one and returns whether they differ. So 0.05 changes none to milli and returns true,
    // while 0.02 stays at milli and returns false.
    int scale = kMeterScaleNone;
    EXPECT_TRUE(meter.ShowReading(0.05, scale, kMeterAutorangeFlag));
    EXPECT_EQ(scale, kMeterScaleMilli);
    EXPECT_EQ(meter.GetString(), " 50.0");
    EXPECT_EQ(meter.rtf.GetSize(), 0u);  // still the string alone
    EXPECT_FALSE(meter.ShowReading(0.02, scale, kMeterAutorangeFlag));
    EXPECT_EQ(meter.GetString(), " 20.0");
    // Without the ranging flag the same 0.02 falls back to no scale, which counts as a change too.
    EXPECT_TRUE(meter.ShowReading(0.02, scale, 0));
    EXPECT_EQ(scale, kMeterScaleNone);
    EXPECT_EQ(meter.GetString(), " 0.02");
    EXPECT_TRUE(meter.ShowReading(1e-5, scale, kMeterAutorangeFlag));
    EXPECT_EQ(scale, kMeterScaleMicro);
    EXPECT_EQ(meter.GetString(), " 10.0");
}

TEST_F(TextStateTest, AReadingIsDrawnInTheMeterPassOnly) {
    CMeter meter(" 0.00", kPlaceRight, CRect(10, 10, 34, 34));
    int scale = 0;
    CImageWindow window(120, 60);
    // Counts the pixels that are not white, so 0 means nothing was drawn.
    auto ink = [&window] {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 120; ++x) n += window.Image().GetPixel(x, y) != kWhite;
        return n;
    };
    {
        // ShowReading is given no window; it draws through the display that is in scope, which
        // ends with the block before the pixels are counted.
        CDisplay scope(&window);
        meter.ShowReading(1.5, scale, kDrawValueLabels);  // redrawn with flags lacking the meter pass
    }
    EXPECT_EQ(ink(), 0);
    // The text is updated even when the flags keep it from being drawn.
    EXPECT_EQ(meter.GetString(), " 1.50");
    {
        CDisplay scope(&window);
        meter.ShowReading(2.5, scale, kDrawMeterReadings);
    }
    EXPECT_GT(ink(), 0);
}

TEST_F(TextStateTest, MeterReadingRoundTripsAsAnObjectRecord) {
    CMeter meter(" 0.00", kPlaceLeft, CRect(100, 100, 124, 124));
    Ctx().fileVersion = kThisFileVersion;
    Bytes first;
    {
        CArchive ar(first);
        ar.WriteObject(&meter);
    }
    DesignBytes head;
    head.NewClass("CMeter", 2);
    // The size is checked first so that std::equal cannot read past the end of the stored bytes.
    ASSERT_GE(first.size(), head.size());
    // Only the class header is compared byte by byte; the fields are checked on the object read
    // back.
    EXPECT_TRUE(std::equal(head.bytes.begin(), head.bytes.end(), first.begin()));
    CArchive in(first.data(), first.size());
    std::unique_ptr<CObject> copy(in.ReadOwnedObject());
    // The reader picks the class from the record, so the cast proves that a CMeter was created,
    // while copy keeps ownership.
    auto* m = dynamic_cast<CMeter*>(copy.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetString(), " 0.00");
    EXPECT_EQ(m->bounds, meter.bounds);
    EXPECT_EQ(m->rtf.GetFormat(), kRtfFormatLockedString);
}

}  // namespace
