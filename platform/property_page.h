// The open property page as a part sees it: control texts, check states,
// lists and combo boxes with item data, enabling and showing controls, and
// the two placeholder replacements the property bar offers. Values with
// units go through PropertyExchange (services.h); this interface is the
// rest of what a part does to its page while it fills it, reacts to a
// command or to an edit. The desktop program implements it over its
// controls; tests use one headless fake page (tests/support/core).
#pragma once

#include <cstdint>
#include <string>

class PropertyPageHost {
public:
    virtual ~PropertyPageHost() = default;

    // True when the page has a control with that id.
    virtual bool HasControl(int controlId) const = 0;
    // The text of an edit box, static text, button or combo box edit field.
    virtual std::string GetControlText(int controlId) const = 0;
    virtual void SetControlText(int controlId, const std::string& text) = 0;
    // Check boxes and radio buttons: 0 clear, 1 checked, 2 indeterminate.
    virtual int GetCheck(int controlId) const = 0;
    virtual void SetCheck(int controlId, int state) = 0;
    virtual void EnableControl(int controlId, bool enable) = 0;
    virtual void ShowControl(int controlId, bool show) = 0;

    // List boxes and combo boxes. Items are appended in order; each carries
    // a number of the part's choosing. A selection of -1 means none.
    virtual void ClearList(int controlId) = 0;
    virtual int AddListItem(int controlId, const std::string& text, intptr_t itemData) = 0;
    virtual int GetListCount(int controlId) const = 0;
    virtual std::string GetListItemText(int controlId, int index) const = 0;
    virtual intptr_t GetListItemData(int controlId, int index) const = 0;
    virtual int GetListSelection(int controlId) const = 0;
    virtual void SetListSelection(int controlId, int index) = 0;

    // Replaces the placeholder control by a static picture of the bitmap,
    // with the same rectangle and id; false when there is no such control.
    virtual bool ReplaceWithStaticBitmap(int controlId, int bitmapId) = 0;
    // Replaces the placeholder control by a picture button (bitmap, and a
    // flag or second bitmap id), with the same rectangle and id.
    virtual bool ReplaceWithPanelButton(int controlId, int bitmapId, int flagOrSecondBitmap) = 0;

    // The colour of a colour button (0xBBGGRR; 0xFF000000 for none
    // chosen). A page without such a control answers 0xFF000000 and
    // ignores the setting.
    virtual uint32_t GetControlColour(int controlId) const {
        (void)controlId;
        return 0xFF000000u;
    }
    virtual void SetControlColour(int controlId, uint32_t colour) {
        (void)controlId;
        (void)colour;
    }

    // True while an in-place text editor on the sheet holds the keyboard
    // focus (a name being typed there): boxes that show such a name are
    // then written again from the part. No page holds one by default.
    virtual bool IsSheetEditorFocused() const { return false; }
};
