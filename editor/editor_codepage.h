#pragma once
// Byte tables between the editor's translation code page and the system's,
// built once per code page (one translation per byte instead of one per row).
#include <cstdint>

// Text bytes to system bytes for display; null when no translation applies.
const uint8_t* editorToSystemMap();
// Typed or pasted system bytes to text bytes, 0x7F where the code page has no
// such character; null when no translation applies.
const uint8_t* editorFromSystemMap();
