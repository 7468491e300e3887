// Commands of the design view: one table of command ids, each with its
// handler and its update rule, reached by id from menus, toolbars,
// accelerators and the parts library alike. The edit commands first defer
// to an in-place text field that has the keyboard focus.
#pragma once

#include <string>
#include <vector>

class CmdUI;
class CVexoView;

// Command ids of the view.
enum ViewCommandId : int {
    kCmdProbe = 32793,
    kCmdMotorControl = 33502,
    kCmdLoudspeaker = 33505,
    kCmdTestInputPin = 33856,
    kCmdSetOutputPin = 33859,
    kCmdDelete = 35007,
    kCmdSelectAll = 35008,
    kCmdDeleteKey = 35028,
    kCmdCut = 36005,
    kCmdPaste = 36006,
    kCmdCopy = 36007,
    kCmdPause = 36009,
    kCmdSlowMotion = 36020,
    kCmdCancel = 36021,
    kCmdUndo = 57643,
    kCmdRedo = 57644,
};
// The part-adding range and the text-formatting group.
constexpr int kFirstPartCommand = 0x8000;
constexpr int kLastPartCommand = 33999;
constexpr int kFirstFormatCommand = 36100;
constexpr int kLastFormatCommand = 36500;
// The code of an update request in OnCmdMsg.
constexpr int kCmdCodeUpdate = -1;
constexpr int kCmdCodeCommand = 0;

// An in-place text field with the keyboard focus (the desktop's text
// editor window implements it); the edit commands go to it first.
class FocusedTextField {
public:
    virtual ~FocusedTextField() = default;
    virtual bool CanUndo() const { return false; }
    virtual void Undo() {}
    virtual void Cut() {}
    virtual void Copy() {}
    virtual void Paste() {}
    virtual void SelectAll() {}
    virtual bool HasSelection() const { return false; }
    virtual bool IsReadOnly() const { return false; }
};
// The focused field, or null (by default none has the focus).
FocusedTextField* GetFocusedTextField();
void SetFocusedTextField(FocusedTextField* field);

struct ViewCommand {
    int first;  // ids first..last
    int last;
    void (*handler)(CVexoView& view, int id);  // null: nothing to do
    void (*update)(CVexoView& view, CmdUI& ui);  // null: no update rule
};
const std::vector<ViewCommand>& ViewCommandTable();
const ViewCommand* FindViewCommand(int id);

// The kind a part-adding command asks the design to allow.
int PartCommandKind(int id);
