// The pieces of the XML document form: escaping and cleaning of texts,
// number formats, property headers, link paths, component values and the
// design's option blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include "core/context.h"
#include "export/circuit_options_xml.h"
#include "export/xml_exporter.h"
#include "export/xml_text.h"
#include "platform/services.h"
#include "support/core/net_fixtures.h"
#include "text/value_label.h"

namespace {

// Each input goes through both escapers. Text escapes '>' and keeps quotes; an attribute does the
// reverse and also writes tab and newline as references, since an XML parser turns the raw
// characters into spaces there. A carriage return is a reference in both, because a parser would
// read a raw one as a newline.
TEST(XmlText, EscapingAndCleaning) {
    struct Case {
        const char* input;
        const char* text;
        const char* attribute;
    };
    // Some literals are split because a hex escape takes every hex digit after it: "\x1fb" would
    // be one escape, not a control and a 'b'. Malformed input gives one U+FFFD for each byte, so
    // the two bytes of a cut sequence give two.
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"a & b < c > d", "a &amp; b &lt; c &gt; d", "a &amp; b &lt; c > d"},
        {"say \"hi\" 'x'", "say \"hi\" 'x'", "say &quot;hi&quot; 'x'"},
        {"tab\tline\nret\r", "tab\tline\nret&#13;", "tab&#9;line&#10;ret&#13;"},
        // Controls that XML 1.0 forbids go; DEL and C1 controls may stay.
        {"a\x01\x08\x1f" "b\x7f", "ab\x7f", "ab\x7f"},
        // Well-formed UTF-8 stays; malformed bytes become U+FFFD.
        {"\xC2\xB5" "A \xE2\x82\xAC \xF0\x9F\x99\x82", "\xC2\xB5" "A \xE2\x82\xAC \xF0\x9F\x99\x82",
         "\xC2\xB5" "A \xE2\x82\xAC \xF0\x9F\x99\x82"},
        {"\xFF" "x", "\xEF\xBF\xBD" "x", "\xEF\xBF\xBD" "x"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xEF\xBF\xBE|\xEF\xBF\xBF", "|", "|"},                                     // U+FFFE, U+FFFF
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},  // truncated at the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlEscapeText(c.input), c.text) << c.input;
        EXPECT_EQ(XmlEscapeAttribute(c.input), c.attribute) << c.input;
    }
    // The explicit length brings the NUL into the string; built from the bare literal it would end
    // after "a" and the test would miss the 'b'.
    EXPECT_EQ(XmlEscapeText(std::string("a\0b", 3)), "ab");
}

