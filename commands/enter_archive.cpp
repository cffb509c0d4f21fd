#include "commands/enter_archive.h"

#include "archives/archive.h"
#include "commands/change_dir.h"
#include "foundation/estring.h"
#include "panels/panel_state.h"

bool enterArchive(PanelState* both, int side, const DirEntry& file) {
    PanelState& p = both[side];
    if (p.archive || file.isDirectory()) return false;
    const Estring path = Estring(p.path).withBackslash() + file.name;
    Archive* archive = new Archive(path, nullptr);
    if (archive->status != 0) {
        delete archive;
        return false;
    }
    // With the archive linked, the panel path that ends in the file's name lies
    // inside the archive, so the ordinary change of directory lists its top level.
    p.archive = archive;
    changePanelDir(both, side, file.name);
    return true;
}
