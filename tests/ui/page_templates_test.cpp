// Each general property page's template holds every control its parts'
// exchange and page filling touch, and is well-formed XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/circuit.h"
#include "core/component.h"
#include "core/registry.h"
#include "support/core/fake_property_page.h"
#include "text/value_label.h"

namespace {

// A page that has the template's controls and records each id the part
// touches; asking whether a control exists touches nothing.
class RecordingPage : public FakePropertyPage {
public:
    explicit RecordingPage(const std::set<int>& present) : present_(present) {}
    std::set<int> touched;
    bool HasControl(int id) const override { return present_.count(id) > 0; }
    void SetControlText(int id, const std::string& value) override {
        touched.insert(id);
        FakePropertyPage::SetControlText(id, value);
    }
    void EnableControl(int id, bool enable) override {
        touched.insert(id);
        FakePropertyPage::EnableControl(id, enable);
    }
    bool ReplaceWithStaticBitmap(int id, int bitmap) override {
        touched.insert(id);
        return FakePropertyPage::ReplaceWithStaticBitmap(id, bitmap);
    }

private:
    std::set<int> present_;
};

std::string TemplatePath(int page) {
    return std::string(VEXO_SOURCE_DIR) + "/resources/ui/page_" + std::to_string(page) + ".xrc";
}

// The control ids a template names.
std::set<int> TemplateIds(int page) {
    std::ifstream in(TemplatePath(page));
    std::stringstream text;
    text << in.rdbuf();
    std::set<int> ids;
    const std::string s = text.str();
    const std::regex name("<object class=\"\\w+\" name=\"(\\d+)\"");
    for (auto it = std::sregex_iterator(s.begin(), s.end(), name); it != std::sregex_iterator(); ++it)
        ids.insert(std::stoi((*it)[1]));
    return ids;
}

// What the part touches in both directions of its exchange and while it
// fills its page.
std::set<int> Touched(CPart& part, const std::set<int>& present) {
    RecordingPage page(present);
    part.InitPropertyPage(&page);
    page.saving = false;
    part.DoPropertyExchange(page);
    page.saving = true;
    part.DoPropertyExchange(page);
    return page.touched;
}

TEST(PageTemplatesTest, EachGeneralPageHoldsEveryControlItsPartsTouch) {
    struct Case {
        int page;
        bool withValue;
    };
    for (const Case& c : {Case{506, true}, Case{507, false}, Case{508, false}, Case{509, true}}) {
        std::unique_ptr<CObject> made(GetPartRegistry().CreateById(32769, nullptr, nullptr));  // a resistor
        auto* part = dynamic_cast<CComponent*>(made.get());
        ASSERT_NE(part, nullptr);
        if (c.withValue && !part->GetValueChild()) part->AddChild(new CValue);
        part->propertyPageId = c.page;
        const std::set<int> ids = TemplateIds(c.page);
        ASSERT_TRUE(ids.count(152)) << c.page << " has its title";
        for (int id : Touched(*part, ids)) EXPECT_TRUE(ids.count(id)) << "page " << c.page << " lacks control " << id;
        if (c.withValue) {
            EXPECT_TRUE(ids.count(40011)) << c.page;
            EXPECT_TRUE(ids.count(45518)) << c.page;
        }
    }
    // The multi-selection page of a design.
    CCircuit design;
    const std::set<int> ids = TemplateIds(542);
    for (int id : Touched(design, ids)) EXPECT_TRUE(ids.count(id)) << "page 542 lacks control " << id;
    for (int id = 45137; id <= 45141; ++id) EXPECT_TRUE(ids.count(id)) << "align button " << id;
}

TEST(PageTemplatesTest, EveryTemplateIsWellFormed) {
    for (int page : {495, 506, 507, 508, 509, 513, 540, 541, 542, 544}) {
        const std::string command = "xmllint --noout " + TemplatePath(page);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
}

}  // namespace
