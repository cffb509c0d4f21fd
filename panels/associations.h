#pragma once
// The four association lists the ini file fills: "[Associations]" (programs by
// file), "[Viewer Associations]", "[Editor Associations]" and "[Colours]" (panel
// colours by file), and the colour phrases of the last.
#include <cstdint>

#include "panels/association_set.h"

struct AssociationLists {
    AssociationSet programs;
    AssociationSet viewers;
    AssociationSet editors;
    AssociationSet colours;
};

// The session's lists; until a session binds its own, a set of this process's.
void bindAssociationLists(AssociationLists* lists);
AssociationSet& associations();
AssociationSet& viewerAssociations();
AssociationSet& editorAssociations();
AssociationSet& colourAssociations();

// A colour phrase such as "bright red on blue" applied to a starting attribute.
uint8_t parseColour(const char* phrase, uint8_t attribute);
