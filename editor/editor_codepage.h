#pragma once
// Byte tables between the editor's translation code page and the system's,
// built once per code page (one translation per byte instead of one per row).
#include <cstdint>
#include <string>

// Under a UTF-8 system with a single-byte translation code page the tables
// cannot hold the translation: each text byte stands for the code point
// editorUnicodeMap gives it, and text moves between the two by
// editorTextFromSystem / editorTextToSystem. The byte maps are then null.
//
// A UTF-8 text on a single-byte screen (translation 1208 under, say, 437) goes
// by characters too (editorUtf8): each shows as the screen's byte for it
// (editorScreenByte), and text moves by the same two functions.
//
// Both ways a character the other side lacks becomes '?' (complete, when
// given, is then cleared) and a byte that is not UTF-8 stays itself.
const uint32_t* editorUnicodeMap();
bool editorUtf8OnByteScreen();
uint8_t editorScreenByte(uint32_t codePoint);
std::string editorTextFromSystem(const std::string& systemText, bool* complete = nullptr);
std::string editorTextToSystem(const std::string& text);

// Text bytes to system bytes for display; null when no translation applies.
const uint8_t* editorToSystemMap();
// Typed or pasted system bytes to text bytes, 0x7F where the code page has no
// such character; null when no translation applies.
const uint8_t* editorFromSystemMap();

// Tells the user that the text's code page has no `systemText` (a character
// typed, or the first one of a paste that it lacks) and what became of it;
// nothing is ever stored in its place.
void showMissingCharacter(const std::string& systemText, const char* outcome);
