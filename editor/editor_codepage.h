#pragma once
// Byte tables between the editor's translation code page and the system's,
// built once per code page (one translation per byte instead of one per row).
#include <cstdint>
#include <string>

// Under a UTF-8 system with a single-byte translation code page the tables
// cannot hold the translation: each text byte stands for the code point
// editorUnicodeMap gives it, and text moves between the two by
// editorTextFromSystem / editorTextToSystem. The byte maps are then null.
const uint32_t* editorUnicodeMap();
std::string editorTextFromSystem(const std::string& systemText);
std::string editorTextToSystem(const std::string& text);

// Text bytes to system bytes for display; null when no translation applies.
const uint8_t* editorToSystemMap();
// Typed or pasted system bytes to text bytes, 0x7F where the code page has no
// such character; null when no translation applies.
const uint8_t* editorFromSystemMap();
