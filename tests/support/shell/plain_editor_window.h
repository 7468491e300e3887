// An in-place editor window for tests that keeps its plain text and whether
// it is shown, and nothing else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/rtf/text_editor_host.h"

// Keeps two pieces of state in place of a real editor: Show and Hide flip the visible flag that
// IsVisible reports, and LoadPlainText copies its argument into the text that GetPlainText
// returns. RTF does not reach that text: LoadRtf leaves it unchanged and SaveRtf gives an empty
// string. Formats, limits and colours are dropped, and SelectionHasEffect answers false even after
// a toggle.
class PlainEditorWindow : public RichTextEditorWindow {
public:
    bool IsVisible() const override { return visible; }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void Invalidate() override {}
    void SetBackgroundColour(uint32_t) override {}
    void SetDefaultFormat(const RichTextDefaults&) override {}
    void SetSelectionFormat(const RichTextDefaults&) override {}
    void SetTextLimit(int) override {}
    void SetChangeNotification(bool) override {}
    void LoadRtf(std::string_view) override {}
    void LoadPlainText(std::string_view utf8) override { text = utf8; }
    std::string SaveRtf() const override { return {}; }
    std::string GetPlainText() const override { return text; }
    void SetTextColourAll(uint32_t) override {}
    void ToggleSelectionEffect(uint32_t) override {}
    bool SelectionHasEffect(uint32_t) const override { return false; }

    bool visible = false;
    std::string text;
};
