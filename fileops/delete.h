#pragma once
// The deletion primitives shared by Delete, the move engine, file find and the
// archive operations. Results: 1 deleted, 0 not deleted (skipped, kept or not
// found), -1 cancel.
#include "fileops/file_item.h"

enum DeleteMode : int {
    DELETE_SINGLE = 0,      // the window is shown and closed at the end
    DELETE_SERIES = 1,      // one of a series: the window stays
    DELETE_CLOSE = 2,       // closes the window only
    DELETE_SILENT = 3,      // no window is made
    DELETE_SILENT_ALL = 4,  // silent; read-only files go too and a missing file is no error
};

int deleteFile(const char* name, int mode);
// descriptions: the file's line is removed from its directory's description file.
int deleteFileItem(const FileItem& item, int mode, bool descriptions = true);
// An empty directory is removed; a non-empty one goes to the non-empty question.
int deleteDirectory(const char* path);
// Everything inside the directory, then the directory; 0 or -1 when stopped.
int deleteTreeContents(const char* path);

// While a tree deletion runs, directories that are not empty stay without a question.
int& treeDeletionDepth();
