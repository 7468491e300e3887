// Every part's property page exists and holds what the part uses: each row
// of the part registry whose class is in the program is created and
// attached to a design (starter rows in their pictorial form, the flowchart
// output block also in its legacy form), and the page template it picks is
// read from resources/ui. The part then fills, exchanges (both ways) and
// answers commands on a fake page holding exactly the template's controls;
// every control it touches must be there, and of a kind that suits the call.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/part.h"
#include "core/registry.h"
#include "programming/flowchart/flow_output.h"
#include "support/core/fake_property_page.h"
#include "ui/page_templates.h"

namespace {

const std::string kTemplateFolder = std::string(VEXO_SOURCE_DIR) + "/resources/ui";

// The pages of the electronic and mechanical parts built here; each must be
// picked by some class, so that the check cannot pass by creating nothing.
const std::set<int> kOwnPages = {550, 551, 584, 577, 647, 648, 649, 650, 515, 516, 583};
// The chip's page and the pages of the blocks that reach its pins (the
// output block in both forms).
const std::set<int> kChipAndPinPages = {645, 679, 643, 644, 675, 682};

using Call = FakePropertyPage::Call;
using CallKind = FakePropertyPage::CallKind;

const char* KindName(CallKind k) {
    switch (k) {
        case CallKind::kHas: return "HasControl";
        case CallKind::kValue: return "exchange";
        case CallKind::kCheck: return "check";
        case CallKind::kList: return "list";
        case CallKind::kText: return "text";
        case CallKind::kState: return "enable/show";
        case CallKind::kMark: return "mark";
        case CallKind::kReplace: return "replace";
    }
    return "?";
}

// Why a call does not suit the template, or empty.
std::string Misfit(const Call& call, const PageTemplate& page) {
    if (call.kind == CallKind::kHas) return {};
    const TemplateControl* c = page.Find(call.id);
    if (!c) return "absent";
    switch (call.kind) {
        case CallKind::kList:
            if (c->kind != TemplateControlKind::kList) return "not a combo or list box (" + c->xrcClass + ")";
            break;
        case CallKind::kCheck:
            if (c->kind != TemplateControlKind::kCheck && c->kind != TemplateControlKind::kRadio)
                return "not a check box or radio button (" + c->xrcClass + ")";
            break;
        case CallKind::kValue:
            if (c->kind == TemplateControlKind::kGroup) return "a group box";
            break;
        default: break;
    }
    return {};
}

// What the template of a part's page must hold whatever the part: the
// title, the lock group around its three check boxes where the part locks,
// edit placeholders only in the number band, the page font.
void CheckPageTemplate(const PageTemplate& page) {
    SCOPED_TRACE("template " + std::to_string(page.id) + " in " + page.file);
    EXPECT_EQ(page.xrcClass, "wxPanel");
    EXPECT_GT(page.width, 0);
    EXPECT_GT(page.height, 0);
    EXPECT_TRUE(page.hasFont);
    EXPECT_EQ(page.fontFace, "Liberation Sans");
    EXPECT_EQ(page.fontSize, 8);
    const TemplateControl* title = page.Find(152);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->kind, TemplateControlKind::kStatic);
    EXPECT_EQ(title->label, "Dynamic Title");
    // Pages of parts that lock (all but the texts, group boxes and
    // pictures) hold the lock group around its three check boxes.
    const bool locking = page.Find(46001) || page.Find(45010) || page.Find(45008) || page.Find(45009);
    if (locking) {
        const TemplateControl* locks = page.Find(46001);
        ASSERT_TRUE(locks);
        EXPECT_EQ(locks->kind, TemplateControlKind::kGroup);
        EXPECT_EQ(locks->label, "Locked constraints");
        const std::pair<int, const char*> boxes[] = {
            {45010, "Enable moving and rotation"}, {45008, "Enable value changes"}, {45009, "Enable control panel"}};
        for (const auto& [id, text] : boxes) {
            const TemplateControl* box = page.Find(id);
            ASSERT_TRUE(box) << id;
            EXPECT_EQ(box->kind, TemplateControlKind::kCheck) << id;
            EXPECT_EQ(box->label, text) << id;
            // A group holds the controls that lie within its rectangle.
            EXPECT_TRUE(box->rect.top > locks->rect.top && box->rect.bottom <= locks->rect.bottom) << id;
        }
    }
    std::set<int> seen;
    for (const TemplateControl& c : page.controls) {
        if (c.id == 0) continue;
        EXPECT_TRUE(seen.insert(c.id).second) << "control " << c.id << " twice";
        EXPECT_FALSE(c.rect.IsRectEmpty()) << "control " << c.id << " has no dialog-unit rectangle";
        if (c.id >= 40001 && c.id <= 44998) {
            EXPECT_EQ(c.kind, TemplateControlKind::kEdit) << "control " << c.id << " in the number band";
        }
        if (c.kind == TemplateControlKind::kGroup) {
            EXPECT_TRUE(c.id >= 46000 && c.id <= 46999) << "group " << c.id << " outside the group band";
        }
    }
    // A clear layout: every control within the page, none over another
    // (groups lie around their controls).
    const CRect whole(0, 0, page.width, page.height);
    for (size_t i = 0; i < page.controls.size(); ++i) {
        const TemplateControl& a = page.controls[i];
        if (a.rect.IsRectEmpty()) continue;
        CRect inside;
        inside.IntersectRect(a.rect, whole);
        EXPECT_EQ(inside, a.rect) << "control " << a.id << " (" << a.label << ") sticks out of the page";
        if (a.kind == TemplateControlKind::kGroup) continue;
        for (size_t j = i + 1; j < page.controls.size(); ++j) {
            const TemplateControl& b = page.controls[j];
            if (b.kind == TemplateControlKind::kGroup || b.rect.IsRectEmpty()) continue;
            CRect both;
            EXPECT_FALSE(both.IntersectRect(a.rect, b.rect))
                << "controls " << a.id << " (" << a.label << ") and " << b.id << " (" << b.label << ") overlap";
        }
    }
}

