// The toolkit's key codes as the view and the player take them, without a
// display: every named key as its virtual key, every key that types a
// character as none (a "." must not read as Delete, nor "(" as Down).
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <string>
#include <vector>

#include "shell/vexo_view.h"
#include "shell/wx/virtual_keys.h"
#include "swf/viewer/flash_control.h"

namespace {

TEST(VirtualKeys, NamedKeysFromTheMainKeysAndTheKeypad) {
    struct Case {
        int code;
        uint32_t key;
    };
    const std::vector<Case> cases = {
        {WXK_PAGEUP, kKeyPageUp},       {WXK_NUMPAD_PAGEUP, kKeyPageUp},     {WXK_PAGEDOWN, kKeyPageDown},
        {WXK_NUMPAD_PAGEDOWN, kKeyPageDown}, {WXK_END, kKeyEnd},             {WXK_NUMPAD_END, kKeyEnd},
        {WXK_HOME, kKeyHome},           {WXK_NUMPAD_HOME, kKeyHome},         {WXK_LEFT, kKeyLeft},
        {WXK_NUMPAD_LEFT, kKeyLeft},    {WXK_UP, kKeyUp},                    {WXK_NUMPAD_UP, kKeyUp},
        {WXK_RIGHT, kKeyRight},         {WXK_NUMPAD_RIGHT, kKeyRight},       {WXK_DOWN, kKeyDown},
        {WXK_NUMPAD_DOWN, kKeyDown},    {WXK_DELETE, kKeyDelete},            {WXK_NUMPAD_DELETE, kKeyDelete},
        {WXK_BACK, kKeyBack},           {WXK_ESCAPE, kKeyEscape},            {WXK_RETURN, kVkReturn},
        {WXK_NUMPAD_ENTER, kVkReturn},  {WXK_TAB, kVkTab},                   {WXK_NUMPAD_TAB, kVkTab},
        {WXK_INSERT, kVkInsert},        {WXK_NUMPAD_INSERT, kVkInsert},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOf(c.code), c.key) << c.code;
    // Keys the view and the player do not use.
    for (int code : {WXK_NONE, WXK_F1, WXK_F5, WXK_SHIFT, WXK_CONTROL, WXK_ALT, WXK_MENU, WXK_NUMPAD0, WXK_NUMPAD_DECIMAL})
        EXPECT_EQ(VirtualKeyOf(code), 0u) << code;
}

TEST(VirtualKeys, NoKeyThatTypesACharacterIsACommandKey) {
    for (int c = 0x20; c <= 0x7E; ++c) EXPECT_EQ(VirtualKeyOf(c), 0u) << "character " << std::string(1, static_cast<char>(c));
    // Letters of other alphabets and signs, as the toolkit may report them.
    for (int c : {0xA3, 0xB5, 0xE9, 0xFC, 0x20AC, 0x3B1, 0x416, 0x4E2D}) EXPECT_EQ(VirtualKeyOf(c), 0u) << c;
}

}  // namespace
