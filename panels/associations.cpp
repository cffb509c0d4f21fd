/*
 * The four accessors read one bound pointer at each call, so rebinding redirects them all and
 * binding null returns to the local set; parseColour works on its arguments alone.
 */
#include "panels/associations.h"

#include <cstring>

namespace {

AssociationLists* bound = nullptr;

AssociationLists& lists()
{
    if (!bound) {
        static AssociationLists unbound;
        return unbound;
    }
    return *bound;
}

}  // namespace

void bindAssociationLists(AssociationLists* l) { bound = l; }
AssociationSet& associations() { return lists().programs; }
AssociationSet& viewerAssociations() { return lists().viewers; }
AssociationSet& editorAssociations() { return lists().editors; }
AssociationSet& colourAssociations() { return lists().colours; }

// From 0x07, "bright red on blue" goes to 0x08, then 0x0C; "on" clears the high half and blue adds
// 0x10, giving 0x1C.
uint8_t parseColour(const char* phrase, uint8_t attribute) {
    static const char* const colourWords[] = {"bla", "blu", "gre", "cya", "red", "mag", "yel", "whi"};
    bool background = false;
    bool foregroundCleared = false;
    const char* s = phrase ? phrase : "";
    while (*s) {
        while (*s == ' ') ++s;
        if (!*s) break;
        char word[4] = {};
        int n = 0;
        for (; *s && *s != ' '; ++s)
            if (n < 3) word[n++] = (*s >= 'A' && *s <= 'Z') ? char(*s + 32) : *s;
        if (std::strcmp(word, "on") == 0) {
            background = true;
            attribute &= 0x0F;
            continue;
        }
        // Cleared only once so that "bright" and "red" add up; a phrase starting with "on" keeps
        // the old foreground, but an unknown word before it still clears it.
        if (!background && !foregroundCleared) {
            attribute &= 0xF0;
            foregroundCleared = true;
        }
        if (std::strcmp(word, "bri") == 0) {
            attribute |= background ? 0x80 : 0x08;
            continue;
        }
        for (int i = 0; i < 8; ++i)
            if (std::strcmp(word, colourWords[i]) == 0) attribute |= background ? i << 4 : i;
    }
    return attribute;
}
