// The one headless property page of the tests. It is both the exchange of
// values (PropertyExchange) and the page a part fills and reads
// (PropertyPageHost): every control is an entry keyed by its id, created
// when a test or the part first touches it. A test sets `saving` and the
// controls' texts, runs the part's exchange and reads back what the part
// wrote, which controls it marked red, enabled, showed or replaced.
//
// A box counts as edited (IsEdited) when the test typed into its value
// (Type), or when its text differs from what the page wrote last, or when
// the page never wrote it; the prefix field of a units box is always read. An untouched box gives back exactly the double
// written last, as the desktop's boxes do.
//
// Every call the part makes is kept in `calls` (its kind and control id),
// so that a test can check that a part touches only controls its page
// template holds, and each with a call that suits the control.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/property_page.h"
#include "platform/services.h"

class FakePropertyPage : public PropertyExchange, public PropertyPageHost {
public:
    struct ListItem {
        std::string text;
        intptr_t data = 0;
    };
    struct Control {
        std::string text;
        int check = 0;
        bool enabled = true;
        bool shown = true;
        std::vector<ListItem> items;
        int selection = -1;
        int bitmap = 0;         // the bitmap a placeholder was replaced by
        int secondBitmap = 0;   // a panel button's flag or second bitmap
        bool panelButton = false;
    };

    // What a call does to a control: asks whether it exists; exchanges a
    // value or text; a check box or radio button's state; a list or combo
    // box's items and selection; a static or button text; enabling or
    // showing; the red marking; a placeholder's replacement.
    enum class CallKind { kHas, kValue, kCheck, kList, kText, kState, kMark, kReplace };
    struct Call {
        CallKind kind;
        int id;
    };
    mutable std::vector<Call> calls;

    bool saving = false;
    // Text boxes by id; the exchange reads and writes them.
    std::map<int, std::string> text;
    // Red marking by id, as the exchange set it last.
    std::map<int, bool> red;
    // Every other state of the controls by id.
    std::map<int, Control> controls;
    // The SI-prefix field of units boxes and its red marking, by box id.
    std::map<int, std::string> prefix;
    std::map<int, bool> prefixRed;
    // The unit a ranged box was given last.
    std::map<int, std::string> rangedUnit;
    // What the page wrote last into each box (text, prefix, double).
    std::map<int, std::string> writtenText;
    std::map<int, std::string> writtenPrefix;
    std::map<int, double> writtenDouble;
    // Boxes typed in since they were written.
    std::set<int> typed;

    // The user types `value` into the box (the prefix field when `intoPrefix`).
    void Type(int id, const std::string& value, bool intoPrefix = false) {
        if (intoPrefix) {
            prefix[id] = value;
        } else {
            text[id] = value;
            typed.insert(id);
        }
    }

    // Adds controls that the page has (ids not added stay absent for
    // HasControl, as on a page whose template lacks them).
    void AddControl(int id, const std::string& value = {}) {
        text.emplace(id, value);
        controls.emplace(id, Control{});
    }

    // PropertyExchange. Integers and doubles go through the box's text, as
    // the desktop's edit controls hold them.
    bool IsSaving() const override { return saving; }
    bool HasControl(int id) const override {
        Note(CallKind::kHas, id);
        return text.count(id) != 0 || controls.count(id) != 0;
    }
    void ExchangeInt(int id, int& value) override {
        Note(CallKind::kValue, id);
        if (!HasControl(id)) return;
        if (saving) {
            value = IsEdited(id) ? std::atoi(text[id].c_str()) : static_cast<int>(writtenDouble[id]);
        } else {
            text[id] = std::to_string(value);
            Written(id, value);
        }
    }
    void ExchangeDouble(int id, double& value) override {
        Note(CallKind::kValue, id);
        if (!HasControl(id)) return;
        if (saving) {
            value = IsEdited(id) ? std::strtod(text[id].c_str(), nullptr) : writtenDouble[id];
        } else {
            text[id] = FormatDouble(value);
            Written(id, value);
        }
    }
    void ExchangeText(int id, std::string& value) override {
        Note(CallKind::kValue, id);
        auto it = text.find(id);
        if (it == text.end()) return;
        if (saving) {
            value = it->second;
        } else {
            it->second = value;
            writtenText[id] = value;
            typed.erase(id);
        }
    }
    bool IsEdited(int id) const override {
        Note(CallKind::kValue, id);
        if (typed.count(id)) return true;
        auto w = writtenText.find(id);
        auto t = text.find(id);
        return w == writtenText.end() || t == text.end() || w->second != t->second;
    }
    void ExchangePrefix(int id, std::string& letter) override {
        Note(CallKind::kValue, id);
        if (!HasControl(id)) return;
        if (saving) {
            auto it = prefix.find(id);
            if (it != prefix.end()) letter = it->second;
        } else {
            prefix[id] = letter;
            writtenPrefix[id] = letter;
        }
    }
    void MarkPrefixInvalid(int id, bool invalid) override {
        Note(CallKind::kMark, id);
        prefixRed[id] = invalid;
    }
    // Boxes holding a typed text that is not taken yet (the page's writes
    // do not reach it meanwhile), by id.
    std::map<int, std::string> typing;
    bool GetTypedEntry(int id, std::string& entry, double& value) const override {
        const auto it = typing.find(id);
        if (it == typing.end()) return false;
        entry = it->second;
        value = std::strtod(entry.c_str(), nullptr);
        return true;
    }
    void ExchangeRanged(int id, double& value, const std::string& unit) override {
        Note(CallKind::kValue, id);
        if (!saving) rangedUnit[id] = unit;
        ExchangeDouble(id, value);
    }
    void ExchangeCheck(int id, bool& value) override {
        Note(CallKind::kCheck, id);
        if (!HasControl(id)) return;
        if (saving) value = controls[id].check != 0;
        else controls[id].check = value ? 1 : 0;
    }
    void MarkInvalid(int id, bool invalid) override {
        Note(CallKind::kMark, id);
        red[id] = invalid;
    }
    void EnableControl(int id, bool enable) override {
        Note(CallKind::kState, id);
        controls[id].enabled = enable;
    }
    void ShowControl(int id, bool show) override {
        Note(CallKind::kState, id);
        controls[id].shown = show;
    }

