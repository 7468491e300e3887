// A property page made of text boxes, with the red marking of each: the
// number-box exchange routines read and write it as they would a page of
// the desktop program. Boxes the page does not have are left alone.
#pragma once

#include <map>
#include <string>

#include "platform/services.h"

class TextBoxPage : public PropertyExchange {
public:
    bool saving = false;
    std::map<int, std::string> text;
    std::map<int, bool> red;

    bool IsSaving() const override { return saving; }
    bool HasControl(int id) const override { return text.count(id) != 0; }
    void ExchangeInt(int, int&) override {}
    void ExchangeDouble(int, double&) override {}
    void ExchangeText(int id, std::string& value) override {
        auto it = text.find(id);
        if (it == text.end()) return;
        if (saving) value = it->second;
        else it->second = value;
    }
    void ExchangeCheck(int, bool&) override {}
    void MarkInvalid(int id, bool invalid) override { red[id] = invalid; }
    void EnableControl(int, bool) override {}
    void ShowControl(int, bool) override {}
};
