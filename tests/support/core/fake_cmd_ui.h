// A headless command-update record: remembers whether the part enabled the
// control it asks about.
#pragma once

#include "platform/services.h"

class FakeCmdUI : public CmdUI {
public:
    explicit FakeCmdUI(int id) : id_(id) {}
    int Id() const override { return id_; }
    void Enable(bool on) override { enabled = on ? 1 : 0; }
    void SetCheck(int state) override { checked = state; }
    int enabled = -1;  // -1: left alone
    int checked = -1;  // -1: left alone

private:
    int id_;
};
