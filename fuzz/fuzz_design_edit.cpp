// Opens a design file in a document with a design view, as the desktop
// does, and edits it as a user would: a few of its parts in turn are
// clicked and deleted, and the deletion undone, redone and undone again;
// then everything is selected, dragged, and deleted, each step undone and
// redone. A damaged file may load with warnings, or be refused, but no edit
// of what loads may reach freed memory (the sanitizers watch) or crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/vexo_doc.h"
#include "core/circuit.h"
#include "core/context.h"
#include "platform/clock.h"
#include "platform/services.h"
#include "shell/view_commands.h"
#include "shell/view_context.h"
#include "shell/vexo_view.h"
#include "support/core/step_hosts.h"
#include "support/core/test_components.h"
#include "support/core/test_parts.h"
#include "support/shell/recording_view_window.h"

namespace {

// Parts clicked and deleted one by one, spread over the design's list.
constexpr size_t kPartsDeleted = 6;

class Editor {
public:
    Editor() {
        view_ = std::make_unique<CVexoView>(&window_);
        view_->SetDocument(&doc_);
        doc_.AddView(view_.get());
    }
    ~Editor() {
        doc_.RemoveView(view_.get());
        view_.reset();
    }
    // The input's bytes, as if read from a file of that name; nothing is
    // written, so a run that stops anywhere leaves nothing behind.
    bool Open(const std::string& path, const std::vector<uint8_t>& bytes) {
        if (!doc_.OpenDocumentBytes(path, path, bytes)) return false;
        view_->OnUpdate(1);
        view_->OnActivateView(true, view_.get(), nullptr);
        return Design() != nullptr;
    }
    CCircuit* Design() { return doc_.GetDesign(); }
    std::vector<CPart*> Parts() {
        std::vector<CPart*> parts;
        if (!Design()) return parts;
        CPartIterator it(Design());
        while (CPart* p = it.Next()) parts.push_back(p);
        return parts;
    }
    // A press and release on the middle of the part, scrolled into view.
    void Click(CPart* part) { Drag(part, CSize(0, 0)); }
    void Drag(CPart* part, CSize by) {
        const CPoint at = part->bounds.CenterPoint();
        view_->ScrollToPosition(CPoint(at.x - 400, at.y - 300));
        const CPoint s = view_->GetScrollPosition();
        const CPoint from(at.x - s.x, at.y - s.y);
        window_.pointer = from;
        view_->OnLButtonDown(0, from);
        if (by.cx || by.cy) {
            for (int step = 1; step <= 4; ++step) {
                const CPoint p(from.x + by.cx * step / 4, from.y + by.cy * step / 4);
                window_.pointer = p;
                view_->OnMouseMove(0x1, p);
            }
        }
        window_.pointer = from + by;
        view_->OnLButtonUp(0, from + by);
    }
    void Command(int id) { view_->OnCommand(id); }
    // Undo, redo and undo again of the last edit.
    void UndoRedo(bool undoAgain) {
        Command(kCmdUndo);
        Command(kCmdRedo);
        if (undoAgain) Command(kCmdUndo);
    }
    // Whatever a command left armed (the delete tool, a held selection).
    void Settle() {
        Command(kCmdCancel);
        view_->ResetMouseState(true);
    }

private:
    CVexoDoc doc_;
    RecordingViewWindow window_{CSize(800, 600)};
    std::unique_ptr<CVexoView> view_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool registered = (RegisterTestPartClasses(), RegisterTestPictures(), true);
    (void)registered;
    // A name in a folder that does not exist: pictures the design names
    // beside itself are not found, as for a file moved alone.
    static const std::string path = "/nonexistent/fuzz_design_edit.wzn";
    const std::vector<uint8_t> bytes(data, data + size);
    ScriptedUiService ui;
    ManualClock clock;
    FakeStepHost host;
    Clipboard clipboard;
    ServiceScope scope(&ui, &clock, &host, &clipboard);
    ScopedTestPartHooks hooks;
    ResetCoreContext();
    ResetViewContext();
    {
        Editor editor;
        if (editor.Open(path, bytes)) {
            const size_t count = editor.Parts().size();
            const size_t stride = std::max<size_t>(1, count / kPartsDeleted);
            for (size_t k = 0; k < count && k / stride < kPartsDeleted; k += stride) {
                // Undo makes the design anew: its parts are found again.
                const std::vector<CPart*> parts = editor.Parts();
                if (k >= parts.size()) break;
                editor.Click(parts[k]);
                editor.Command(kCmdDelete);
                editor.Settle();
                editor.UndoRedo(true);
            }
            const std::vector<CPart*> parts = editor.Parts();
            if (!parts.empty()) {
                editor.Command(kCmdSelectAll);
                editor.Drag(parts.front(), CSize(48, 32));
                editor.Settle();
                editor.UndoRedo(false);
                editor.Command(kCmdSelectAll);
                editor.Command(kCmdDelete);
                editor.Settle();
                editor.UndoRedo(false);
            }
        }
    }
    ResetViewContext();
    ResetCoreContext();
    return 0;
}
