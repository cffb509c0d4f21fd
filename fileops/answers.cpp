/*
 * Holds the single shared FileAnswers; resetAnswers leaves the two source flags alone, so
 * copyMoveCommand follows it with setSourceFlags before any item is copied or moved.
 */
#include "fileops/answers.h"

#include "foundation/estring.h"
#include "panels/panel_state.h"
#include "foundation/config.h"

FileAnswers& answers() {
    static FileAnswers a;
    return a;
}

void resetAnswers() {
    FileAnswers& a = answers();
    a.overwriteAll = 0;
    a.mergeAll = false;
    a.readOnlyAll = 0;
    a.treeAll = false;
    a.forceDelete = false;
    a.toTrash = false;
}

void setSourceFlags(const PanelState& source) {
    FileAnswers& a = answers();
    a.sourceIsCdfs = Estring::compare(source.fsName, "CDFS") == 0;
    a.sourceCaseFiltered = caseFilterNames(source.fsName);
}