TEST(XmlText, NumbersInTheStreamsGeneralFormat) {
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    // The precision counts significant digits. 1234567 has exponent 6, which is not below the
    // precision of 6, so it turns to 1.23457e+06, while 20000 with exponent 4 stays plain. Minus
    // zero, NaN and infinity come out as "0", where a stream would print a sign or a word.
    const Case cases[] = {
        {20000, 6, "20000"},          {0.0454545454, 6, "0.0454545"}, {170.0 / 1340.0, 6, "0.126866"},
        {0.5, 6, "0.5"},              {1e-7, 6, "1e-07"},             {1234567, 6, "1.23457e+06"},
        {-0.0, 6, "0"},               {5, 6, "5"},                    {2.0 / 3.0, 3, "0.667"},
        {std::nan(""), 6, "0"},       {std::numeric_limits<double>::infinity(), 6, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatXmlNumber(c.value, c.precision), c.text) << c.value;
}

// The attributes come out in the order class, key, type, flags, whatever order the members were
// set in; the last case sets the flag before the type.
TEST(XmlPropertyTag, Headers) {
    CXmlPropertyTag pos("pos");
    EXPECT_EQ(pos.FormatOpenTag(), "<p key=\"pos\">");
    EXPECT_EQ(pos.FormatCloseTag(), "</p>");
    CXmlPropertyTag mirror("mirror-y");
    mirror.SetType("bool");
    EXPECT_EQ(mirror.FormatOpenTag(), "<p key=\"mirror-y\" type=\"bool\">");
    // An empty type drops the attribute again instead of writing type="".
    mirror.SetType("");
    EXPECT_EQ(mirror.FormatOpenTag(), "<p key=\"mirror-y\">");
    CXmlPropertyTag hidden("hidden");
    hidden.uiLocked = true;
    EXPECT_EQ(hidden.FormatOpenTag(), "<p key=\"hidden\" flags=\"ui-locked\">");
    CXmlPropertyTag all("k");
    all.classFlag = true;
    all.uiLocked = true;
    all.SetType("int");
    EXPECT_EQ(all.FormatOpenTag(), "<p class=\"electronics/*\" key=\"k\" type=\"int\" flags=\"ui-locked\">");
}

class XmlWriterTest : public ::testing::Test {
protected:
    // The reset runs on both sides of a test, so state left by an earlier test cannot reach this
    // one, nor this one's state a later test.
    void SetUp() override { ResetCoreContext(); }
    void TearDown() override { ResetCoreContext(); }
    // Must stay declared before xml, which is constructed with it: members are built in order of
    // declaration and destroyed in reverse.
    std::ostringstream out;
    CXmlExporter xml{out, "design", nullptr};
};

TEST_F(XmlWriterTest, LinkPathsListOnlyTheBends) {
    struct Case {
        std::vector<CPoint> points;
        const char* pos;
        const char* path;
    };
    // The first point becomes the position and the path is relative to it. In the first case
    // (200,100) lies on a straight run and drops out, so (300,100) and (300,50) remain as (200,0)
    // and (200,-50). One point or none still gives the path "(0,0)".
    const Case cases[] = {
        {{{100, 100}, {200, 100}, {300, 100}, {300, 50}}, "(100,100)", "(0,0),(200,0),(200,-50)"},
        {{{40, 60}}, "(40,60)", "(0,0)"},
        {{}, "(0,0)", "(0,0)"},
        {{{0, 0}, {0, 50}, {30, 50}, {30, 80}, {30, 90}}, "(0,0)", "(0,0),(0,50),(30,50),(30,90)"},
    };
    for (const Case& c : cases) {
        // Only the text is cleared. The exporter lives on, so its link counter runs through all
        // four cases and the last one has the id LINK4.
        out.str("");
        xml.WriteLink(2, 1, c.points);
        const std::string text = out.str();
        // The link writer puts a space before the '>', unlike the headers from CXmlPropertyTag, so
        // the two forms need separate expectations.
        EXPECT_NE(text.find(std::string("<p key=\"pos\" >") + c.pos + "</p>"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("<p key=\"path\" >") + c.path + "</p>"), std::string::npos) << text;
    }
    // Link ids count up.
    EXPECT_NE(out.str().find("id=\"LINK4\" >"), std::string::npos) << out.str();
}

TEST_F(XmlWriterTest, ComponentValuesByMode) {
    // The factor 0.5 is not the one a 'k' would suggest, so the expected numbers show that the
    // stored factor is used and not the letter.
    CValue label(4700.0, 0.5, 'k', "Hz", 0, CRect(), 0);
    struct Case {
        CValue* label;
        int mode;
        const char* text;
    };
    // Mode 0 writes the value, mode 1 the value times the factor (4700 * 0.5 = 2350) and mode 2
    // the factor alone. An unknown mode writes 0, but a null label writes no element at all.
    const Case cases[] = {
        {&label, 0, "<p key=\"value\">4700</p>\n"},
        {&label, 1, "<p key=\"value\">2350</p>\n"},
        {&label, 2, "<p key=\"value\">0.5</p>\n"},
        {&label, 7, "<p key=\"value\">0</p>\n"},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        out.str("");
        xml.WriteComponentValue(CXmlPropertyTag("value"), c.label, c.mode);
        EXPECT_EQ(out.str(), c.text) << c.mode;
    }
    // The display factor also for a value of 0 (no division by it).
    CValue zero(0.0, 1e-3, 'm', "V", 0, CRect(), 0);
    out.str("");
    xml.WriteComponentValue(CXmlPropertyTag("value"), &zero, 2);
    EXPECT_EQ(out.str(), "<p key=\"value\">0.001</p>\n");
}

TEST_F(XmlWriterTest, ValueElements) {
    xml.WriteValueElement("Digital input", "string");
    xml.WriteValueElement("a<b", "");
    EXPECT_EQ(out.str(), "<v type=\"string\">Digital input</v>\n<v>a&lt;b</v>\n");
}

class CircuitOptionsXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCoreContext();
        design = NewTestDesign();
    }
    // The design is destroyed before the context is reset, the reverse of the order in SetUp.
    void TearDown() override {
        design.reset();
        ResetCoreContext();
    }
    // Each call uses a new stream and exporter, so a test can change the design and run again. The
    // run options come before the other options, and the full comparison below depends on that
    // order.
    std::string Run() {
        std::ostringstream out;
        CXmlExporter xml(out, "design", design.get());
        ExportRunOptionsXml(*design, xml);
        ExportOptionsXml(*design, xml);
        return out.str();
    }
    // Declared before scope, which takes its address, so that it is still alive when the scope
    // ends.
    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::unique_ptr<CCircuit> design;
};