    // PropertyPageHost.
    std::string GetControlText(int id) const override {
        Note(CallKind::kText, id);
        auto it = text.find(id);
        return it == text.end() ? std::string() : it->second;
    }
    void SetControlText(int id, const std::string& value) override {
        Note(CallKind::kText, id);
        text[id] = value;
    }
    int GetCheck(int id) const override {
        Note(CallKind::kCheck, id);
        auto it = controls.find(id);
        return it == controls.end() ? 0 : it->second.check;
    }
    void SetCheck(int id, int state) override {
        Note(CallKind::kCheck, id);
        controls[id].check = state;
    }
    void ClearList(int id) override {
        Note(CallKind::kList, id);
        controls[id].items.clear();
        controls[id].selection = -1;
    }
    int AddListItem(int id, const std::string& value, intptr_t data) override {
        Note(CallKind::kList, id);
        auto& items = controls[id].items;
        items.push_back({value, data});
        return static_cast<int>(items.size()) - 1;
    }
    int GetListCount(int id) const override {
        Note(CallKind::kList, id);
        auto it = controls.find(id);
        return it == controls.end() ? 0 : static_cast<int>(it->second.items.size());
    }
    std::string GetListItemText(int id, int index) const override {
        Note(CallKind::kList, id);
        const ListItem* item = Item(id, index);
        return item ? item->text : std::string();
    }
    intptr_t GetListItemData(int id, int index) const override {
        Note(CallKind::kList, id);
        const ListItem* item = Item(id, index);
        return item ? item->data : 0;
    }
    int GetListSelection(int id) const override {
        Note(CallKind::kList, id);
        auto it = controls.find(id);
        return it == controls.end() ? -1 : it->second.selection;
    }
    void SetListSelection(int id, int index) override {
        Note(CallKind::kList, id);
        Control& c = controls[id];
        c.selection = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
        if (c.selection >= 0) text[id] = c.items[c.selection].text;
    }
    bool ReplaceWithStaticBitmap(int id, int bitmapId) override {
        Note(CallKind::kReplace, id);
        if (!HasControl(id)) return false;
        controls[id].bitmap = bitmapId;
        controls[id].panelButton = false;
        return true;
    }
    bool ReplaceWithPanelButton(int id, int bitmapId, int flagOrSecond) override {
        Note(CallKind::kReplace, id);
        if (!HasControl(id)) return false;
        Control& c = controls[id];
        c.bitmap = bitmapId;
        c.secondBitmap = flagOrSecond;
        c.panelButton = true;
        return true;
    }
    // Colour buttons keep their colour (none chosen until set).
    uint32_t GetControlColour(int id) const override {
        auto it = colours.find(id);
        return it == colours.end() ? 0xFF000000u : it->second;
    }
    void SetControlColour(int id, uint32_t colour) override { colours[id] = colour; }
    std::map<int, uint32_t> colours;
    // Whether an in-place editor on the sheet has the focus, as a test sets it.
    bool sheetEditorFocused = false;
    bool IsSheetEditorFocused() const override { return sheetEditorFocused; }

    // Test helpers.
    bool IsEnabled(int id) const {
        auto it = controls.find(id);
        return it == controls.end() || it->second.enabled;
    }
    bool IsShown(int id) const {
        auto it = controls.find(id);
        return it == controls.end() || it->second.shown;
    }
    bool IsRed(int id) const {
        auto it = red.find(id);
        return it != red.end() && it->second;
    }

private:
    // Calls are noted from const queries too.
    void Note(CallKind kind, int id) const { calls.push_back({kind, id}); }
    const ListItem* Item(int id, int index) const {
        auto it = controls.find(id);
        if (it == controls.end() || index < 0 || index >= static_cast<int>(it->second.items.size())) return nullptr;
        return &it->second.items[index];
    }
    void Written(int id, double value) {
        writtenText[id] = text[id];
        writtenDouble[id] = value;
        typed.erase(id);
    }
    static std::string FormatDouble(double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
        return buffer;
    }
};