// One part on a page holding exactly the template's controls.
std::string RunOnPage(CPart& part, const PageTemplate& page) {
    FakePropertyPage fake;
    std::vector<int> ids;
    for (const TemplateControl& c : page.controls)
        if (c.id != 0) {
            fake.AddControl(c.id);
            ids.push_back(c.id);
        }
    part.InitPropertyPage(&fake);
    fake.saving = false;
    part.DoPropertyExchange(fake);
    fake.saving = true;
    part.DoPropertyExchange(fake);
    fake.saving = false;
    for (int id : ids)
        if (id >= 40000 && id <= 50000) part.OnPropertyCommand(&fake, id);
    std::ostringstream out;
    std::set<std::pair<int, int>> told;
    for (const Call& call : fake.calls) {
        const std::string why = Misfit(call, page);
        if (why.empty() || !told.insert({call.id, static_cast<int>(call.kind)}).second) continue;
        out << "  " << KindName(call.kind) << " call on " << call.id << ": " << why << "\n";
    }
    return out.str();
}

struct Picked {
    std::string className;
    bool pictorial = false;
    bool legacy = false;
    int page = 0;
};

class PageCheck : public ::testing::Test {
protected:
    void SetUp() override {
        design = std::make_unique<CCircuit>();
        design->InitDefaults();
        std::string error;
        ASSERT_TRUE(ReadTemplateFolder(kTemplateFolder, templates, &error)) << error;
    }

    // Attaches a new part to the design (which owns it from then on).
    CPart* Attach(CObject* made, bool pictorial) {
        auto* part = dynamic_cast<CPart*>(made);
        if (!part) {
            delete made;
            return nullptr;
        }
        if (pictorial) part->SetPictorial();
        part->AttachToCircuit(design.get());
        design->AddChild(part);
        return part;
    }

    std::unique_ptr<CCircuit> design;
    std::map<int, PageTemplate> templates;
};

TEST_F(PageCheck, EveryRegisteredPartHasItsPageTemplateHoldingEveryControlItUses) {
    const CPartRegistry& registry = GetPartRegistry();
    std::vector<Picked> picked;
    std::set<std::string> done;
    std::string missing, misfits;
    auto check = [&](CPart* part, bool pictorial, bool legacy) {
        const std::string name = part->GetRuntimeClass()->m_lpszClassName;
        const int pageId = part->propertyPageId;
        if (pageId == 0) return;
        picked.push_back({name, pictorial, legacy, pageId});
        auto t = templates.find(pageId);
        if (t == templates.end()) {
            missing += "  " + name + (pictorial ? " (pictorial)" : "") + " picks page " + std::to_string(pageId) + "\n";
            return;
        }
        // Each class, form and page once.
        if (!done.insert(name + "/" + std::to_string(pictorial) + "/" + std::to_string(legacy) + "/" +
                         std::to_string(pageId))
                 .second)
            return;
        CheckPageTemplate(t->second);
        const std::string report = RunOnPage(*part, t->second);
        if (!report.empty()) misfits += name + " on page " + std::to_string(pageId) + ":\n" + report;
    };

    for (int i = 0; i < registry.Count(); ++i) {
        const CPartRegistryEntry& row = registry.Row(i);
        const CRuntimeClass* cls = row.Replacement() ? row.Replacement() : row.PartClass();
        if (!cls) continue;  // a class that is not part of the program
        SCOPED_TRACE(std::string("row ") + std::to_string(row.commandId) + " " + row.partClass);
        int extra = 0;
        CPart* part = Attach(registry.CreateByIndex(i, nullptr, &extra), CPartRegistry::IsStarterCommand(row.commandId));
        ASSERT_TRUE(part) << "the row's class exists, yet the row creates no part";
        check(part, CPartRegistry::IsStarterCommand(row.commandId), false);
        if (auto* output = dynamic_cast<CFlowOutput*>(part)) {
            CPart* legacy = Attach(RUNTIME_CLASS(CFlowOutput)->CreateObject(), false);
            ASSERT_TRUE(legacy);
            auto* legacyOutput = static_cast<CFlowOutput*>(legacy);
            legacyOutput->UseLegacyForm();
            ASSERT_TRUE(legacyOutput->IsLegacyForm());
            check(legacy, false, true);
            (void)output;
        }
    }

    EXPECT_TRUE(missing.empty()) << "pages without a template:\n" << missing;
    EXPECT_TRUE(misfits.empty()) << "controls a part uses that its template lacks or holds as another kind:\n"
                                 << misfits;
    std::set<int> pickedIds;
    std::set<std::string> classes;
    for (const Picked& p : picked) {
        pickedIds.insert(p.page);
        classes.insert(p.className);
    }
    std::printf("%zu part classes pick %zu page ids\n", classes.size(), pickedIds.size());
    for (int id : kOwnPages) EXPECT_TRUE(pickedIds.count(id)) << "no class picks page " << id;
    for (int id : kChipAndPinPages) EXPECT_TRUE(pickedIds.count(id)) << "no class picks page " << id;
    EXPECT_TRUE(pickedIds.count(643)) << "the legacy output block's page was not reached";
}

