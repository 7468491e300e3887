// An assembler for the SWF 4 action set: simple actions by code, actions
// with data, and branches to named labels. Finish() gives the action bytes
// with the closing 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/swf/swf_writer.h"

namespace swf::gen {

// Action codes of SWF 3 and 4.
enum ActionCode : uint8_t {
    kActionEnd = 0x00,
    kActionNextFrame = 0x04,
    kActionPrevFrame = 0x05,
    kActionPlay = 0x06,
    kActionStop = 0x07,
    kActionToggleQuality = 0x08,
    kActionStopSounds = 0x09,
    kActionAdd = 0x0A,
    kActionSubtract = 0x0B,
    kActionMultiply = 0x0C,
    kActionDivide = 0x0D,
    kActionEquals = 0x0E,
    kActionLess = 0x0F,
    kActionAnd = 0x10,
    kActionOr = 0x11,
    kActionNot = 0x12,
    kActionStringEquals = 0x13,
    kActionStringLength = 0x14,
    kActionStringExtract = 0x15,
    kActionPop = 0x17,
    kActionToInteger = 0x18,
    kActionGetVariable = 0x1C,
    kActionSetVariable = 0x1D,
    kActionSetTarget2 = 0x20,
    kActionStringAdd = 0x21,
    kActionGetProperty = 0x22,
    kActionSetProperty = 0x23,
    kActionCloneSprite = 0x24,
    kActionRemoveSprite = 0x25,
    kActionTrace = 0x26,
    kActionStartDrag = 0x27,
    kActionEndDrag = 0x28,
    kActionStringLess = 0x29,
    kActionRandomNumber = 0x30,
    kActionMBStringLength = 0x31,
    kActionCharToAscii = 0x32,
    kActionAsciiToChar = 0x33,
    kActionGetTime = 0x34,
    kActionMBStringExtract = 0x35,
    kActionMBCharToAscii = 0x36,
    kActionMBAsciiToChar = 0x37,
    kActionGotoFrame = 0x81,
    kActionGetURL = 0x83,
    kActionWaitForFrame = 0x8A,
    kActionSetTarget = 0x8B,
    kActionGoToLabel = 0x8C,
    kActionWaitForFrame2 = 0x8D,
    kActionPush = 0x96,
    kActionJump = 0x99,
    kActionGetURL2 = 0x9A,
    kActionIf = 0x9D,
    kActionCall = 0x9E,
    kActionGotoFrame2 = 0x9F,
};

// The actions without data, in code order.
const std::vector<uint8_t>& SimpleActionCodes();

class ActionAssembler {
public:
    // An action without data (codes below 0x80).
    ActionAssembler& Op(uint8_t code);
    ActionAssembler& GotoFrame(uint16_t frame);
    ActionAssembler& GetURL(std::string_view url, std::string_view target);
    ActionAssembler& WaitForFrame(uint16_t frame, uint8_t skipCount);
    ActionAssembler& SetTarget(std::string_view name);
    ActionAssembler& GoToLabel(std::string_view label);
    ActionAssembler& WaitForFrame2(uint8_t skipCount);
    ActionAssembler& Push(std::string_view text);  // type 0
    ActionAssembler& Push(float value);            // type 1
    ActionAssembler& GetURL2(uint8_t method);
    ActionAssembler& Call();
    ActionAssembler& GotoFrame2(bool play, std::optional<uint16_t> sceneBias = {});
    // Branches to a label defined before or after; offsets count from the
    // end of the branch action.
    ActionAssembler& Jump(std::string_view label);
    ActionAssembler& If(std::string_view label);
    ActionAssembler& Label(std::string_view name);

    // The action bytes and the closing 0; an unknown or repeated label
    // throws std::invalid_argument.
    Bytes Finish() const;

private:
    struct Item {
        uint8_t code = 0;
        Bytes data;
        std::string target;  // branches
        std::string label;   // a label definition (no action)
        bool isLabel = false;
    };
    ActionAssembler& Action(uint8_t code, Bytes data);
    std::vector<Item> items_;
};

}  // namespace swf::gen
