#pragma once
// The operations that take members out of an archive or change it, through
// the external archivers of the settings: copying and moving between an
// archive panel and a directory, deleting members, making a new archive of
// tagged files, taking out one member to view or edit it (and putting an
// edited copy back), entering an archive inside an archive, and reading an
// archive again after a change.
//
// Nothing is lost and nothing is written where it should not be: members are
// extracted into a new private directory, checked, and only then moved into
// place with the copy engine; an archive is changed on a copy beside it that
// replaces it only when the archiver succeeded.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "archives/archiver_command.h"
#include "foundation/estring.h"

class Archive;
class ListingSource;
struct ArchiverProgram;
struct DirEntry;
struct PanelState;

// Runs the archiver of `call` (its command and archive set) over the tagged
// entries of the panel, or its cursor entry: the entries are untagged and
// get their previously-tagged mark. Extracting uses the extraction DirSpec and
// list-file switch, else those for adding and deleting. With `scope`, a
// directory is named member by member when the dirSpec is empty, and (when
// extracting) members that are not safe to write are left out and added to
// skipped. With `chosen`, the entries it holds go by the parts given there
// (names of files only; none: the entry is left out). A name a list file
// cannot hold (a line feed or carriage return in it) goes on the command
// line. 0, or the exit code above the tolerated one (-1: not started).
using ChosenParts = std::map<const DirEntry*, std::vector<ArchiverPart>>;
int runArchiver(const ArchiverCall& call, const char* memberPrefix, PanelState& panel,
                const ArchiverProgram& record, bool extracting, const Archive* scope = nullptr,
                std::vector<std::string>* skipped = nullptr, const ChosenParts* chosen = nullptr);

// A member of the archive's current directory taken out to the archive's
// temporary directory: the copy's full system path, or empty after the
// error was shown.
Estring extractMember(Archive& a, const char* name);
// The same for a member by its path inside the archive ("dir\name").
Estring extractStoredMember(Archive& a, const char* innerPath);
// Puts the extracted member back when it was changed. True when nothing
// needed doing or it was put back.
bool updateMember(Archive& a);
// After the viewer or editor on a member of the panel's archive ended: the
// member is put back at once when it was changed (the archiver's output on
// the terminal, a message naming the member when it fails) and the archive
// is read again, so that the panel and the file on disk show the edit.
void putBackEditedMember(PanelState& panel);
// What an Archive does with its temporary directory when it goes: the
// edited member back, then the directory removed (kept, with its path
// shown, when an edited copy could not be put back).
void releaseArchiveTemp(Archive& a);

// The archive of the panel read again (after a change); -1 when it cannot
// be read, and the panel has left it.
int reopenArchive(PanelState& panel);

// F5 and F6 when either panel shows an archive.
void copyWithArchive(PanelState* both, int source, bool move);
// The parts of F5/F6 after the dialog: the taken entries of an archive
// panel extracted into dest (a directory, system path), or the taken files
// of a directory panel added to the other panel's archive; moving deletes
// the sources when all went well.
void extractToDirectory(PanelState* both, int source, const Estring& dest, bool move);
void addToArchive(PanelState* both, int source, bool move);
// The taken members deleted without a question, and the archive re-read.
void deleteTakenMembers(PanelState& panel);
// A new archive (or more files in an existing one) of the kind, named
// `name` (system path; the archiver adds its extension), from the taken
// entries of a directory panel. 0, or -1 when it was not made.
int makeArchive(PanelState& panel, const Estring& name, int kind);

// F8 in an archive panel, after the Delete command's questions: the tagged
// members (or the cursor member) deleted, and the archive re-read.
void deleteMembers(PanelState& panel);
// Shift-F7: a new archive of the tagged files (" Compress Files "). 0, or -1
// when the panel shows no files to put in one.
int compressFiles(PanelState& panel);
// The archive kind last chosen in the compress dialog.
int32_t& lastCompressKind();

// Sums over a directory inside the archive for the size count: files and
// bytes below it and the distinct directories; the bytes are the result.
uint64_t directoryTotals(Archive& a, const char* dir, uint64_t& files, uint64_t& directories);
// The same for the size count of a panel showing the archive.
uint64_t archiveDirectoryTotals(ListingSource& archive, const char* dir, uint64_t& files,
                                uint64_t& directories);

// An archive file opened for a panel, inside `outer` when it was taken out
// of it; null when it is no archive a reader knows. Entering it tells the
// user about members its listing leaves out.
ListingSource* openArchiveFile(const char* file, ListingSource* outer);

// A member of an open archive opened as an archive inside it (the member
// taken out first); null when there is no such file member or it is no
// archive.
ListingSource* openMemberArchive(ListingSource& outer, const char* innerPath);
