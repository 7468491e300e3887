// The whole desktop in-process under the virtual display, driven as a user
// drives it: a fixture that starts the desktop (and ends it, failing on any
// GTK complaint about the program's windows), opens designs, finds the
// property bar's controls, clicks, types and picks with the real pointer
// and keys, and takes screenshots. Test programs that include it define
// VEXO_SOURCE_DIR and VEXO_BINARY_DIR.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/circuit.h"
#include "core/part.h"
#include "platform/services.h"
#include "gui_harness.h"
#include "test_input.h"
#include "shell/vexo_view.h"
#include "shell/view_context.h"
#include "shell/view_links.h"
#include "shell/wx/desktop.h"
#include "shell/wx/main_frame.h"
#include "shell/wx/vexo_frame.h"
#include "shell/wx/view_canvas.h"
#include "ui/wx/control_bar.h"
#include "ui/wx/control_ids.h"

namespace gui_desktop {

namespace fs = std::filesystem;
using gui_harness::Pump;

// An update record that keeps the enable state.
class FakeUpdate : public CmdUI {
public:
    explicit FakeUpdate(int id) : id_(id) {}
    int Id() const override { return id_; }
    void Enable(bool on) override { enabled = on ? 1 : 0; }
    void SetCheck(int) override {}
    int enabled = -1;

private:
    int id_;
};

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

inline std::string Example(const char* name) { return std::string(VEXO_SOURCE_DIR) + "/examples/" + name; }

// The build tree's screenshot folder (tests/gui-shots), or a folder in it.
inline fs::path ShotFolder(const std::string& sub = {}) {
    fs::path folder = fs::path(VEXO_BINARY_DIR) / "tests" / "gui-shots";
    if (!sub.empty()) folder /= sub;
    fs::create_directories(folder);
    return folder;
}

// The screen's rectangle, as the screen shows it, into a picture file.
inline std::string ShootRect(const fs::path& file, const wxRect& r) {
    EXPECT_EQ(gui_harness::ShootScreen(file.string(), r), 0) << file;
    return file.string();
}

// The first part of the design of type T (that `wanted` accepts), or null.
template <class T>
T* FirstOf(CCircuit* design, const std::function<bool(T*)>& wanted = {}) {
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (auto* t = dynamic_cast<T*>(p); t && (!wanted || wanted(t))) return t;
    return nullptr;
}

// The first part of the design whose class has exactly that name, or null.
inline CPart* FirstOfClassName(CCircuit* design, const char* className) {
    CPartIterator it(design);
    while (CPart* p = it.Next())
        if (std::string(p->GetRuntimeClass()->m_lpszClassName) == className) return p;
    return nullptr;
}

// The player window ("Flasky") on a canvas, or null.
inline wxWindow* PlayerCanvasOf(wxWindow* canvas) {
    for (wxWindow* child : canvas->GetChildren())
        if (child->GetName() == "Flasky") return child;
    return nullptr;
}

// The entries of a list (a choice or a combo box).
inline std::vector<std::string> Entries(wxWindow* list) {
    std::vector<std::string> all;
    if (auto* items = dynamic_cast<wxItemContainerImmutable*>(list))
        for (unsigned i = 0; i < items->GetCount(); ++i) all.push_back(items->GetString(i).utf8_string());
    return all;
}

// Picks the list's entry with exactly that text as a click in its open list
// does: the entry is selected and the list sends its choice. False when
// the window is no list or holds no such entry.
inline bool PickEntry(wxWindow* list, const std::string& entry) {
    wxEventType type = wxEVT_NULL;
    wxItemContainerImmutable* items = nullptr;
    if (auto* combo = dynamic_cast<wxComboBox*>(list)) {
        items = combo;
        type = wxEVT_COMBOBOX;
    } else if (auto* choice = dynamic_cast<wxChoice*>(list)) {
        items = choice;
        type = wxEVT_CHOICE;
    }
    if (!items) return false;
    const int index = items->FindString(wxString::FromUTF8(entry), true);
    if (index == wxNOT_FOUND) return false;
    items->SetSelection(index);
    wxCommandEvent picked(type, list->GetId());
    picked.SetEventObject(list);
    picked.SetInt(index);
    list->GetEventHandler()->ProcessEvent(picked);
    return true;
}

// Every step the design takes asks its view's scope whether it records:
// set as the view's scope, this counts the steps, and `onStep` (when set)
// looks at the design right after each one, whatever started it (a timer
// tick, an idle pass, a change).
struct StepCounter : ScopeLink {
    bool IsRecording() const override {
        ++steps;
        if (onStep) onStep(steps);
        return false;
    }
    mutable int steps = 0;
    std::function<void(int)> onStep;
};

class DesktopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gui_harness::WatchGtkComplaints();
        ResetViewContext();
        const char* base = std::getenv("VEXO_GUI_TMP");
        dir = fs::path(base ? base : fs::temp_directory_path().string()) /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        desktop = std::make_unique<CDesktop>(out, err);
        ASSERT_TRUE(desktop->Start({}));
        Pump(200);
    }
    void TearDown() override {
        desktop->Shutdown();
        Pump(50);
        desktop.reset();
        EXPECT_EQ(gui_harness::GtkComplaints(), 0) << "GTK reported criticals or warnings for the program's windows";
    }

    // Ends the desktop and starts a new one, as the program is started again.
    void RestartDesktop() {
        desktop->Shutdown();
        Pump(50);
        desktop.reset();
        desktop = std::make_unique<CDesktop>(out, err);
        ASSERT_TRUE(desktop->Start({}));
        Pump(200);
    }

    CMainFrame& Main() { return *desktop->MainFrame(); }
    CVexoControlBar* Bar() { return Main().PropertyBar(); }
    wxWindow* BarControl(int id) { return Bar() ? FindChildByControlId(Bar(), id) : nullptr; }
    template <class T>
    T* Control(int id) {
        return dynamic_cast<T*>(BarControl(id));
    }
    // Opens a design file and takes its window, view and design; false
    // when the desktop shows no design.
    bool Open(const std::string& path) {
        if (!desktop->App().OpenDocumentFile(path)) return false;
        Pump(400);
        return TakeActiveDesign();
    }
    // Takes the active window, its view and its design; false when the
    // desktop shows no design.
    bool TakeActiveDesign() {
        frame = Main().GetActiveDocumentFrame();
        if (!frame) return false;
        view = frame->GetDesignView();
        design = view->GetDesign();
        return design != nullptr;
    }

    // A point of the sheet (logical) on the screen.
    wxPoint OnScreen(CPoint p) {
        const CPoint scroll = view->GetDeviceScrollPosition();
        return frame->GetDesignCanvas()->ClientToScreen(wxPoint(p.x - scroll.x, p.y - scroll.y));
    }
    // Events, then the idle pass that enables the bar's controls.
    void Settle(int ms = 300) {
        Pump(ms);
        wxTheApp->ProcessIdle();
        Pump(50);
    }
    void ClickAt(wxPoint p) {
        sim.MouseMove(p);
        Pump(100);
        sim.MouseClick();
        Settle();
    }
    // Clicks the middle of a part on the sheet.
    void ClickPart(CPart* part) { ClickAt(OnScreen(part->bounds.CenterPoint())); }
    void ClickWindow(wxWindow* w) {
        ASSERT_NE(w, nullptr);
        ClickAt(w->GetScreenRect().GetPosition() + w->GetSize() / 2);
    }
    // Clicks into an edit, replaces its text by typing and leaves it with Tab.
    void TypeInto(wxTextCtrl* edit, const char* text) {
        ASSERT_NE(edit, nullptr);
        ClickWindow(edit);
        edit->SelectAll();
        Pump(100);
        sim.Text(text);
        Pump(200);
        sim.Char(WXK_TAB);
        Settle();
    }
    // Picks an entry of one of the bar's lists by its text.
    void Pick(int id, const std::string& entry) {
        wxWindow* list = BarControl(id);
        ASSERT_NE(list, nullptr) << id;
        ASSERT_TRUE(PickEntry(list, entry)) << "\"" << entry << "\" is not offered in " << id;
        Settle(200);
    }
    std::vector<std::string> Entries(int id) { return gui_desktop::Entries(BarControl(id)); }
    // A window as the screen shows it, into `file`.
    std::string Shoot(wxWindow* w, const fs::path& file) {
        w->Refresh();
        w->Update();
        Pump(300);
        return ShootRect(file, w->GetScreenRect());
    }

    fs::path dir;  // the test's own folder, emptied at the start
    std::ostringstream out, err;
    std::unique_ptr<CDesktop> desktop;
    CVexoFrame* frame = nullptr;
    CVexoView* view = nullptr;
    CCircuit* design = nullptr;
    gui_input::CTestInput sim;
};

}  // namespace gui_desktop
