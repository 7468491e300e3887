/*
 * Collects actions and labels as items in call order and turns them into SWF action bytes in one
 * go. The methods for actions with data build their payload with a BitWriter and pass it to
 * Action, which appends an item and returns the assembler for chaining. Branches keep only a label
 * name until Finish, which first works out every position and then writes the bytes, so a label
 * may come before or after the branch to it. Finish changes no state, so it can be called again
 * after more actions are added.
 */
#include "support/swf/action_assembler.h"

#include <map>
#include <stdexcept>

namespace swf::gen {

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid for the rest of the program.
const std::vector<uint8_t>& SimpleActionCodes() {
    static const std::vector<uint8_t> codes = {
        kActionNextFrame,   kActionPrevFrame,       kActionPlay,          kActionStop,
        kActionToggleQuality, kActionStopSounds,    kActionAdd,           kActionSubtract,
        kActionMultiply,    kActionDivide,          kActionEquals,        kActionLess,
        kActionAnd,         kActionOr,              kActionNot,           kActionStringEquals,
        kActionStringLength, kActionStringExtract,  kActionPop,           kActionToInteger,
        kActionGetVariable, kActionSetVariable,     kActionSetTarget2,    kActionStringAdd,
        kActionGetProperty, kActionSetProperty,     kActionCloneSprite,   kActionRemoveSprite,
        kActionTrace,       kActionStartDrag,       kActionEndDrag,       kActionStringLess,
        kActionRandomNumber, kActionMBStringLength, kActionCharToAscii,   kActionAsciiToChar,
        kActionGetTime,     kActionMBStringExtract, kActionMBCharToAscii, kActionMBAsciiToChar,
    };
    return codes;
}

// Takes any code unchecked; whether the data is written is decided in Finish, which ignores it for
// codes below 0x80.
ActionAssembler& ActionAssembler::Action(uint8_t code, Bytes data) {
    Item item;
    item.code = code;
    item.data = std::move(data);
    items_.push_back(std::move(item));
    return *this;
}

ActionAssembler& ActionAssembler::Op(uint8_t code) {
    // Codes from 0x80 up carry a length and data, so they need their own methods. Code 0 ends the
    // action list and is added by Finish alone.
    if (code >= 0x80 || code == 0) throw std::invalid_argument("not an action without data");
    return Action(code, {});
}

ActionAssembler& ActionAssembler::GotoFrame(uint16_t frame) {
    BitWriter w;
    w.U16(frame);
    return Action(kActionGotoFrame, w.bytes());
}

ActionAssembler& ActionAssembler::GetURL(std::string_view url, std::string_view target) {
    BitWriter w;
    w.String(url);
    w.String(target);
    return Action(kActionGetURL, w.bytes());
}

ActionAssembler& ActionAssembler::WaitForFrame(uint16_t frame, uint8_t skipCount) {
    BitWriter w;
    w.U16(frame);
    w.U8(skipCount);
    return Action(kActionWaitForFrame, w.bytes());
}

ActionAssembler& ActionAssembler::SetTarget(std::string_view name) {
    BitWriter w;
    w.String(name);
    return Action(kActionSetTarget, w.bytes());
}

ActionAssembler& ActionAssembler::GoToLabel(std::string_view label) {
    BitWriter w;
    w.String(label);
    return Action(kActionGoToLabel, w.bytes());
}

ActionAssembler& ActionAssembler::WaitForFrame2(uint8_t skipCount) {
    BitWriter w;
    w.U8(skipCount);
    return Action(kActionWaitForFrame2, w.bytes());
}

ActionAssembler& ActionAssembler::Push(std::string_view text) {
    BitWriter w;
    // A type byte leads the pushed value: 0 for a string here, 1 for a float in the other
    // overload.
    w.U8(0);
    w.String(text);
    return Action(kActionPush, w.bytes());
}

ActionAssembler& ActionAssembler::Push(float value) {
    BitWriter w;
    w.U8(1);
    w.Float(value);
    return Action(kActionPush, w.bytes());
}

ActionAssembler& ActionAssembler::GetURL2(uint8_t method) {
    BitWriter w;
    w.U8(method);
    return Action(kActionGetURL2, w.bytes());
}

// Call has no payload, yet its code is above 0x80, so Finish still writes a length of 0 after it
// and Op would refuse it.
ActionAssembler& ActionAssembler::Call() { return Action(kActionCall, {}); }

ActionAssembler& ActionAssembler::GotoFrame2(bool play, std::optional<uint16_t> sceneBias) {
    BitWriter w;
    // Bit 0 is the play flag and bit 1 says that a scene bias follows. Playing with a bias of 5
    // gives 0x03 and then the 16-bit 5; without a bias the flag byte stands alone.
    w.U8((sceneBias ? 0x02 : 0) | (play ? 0x01 : 0));
    if (sceneBias) w.U16(*sceneBias);
    return Action(kActionGotoFrame2, w.bytes());
}

ActionAssembler& ActionAssembler::Jump(std::string_view label) {
    // The two zero bytes hold the place of the 16-bit offset, so that the layout pass counts the
    // right size before the target is known.
    Action(kActionJump, Bytes(2, 0));
    items_.back().target = std::string(label);
    return *this;
}

ActionAssembler& ActionAssembler::If(std::string_view label) {
    Action(kActionIf, Bytes(2, 0));
    items_.back().target = std::string(label);
    return *this;
}

// A label is an item without bytes: it marks the position of whatever action is added next, or of
// the closing 0 if none follows.
ActionAssembler& ActionAssembler::Label(std::string_view name) {
    Item item;
    item.isLabel = true;
    item.label = std::string(name);
    items_.push_back(std::move(item));
    return *this;
}

Bytes ActionAssembler::Finish() const {
    // Lay the actions out, then fill in the branch offsets.
    std::map<std::string, size_t> labels;
    // For each item, the position just after it, from which branch offsets are counted.
    std::vector<size_t> ends(items_.size(), 0);
    size_t pos = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.isLabel) {
            // A label gets the position reached so far; emplace fails on a repeated name, which is
            // an error even when no branch uses it.
            if (!labels.emplace(item.label, pos).second) throw std::invalid_argument("label defined twice: " + item.label);
        } else {
            // A short action takes 1 byte, a long one 1 for the code, 2 for the length and then
            // its data. This must match what the second pass writes, or the branch offsets go
            // wrong.
            pos += 1 + (item.code >= 0x80 ? 2 + item.data.size() : 0);
        }
        ends[i] = pos;
    }
    BitWriter w;
    for (size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (item.isLabel) continue;
        w.U8(item.code);
        if (item.code < 0x80) continue;
        w.U16(static_cast<uint32_t>(item.data.size()));
        if (!item.target.empty()) {
            auto it = labels.find(item.target);
            if (it == labels.end()) throw std::invalid_argument("unknown label: " + item.target);
            // A branch takes 5 bytes, so a Jump at position 0 to a label at position 0 has its end
            // at 5 and gets offset -5; a label right after the branch gives 0.
            const long offset = static_cast<long>(it->second) - static_cast<long>(ends[i]);
            // The offset field is a signed 16-bit number, so a farther target cannot be expressed.
            if (offset < -32768 || offset > 32767) throw std::invalid_argument("branch too far");
            w.S16(static_cast<int32_t>(offset));
        } else {
            w.Append(item.data);
        }
    }
    w.U8(kActionEnd);
    return w.bytes();
}

}  // namespace swf::gen
