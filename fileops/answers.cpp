/*
 * Keeps the one set of answers that all callers share, and fills or clears it.
 */
#include "fileops/answers.h"

#include <cstring>

#include "foundation/estring.h"
#include "panels/panel_state.h"
#include "foundation/config.h"

FileAnswers& answers() {
    static FileAnswers a;
    return a;
}

// The two source flags stay as they are.
void resetAnswers() {
    FileAnswers& a = answers();
    a.overwriteAll = 0;
    a.mergeAll = false;
    a.readOnlyAll = 0;
    a.treeAll = false;
    a.forceDelete = false;
}

void setSourceFlags(const PanelState& source) {
    FileAnswers& a = answers();
    a.sourceIsCdfs = Estring::compare(source.fsName, "CDFS") == 0;
    // A substring test, as the setting lists names separated by blanks.
    Estring filter = Estring(config().CaseFilter.c_str()).upper();
    Estring name = Estring(source.fsName).upper();
    // An empty name is ruled out first, because strstr finds an empty string in any filter.
    a.sourceCaseFiltered = !name.empty() && std::strstr(filter.c_str(), name.c_str()) != nullptr;
}
