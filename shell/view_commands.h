// Commands of the design view: one table of command ids, each with its
// handler and its update rule, reached by id from menus, toolbars,
// accelerators and the parts library alike. The edit commands first defer
// to an in-place text field that has the keyboard focus.
#pragma once

#include <string>
#include <vector>

#include "shell/focused_text_field.h"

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
// Ids of the whole-design editing commands.
enum DesignCommandId : int {
    kCmdSelectWhenAdding = 34189,
    kCmdValueLock = 34190,
    kCmdBringToFront = 34196,
    kCmdSendToBack = 34197,
    kCmdAlignLeft = 34198,
    kCmdAlignTop = 34199,
    kCmdAlignRight = 34200,
    kCmdAlignBottom = 34201,
    kCmdSameSize = 34202,
    kCmdLockFile = 34207,
    kCmdUnlockFile = 34208,
    kCmdToggleLock = 34209,
    kCmdEditLocked = 35002,
    kCmdCopySimulation = 35016,
    kCmdEditingDisabled = 36033,
    kCmdBack = 36076,
    kCmdAnswerEdited = 36089,
};
// Alignment kinds of AlignSelection; any other kind makes the same size.
enum AlignKind : int { kAlignTop = 0, kAlignRight = 1, kAlignBottom = 2, kAlignLeft = 3, kAlignSameSize = 9 };
// Reorder modes: to the start of the group (under) and to its end (on top).
constexpr int kReorderToBack = 2;
constexpr int kReorderToFront = 16;

// The part-adding range and the text-formatting group.
constexpr int kFirstPartCommand = 0x8000;
constexpr int kLastPartCommand = 33999;
constexpr int kFirstFormatCommand = 36100;
constexpr int kLastFormatCommand = 36500;
// The code of an update request in OnCmdMsg.
constexpr int kCmdCodeUpdate = -1;
constexpr int kCmdCodeCommand = 0;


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
