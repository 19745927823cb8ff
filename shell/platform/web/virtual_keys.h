// The virtual-key code of a DOM key (KeyboardEvent.code, the key's place on
// the keyboard), as the Win32 table gives it. Any thread; no state.
#pragma once

// 0 for a key that has no virtual-key code here.
int VirtualKeyFromDomCode(const char* code);
