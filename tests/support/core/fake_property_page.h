// The one headless property page of the tests. It is both the exchange of
// values (PropertyExchange) and the page a part fills and reads
// (PropertyPageHost): every control is an entry keyed by its id, created
// when a test or the part first touches it. A test sets `saving` and the
// controls' texts, runs the part's exchange and reads back what the part
// wrote, which controls it marked red, enabled, showed or replaced.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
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

    bool saving = false;
    // Text boxes by id; the exchange reads and writes them.
    std::map<int, std::string> text;
    // Red marking by id, as the exchange set it last.
    std::map<int, bool> red;
    // Every other state of the controls by id.
    std::map<int, Control> controls;

    // Adds controls that the page has (ids not added stay absent for
    // HasControl, as on a page whose template lacks them).
    void AddControl(int id, const std::string& value = {}) {
        text.emplace(id, value);
        controls.emplace(id, Control{});
    }

    // PropertyExchange. Integers and doubles go through the box's text, as
    // the desktop's edit controls hold them.
    bool IsSaving() const override { return saving; }
    bool HasControl(int id) const override { return text.count(id) != 0 || controls.count(id) != 0; }
    void ExchangeInt(int id, int& value) override {
        if (!HasControl(id)) return;
        if (saving) value = std::atoi(text[id].c_str());
        else text[id] = std::to_string(value);
    }
    void ExchangeDouble(int id, double& value) override {
        if (!HasControl(id)) return;
        if (saving) value = std::strtod(text[id].c_str(), nullptr);
        else text[id] = FormatDouble(value);
    }
    void ExchangeText(int id, std::string& value) override {
        auto it = text.find(id);
        if (it == text.end()) return;
        if (saving) value = it->second;
        else it->second = value;
    }
    void ExchangeCheck(int id, bool& value) override {
        if (!HasControl(id)) return;
        if (saving) value = controls[id].check != 0;
        else controls[id].check = value ? 1 : 0;
    }
    void MarkInvalid(int id, bool invalid) override { red[id] = invalid; }
    void EnableControl(int id, bool enable) override { controls[id].enabled = enable; }
    void ShowControl(int id, bool show) override { controls[id].shown = show; }

    // PropertyPageHost.
    std::string GetControlText(int id) const override {
        auto it = text.find(id);
        return it == text.end() ? std::string() : it->second;
    }
    void SetControlText(int id, const std::string& value) override { text[id] = value; }
    int GetCheck(int id) const override {
        auto it = controls.find(id);
        return it == controls.end() ? 0 : it->second.check;
    }
    void SetCheck(int id, int state) override { controls[id].check = state; }
    void ClearList(int id) override {
        controls[id].items.clear();
        controls[id].selection = -1;
    }
    int AddListItem(int id, const std::string& value, intptr_t data) override {
        auto& items = controls[id].items;
        items.push_back({value, data});
        return static_cast<int>(items.size()) - 1;
    }
    int GetListCount(int id) const override {
        auto it = controls.find(id);
        return it == controls.end() ? 0 : static_cast<int>(it->second.items.size());
    }
    std::string GetListItemText(int id, int index) const override {
        const ListItem* item = Item(id, index);
        return item ? item->text : std::string();
    }
    intptr_t GetListItemData(int id, int index) const override {
        const ListItem* item = Item(id, index);
        return item ? item->data : 0;
    }
    int GetListSelection(int id) const override {
        auto it = controls.find(id);
        return it == controls.end() ? -1 : it->second.selection;
    }
    void SetListSelection(int id, int index) override {
        Control& c = controls[id];
        c.selection = (index >= 0 && index < static_cast<int>(c.items.size())) ? index : -1;
        if (c.selection >= 0) text[id] = c.items[c.selection].text;
    }
    bool ReplaceWithStaticBitmap(int id, int bitmapId) override {
        if (!HasControl(id)) return false;
        controls[id].bitmap = bitmapId;
        controls[id].panelButton = false;
        return true;
    }
    bool ReplaceWithPanelButton(int id, int bitmapId, int flagOrSecond) override {
        if (!HasControl(id)) return false;
        Control& c = controls[id];
        c.bitmap = bitmapId;
        c.secondBitmap = flagOrSecond;
        c.panelButton = true;
        return true;
    }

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
    const ListItem* Item(int id, int index) const {
        auto it = controls.find(id);
        if (it == controls.end() || index < 0 || index >= static_cast<int>(it->second.items.size())) return nullptr;
        return &it->second.items[index];
    }
    static std::string FormatDouble(double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
        return buffer;
    }
};