TEST_F(CircuitOptionsXmlTest, KeysValuesAndOrder) {
    // 20 with exponent 1 is written as 20000, so exponent 1 stands for a factor of 1000.
    design->minimumSampleRate = 20;
    design->minimumSampleRateExponent = 1;
    design->SetPaused(1);
    // Masks change just these three flags; the rest keep the values of the test design.
    design->SetStoredFlags((design->GetStoredFlags() & ~kMetersDc) | kIndestructible | kBatteryResistance);
    design->meterSamples = 50;
    design->SetLogicFamily(2, 9.0, false);
    design->SetExtent(CRect(0, 0, 800, 600));  // the document's sheet stays 1600 by 1400
    // The whole output is compared, so an added, missing or moved element fails the test.
    EXPECT_EQ(Run(),
              "<p key=\"min-sample-rate\" type=\"double\">20000</p>\n"
              "<p key=\"paused\" type=\"bool\">true</p>\n"
              "<p key=\"width\" type=\"int\">1600</p>\n"
              "<p key=\"height\" type=\"int\">1400</p>\n"
              "<p class=\"electronics/*\" key=\"option-meter-dc\">false</p>\n"
              "<p class=\"electronics/*\" key=\"meter-nsamples\">50</p>\n"
              "<p class=\"electronics/*\" key=\"option-indestructible\">true</p>\n"
              "<p class=\"electronics/*\" key=\"option-internalres\">true</p>\n"
              "<p class=\"electronics/*\" key=\"logic-family\">4000</p>\n"
              "<p class=\"electronics/*\" key=\"logic-supply-voltage\">9</p>\n");
}

TEST_F(CircuitOptionsXmlTest, LogicFamilyNames) {
    struct Case {
        int family;
        const char* line;  // null: no element
    };
    // Families 0 and 1 share one name. The search text runs up to the '<' of the closing tag, so a
    // longer name that merely starts the same does not match.
    const Case cases[] = {{0, "key=\"logic-family\">74HC<"}, {1, "key=\"logic-family\">74HC<"},
                          {2, "key=\"logic-family\">4000<"}, {3, nullptr}};
    for (const Case& c : cases) {
        design->SetLogicFamily(c.family, 5.0, false);
        const std::string text = Run();
        if (c.line) EXPECT_NE(text.find(c.line), std::string::npos) << c.family;
        else EXPECT_EQ(text.find("logic-family"), std::string::npos) << c.family;
    }
}

}  // namespace
