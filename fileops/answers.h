#pragma once
// The answers that hold for the rest of one command ("All", "None") and the
// flags taken from the source panel's file system when a command starts.
#include <cstdint>

struct PanelState;

struct FileAnswers {
    int8_t overwriteAll = 0;   // "File already exists, Overwrite?": 0 ask, 1 yes to all, -1 no to all
    bool mergeAll = false;     // "All" to "Directory already exists, merge with source?"
    int8_t readOnlyAll = 0;    // the read-only questions: 0 ask, 1 yes to all, -1 no to all
    bool treeAll = false;      // "All" to the non-empty directory question
    bool forceDelete = false;  // "No Undelete": files are removed, never kept in the trash
    bool toTrash = false;      // this Delete command sends its files to the trash ("Delete to Trash")
    bool sourceIsCdfs = false;        // copies lose the read-only attribute
    bool sourceCaseFiltered = false;  // names found inside copied directories are lower-cased
};

FileAnswers& answers();
// Clears the answer memory (the start of every copy or move command).
void resetAnswers();
// Sets the two source flags from the panel's file-system name.
void setSourceFlags(const PanelState& source);
