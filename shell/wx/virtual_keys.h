// The toolkit's key codes as the virtual-key codes that the design view and
// the movie player take.
#pragma once

#include <cstdint>

// The virtual-key code of a named key (the arrows, Page Up and Down, Home,
// End, Insert, Delete, Backspace, Tab, Return, Escape, from the main keys
// or the keypad); 0 for every other key. A key that types a character is
// never one of them: its code is the character itself, and "." (0x2E) or
// "(" (0x28) would otherwise read as Delete or Down.
uint32_t VirtualKeyOf(int toolkitKeyCode);
