// Commands of the design view: one table of command ids, each with its
// handler and its update rule, reached by id from menus, toolbars,
// accelerators and the parts library alike. The edit commands first defer
// to an in-place text field that has the keyboard focus.
#pragma once

#include <cstdint>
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

// --- Whole-document, display, option, sound and instrument commands
// (document_commands.cpp, option_commands.cpp). ---
enum DocumentOptionCommandId : int {
    kCmdScrollPosition = 34203,
    kCmdQuestionResults = 34205,
    kCmdReload = 34206,
    kCmdSaveAll = 34211,
    kCmdCloseAll = 34222,
    kCmdFlowExport = 34260,
    kCmdShowValues = 35009,
    kCmdShowProbes = 35014,
    kCmdAnimation = 35011,
    kCmdCurrentArrows = 35010,
    kCmdLogicSignals = 35005,
    kCmdBarVoltmeters = 35013,
    kCmdForceArrows = 37000,
    kCmdTorqueArrows = 37001,
    kCmdHandles = 37003,
    kCmdIndestructible = 35018,
    kCmdBatteryResistance = 36040,
    kCmdGreenFill = 35000,
    kCmdAlignToGrid = 34218,
    kCmdGravity = 34268,
    kCmdAnalogIec = 36039,
    kCmdLogicIec = 36038,
    kCmdBubbles = 36003,
    kCmdEditUnits = 36008,
    kCmdDefaultFont = 34193,
    kCmdProcessOption = 34266,
    kCmdSampleRate = 36012,
    kCmdRecordSound = 36011,
    kCmdAutoPlaySound = 36013,
    kCmdPlaySound = 36014,
    kCmdStopSound = 36015,
    kCmdMuteSound = 36016,
    kCmdSaveSound = 36019,
    kCmdSampleSettings = 36541,
    kCmdGraphPane = 35004,
    kCmdEraseGraph = 35006,
    kCmdCopyProbeData = 36004,
    kCmdBlockPane = 37013,
};
// Messages and status texts of these commands.
constexpr int kIdsFlowchartNotFound = 823;
constexpr int kIdsCopyProbeDataFailed = 36539;
constexpr int kIdsPlayedCompleteSample = 36545;
constexpr int kIdsPlayedSelection = 36547;
constexpr int kIdsScrollPosition = 36621;
// Bit of the design's second flag word: foreground parts align to the grid.
constexpr uint32_t kAlignToGridBit = 0x4;

const std::vector<ViewCommand>& DocumentCommandTable();
const std::vector<ViewCommand>& OptionCommandTable();
// The gravity after the rounding command: 9.81 from exactly 10, else 10.
double NextGravity(double gravity);
// Whether a sound selection from start to end (samples) is played as a
// selection: it exists and spans at least two samples.
bool HasPlayableSelection(int start, int end);
