#pragma once
// The engine under Copy and Move/Rename: one file or one whole directory tree
// per call, with the questions (overwrite, merge), the error prompt (Retry,
// Skip, Cancel) and the progress window.
//
// Results of the per-item operations: 0 done; a positive value not done (the
// command goes on); -1 cancel the command. copyItem gives a system result, 0,
// -1 for cancel or skippedItem when the user chose to skip.
//
// Nothing is lost: a file is copied to a temporary name beside its target and
// renamed onto it only when whole; a move across file systems deletes the
// source only after that; a failure or a stop removes the partial copy.
#include "fileops/copy_progress.h"
#include "fileops/file_item.h"
#include "foundation/std_file.h"

constexpr int skippedItem = 65536;

int copyItemWithPrompt(const FileItem& source, const FileItem& target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions);
int moveItemWithPrompt(const FileItem& source, const FileItem& target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions);
int copyItem(const FileItem& source, const FileItem& target, bool overwrite, bool move, CopyProgress* progress,
             StdFile& descriptions);

// The same for names (relative to the current directory, or full); a name that
// does not resolve gives the information box "Invalid Path" and -1.
int copyItemWithPrompt(const char* source, const char* target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions);
int moveItemWithPrompt(const char* source, const char* target, int n, int count, CopyProgress* progress,
                       StdFile& descriptions);

// The choices of a Copy or Move command. Everyone else copies as the engine
// always did: links as links, attributes kept, hard links not looked for.
struct CopyOptions {
    bool followLinks = false;     // a symbolic link gives a copy of what it points to (copy only)
    bool keepAttributes = true;   // modes, owner, times and extended attributes
    bool keepHardLinks = false;   // names of one file in what is copied stay names of one copy
};

// The options in force from construction to destruction (one command), with a
// fresh memory of the files that have more than one name.
class CopyOptionsScope {
public:
    explicit CopyOptionsScope(const CopyOptions& options);
    ~CopyOptionsScope();
    CopyOptionsScope(const CopyOptionsScope&) = delete;
    CopyOptionsScope& operator=(const CopyOptionsScope&) = delete;

private:
    CopyOptions saved_;
};

// What the overwrite question tells of a file: its size and the host time of
// its last change.
struct OverwriteFacts {
    uint64_t size = 0;
    int64_t modified = 0;
};

// "File already exists, Overwrite?" about targetName, with the standing
// answers "All" and "None" of the command (answers.h): 1 overwrite, 0 leave
// it, -1 cancel the command. With both facts the box shows the size and date
// of the new file and of the existing one below the name.
int askOverwrite(const char* targetName, const OverwriteFacts* incoming = nullptr,
                 const OverwriteFacts* existing = nullptr);

// Bytes a copy moves per step between progress updates and stop checks.
constexpr uint64_t copyChunkBytes = 8u << 20;