// The templates are well-formed for an independent reader too.
TEST(PageTemplates, EveryTemplateFilePassesXmllint) {
    const std::string command = "xmllint --noout " + kTemplateFolder + "/*.xrc";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The reader on a small template of every kind of entry it knows, and on
// files it must refuse.
TEST(PageTemplates, TheReaderTakesIdsKindsMarkersAndDialogUnits) {
    const std::string dir = ::testing::TempDir() + "page_templates_reader";
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    auto write = [&](const std::string& name, const std::string& text) {
        FILE* f = std::fopen((dir + "/" + name).c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write("a.xrc", R"(<?xml version="1.0"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="700">
    <size>146,80d</size>
    <font><size>8</size><face>Liberation Sans</face></font>
    <object class="wxStaticText" name="152"><pos>4,4d</pos><size>138,12d</size><label>Dynamic Title</label></object>
    <object class="wxTextCtrl" name="40011"><pos>74,20d</pos><size>54,12d</size><enabled>0</enabled></object>
    <object class="wxTextCtrl" name="40012"><pos>74,36d</pos><size>54,12d</size><enabled>1</enabled></object>
    <object class="wxStaticText"><pos>10,22d</pos><size>40,8d</size><label>Value:</label></object>
    <object class="wxComboBox" name="45179"><pos>74,52d</pos><size>64,12d</size></object>
    <object class="wxBoxSizer"><object class="sizeritem"><object class="wxRadioButton" name="45204"/></object></object>
  </object>
  <object class="wxDialog" name="SomeDialog"/>
</resource>)");
    write("b.xrc", R"(<resource><object class="wxPanel" name="701"/></resource>)");
    write("notes.txt", "not a template");

    std::map<int, PageTemplate> pages;
    std::string error;
    ASSERT_TRUE(ReadTemplateFolder(dir, pages, &error)) << error;
    ASSERT_EQ(pages.size(), 2u);  // the dialog named by a word is left out
    const PageTemplate& p = pages.at(700);
    EXPECT_EQ(p.width, 146);
    EXPECT_EQ(p.height, 80);
    EXPECT_EQ(p.fontFace, "Liberation Sans");
    EXPECT_EQ(p.fontSize, 8);
    ASSERT_TRUE(p.Find(40011));
    EXPECT_TRUE(p.Find(40011)->marker);
    EXPECT_FALSE(p.Find(40012)->marker);
    EXPECT_EQ(p.Find(40011)->rect, CRect(74, 20, 128, 32));
    EXPECT_EQ(p.Find(40011)->kind, TemplateControlKind::kEdit);
    EXPECT_EQ(p.Find(45179)->kind, TemplateControlKind::kList);
    EXPECT_EQ(p.Find(152)->label, "Dynamic Title");
    // Controls inside sizers are found too; labels without an id are kept
    // with id 0 and never found by id.
    ASSERT_TRUE(p.Find(45204));
    EXPECT_EQ(p.Find(45204)->kind, TemplateControlKind::kRadio);
    EXPECT_TRUE(p.Find(45204)->rect.IsRectEmpty());
    EXPECT_FALSE(p.Find(0));
    EXPECT_EQ(p.controls.size(), 6u);

    // The same id in two files, and a file that is not XML, are refused.
    write("c.xrc", R"(<resource><object class="wxPanel" name="700"/></resource>)");
    pages.clear();
    EXPECT_FALSE(ReadTemplateFolder(dir, pages, &error));
    EXPECT_NE(error.find("700"), std::string::npos) << error;
    std::remove((dir + "/c.xrc").c_str());
    write("d.xrc", "<resource><object class=\"wxPanel\" name=\"702\">");
    pages.clear();
    EXPECT_FALSE(ReadTemplateFolder(dir, pages, &error));
    EXPECT_NE(error.find("d.xrc"), std::string::npos) << error;
}

}  // namespace
