// Helpers of the text part tests: the stored fields that precede a text's
// own (a nested part at a given file-version word), a scripted editor
// window, and a fixture that puts the process-wide text state back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "graphics/drawing_context.h"
#include "platform/archive.h"
#include "support/core/design_bytes.h"
#include "text/rtf/rtf_reader.h"
#include "text/rtf/rtf_writer.h"
#include "text/rtf/text_editor_host.h"
#include "text/text_part.h"

namespace text_test {

using Bytes = std::vector<uint8_t>;

// The fields of a nested part and of its design link, as a part without
// children and without a design stores them under the word.
inline DesignBytes PartPrefix(uint16_t version, const CRect& r, uint16_t options = 0) {
    DesignBytes b;
    b.Null();  // no children: the child list is its end tag alone
    b.Rect16(r);
    if (version > 2) b.U16(0);  // selected
    if (version > 3) b.U16(0);  // orientation
    if (version >= 400) b.U16(options);
    if (version > 2 && HasProductNibble(version)) b.BlockCopy(false);
    if (version >= 400) b.Null();  // the design reference
    return b;
}

// The stored rich-text data: size, format, block, string.
inline DesignBytes& RtfData(DesignBytes& b, uint16_t format, std::string_view block, std::string_view text) {
    return b.U32(static_cast<uint32_t>(block.size())).U16(format).Raw(block).Str(text);
}

// The 60-byte character format record.
inline DesignBytes& CharFormatBytes(DesignBytes& b, const CharFormat& f) {
    const auto raw = f.ToBytes();
    b.bytes.insert(b.bytes.end(), raw.begin(), raw.end());
    return b;
}

// The newest form of a text's own fields.
inline DesignBytes& TextFields(DesignBytes& b, CPoint offset, uint16_t alignment, uint16_t format,
                               std::string_view block, std::string_view text, const CharFormat& f, uint32_t flags) {
    b.U16(static_cast<uint16_t>(offset.x)).U16(static_cast<uint16_t>(offset.y)).U16(alignment);
    RtfData(b, format, block, text);
    CharFormatBytes(b, f);
    return b.U32(flags);
}

// Loads an object's fields (not an object record) under the word.
template <class T>
void LoadFields(T& obj, const Bytes& bytes, uint16_t version) {
    Ctx().fileVersion = version;
    CArchive ar(bytes.data(), bytes.size());
    obj.Serialize(ar);
    EXPECT_EQ(ar.BytesLeft(), 0u) << "bytes left unread";
}

// Stores an object's fields under this build's word.
template <class T>
Bytes StoreFields(T& obj) {
    Ctx().fileVersion = kThisFileVersion;
    Bytes out;
    CArchive ar(out);
    obj.Serialize(ar);
    return out;
}

// An editor window that keeps what it is told; "typing" replaces its text.
class FakeEditor : public RichTextEditorWindow {
public:
    bool IsVisible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; ++hides; }
    void Invalidate() override { ++invalidations; }
    void SetBackgroundColour(uint32_t colour) override { background = colour; }
    void SetDefaultFormat(const RichTextDefaults& f) override {
        defaultFormat = f;
        ++defaultFormats;
    }
    void SetSelectionFormat(const RichTextDefaults& f) override {
        selectionFormat = f;
        ++selectionFormats;
    }
    void SetTextLimit(int characters) override { limit = characters; }
    void SetChangeNotification(bool on) override {
        notifications = on;
        notificationLog.push_back(on);
    }
    void LoadRtf(std::string_view rtf) override {
        content = ReadRtf(rtf);
        loadedRtf = true;
    }
    void LoadPlainText(std::string_view utf8) override {
        content = MakeRichTextFromPlain(utf8, defaultFormat);
        loadedRtf = false;
    }
    std::string SaveRtf() const override { return WriteRtf(content); }
    std::string GetPlainText() const override { return RichPlainText(content); }
    void SetTextColourAll(uint32_t colour) override { colourAll = colour; }
    void ToggleSelectionEffect(uint32_t) override {}
    bool SelectionHasEffect(uint32_t) const override { return false; }
    void SelectWholeText() override { wholeTextSelected = true; }

    // Typing replaces the text (a whole selection or not).
    void Type(std::string_view utf8) {
        content = MakeRichTextFromPlain(utf8, defaultFormat);
        wholeTextSelected = false;
    }

    bool visible = false;
    int hides = 0;
    int invalidations = 0;
    uint32_t background = 0;
    RichTextDefaults defaultFormat, selectionFormat;
    int defaultFormats = 0, selectionFormats = 0;
    int limit = 0;
    bool notifications = false;
    std::vector<bool> notificationLog;
    RichTextDocument content;
    bool loadedRtf = false;
    uint32_t colourAll = 0xFFFFFFFF;
    bool wholeTextSelected = false;
};

class FakeEditorFactory : public RichTextEditorFactory {
public:
    std::unique_ptr<RichTextEditorWindow> Create(const EditorPlacement& p) override {
        placements.push_back(p);
        auto w = std::make_unique<FakeEditor>();
        last = w.get();
        return w;
    }
    std::vector<EditorPlacement> placements;
    FakeEditor* last = nullptr;
};

// The view the editor opens in (zoom one to one, scrolled by 10, 20).
inline TextViewInfo& TestView() {
    static TextViewInfo view;
    return view;
}
inline bool FindTestView(CCircuit*, TextViewInfo* view) {
    *view = TestView();
    return true;
}

// Puts the process-wide state of texts, the editor host, the drawing
// context and the file-version word back around each test.
class TextStateTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    void Reset() {
        ResetCoreContext();
        ResetTextContext();
        ResetDrawingContext();
        GetTextEditorHost().Reset();
        GetTextPartHooks() = TextPartHooks{};
        TestView() = TextViewInfo{1.0, CPoint(10, 20)};
    }
    // Installs the fake editor and the test view.
    void UseEditor() {
        GetTextEditorHost().SetFactory(&factory_);
        GetTextPartHooks().findView = &FindTestView;
    }
    FakeEditor* Editor() { return static_cast<FakeEditor*>(GetTextEditorHost().Window()); }

    FakeEditorFactory factory_;
};

}  // namespace text_test
