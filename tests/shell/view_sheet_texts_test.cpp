// The text box of the shipped sheet answers the mouse as a text box the
// user adds does: a click selects it, a second click opens it for typing,
// a band drawn around it selects it.
#include <gtest/gtest.h>

#include <string>

#include "support/shell/plain_editor_window.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_label.h"
#include "text/text_part.h"
#include "view_editing_fixture.h"

namespace {

constexpr int kCmdTextBox = 33522;

struct SheetTextCase {
    const char* what;
    bool fromExample;  // the example's text box, else one from the Parts page
};

class PlainEditors : public RichTextEditorFactory {
public:
    std::unique_ptr<RichTextEditorWindow> Create(const EditorPlacement&) override {
        return std::make_unique<PlainEditorWindow>();
    }
};

// The view the editor opens over: one to one, not scrolled.
bool FindView(CCircuit*, TextViewInfo* view) {
    *view = TextViewInfo{};
    return true;
}

class ViewSheetTexts : public shelltest::ViewEditingFixture, public ::testing::WithParamInterface<SheetTextCase> {
protected:
    void SetUp() override {
        ViewEditingFixture::SetUp();
        GetTextEditorHost().SetFactory(&editors);
        GetTextPartHooks().findView = &FindView;
    }
    void TearDown() override {
        GetTextEditorHost().Reset();
        GetTextPartHooks().findView = nullptr;
        ViewEditingFixture::TearDown();
    }
    // The sheet's text other than the value labels.
    CText* TheTextBox() {
        if (GetParam().fromExample) {
            if (!doc.OnOpenDocument(VEXO_SOURCE_DIR "/examples/text-and-values.wzn")) return nullptr;
            view->OnUpdate(1);
            CText* found = nullptr;
            CPartIterator it(Design());
            while (CPart* p = it.Next())
                if (auto* text = dynamic_cast<CText*>(p); text && !(text->GetTextFlags() & kTextValueLabel)) found = text;
            return found;
        }
        auto* label = AddByCommand<CTextLabel>(kCmdTextBox, CPoint(96, 96));
        view->DeselectAll(true, true);
        GetTextEditorHost().Forget(*label);
        return label;
    }
    CPart* Selected() {
        bool several = false;
        return view->GetSelectedPart(several);
    }
    PlainEditors editors;
};

TEST_P(ViewSheetTexts, AClickSelectsASecondOpensABandSelects) {
    CText* box = TheTextBox();
    ASSERT_NE(box, nullptr) << "a text box on the sheet";
    const CPoint inside = box->bounds.CenterPoint();
    const CRect around(box->bounds.left - 16, box->bounds.top - 16, box->bounds.right + 16, box->bounds.bottom + 16);

    // One click: the box is selected, shown so, and the only selection.
    Click(inside);
    EXPECT_EQ(Selected(), box);
    EXPECT_TRUE(box->IsSelected());

    // A double click reaches the view as a second press: it opens the box.
    Click(inside);
    EXPECT_EQ(GetTextEditorHost().Current(), box);

    // Elsewhere: the editor closes and nothing is selected.
    Click(CPoint(around.right + 200, around.bottom + 200));
    EXPECT_EQ(Selected(), nullptr);
    EXPECT_FALSE(box->IsSelected());
    EXPECT_NE(GetTextEditorHost().Current(), box);

    // A band drawn around it from outside selects it.
    Press(around.TopLeft());
    Move(CPoint(around.left + 40, around.top + 10));
    Move(around.BottomRight());
    Release(around.BottomRight());
    EXPECT_TRUE(box->IsSelected());
    EXPECT_EQ(Selected(), box);
}

constexpr SheetTextCase kCases[] = {{"example", true}, {"new", false}};
INSTANTIATE_TEST_SUITE_P(TextBoxes, ViewSheetTexts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SheetTextCase>& i) { return std::string(i.param.what); });

}  // namespace
