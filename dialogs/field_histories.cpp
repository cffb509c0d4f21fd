#include "dialogs/field_histories.h"

FieldHistories& fieldHistories() {
    static FieldHistories record;
    return record;
}

EstringStore* fieldHistory(int n) {
    if (n < 0 || n >= FIELD_HISTORY_COUNT) return nullptr;
    return &fieldHistories().lists[n];
}

void addToHistory(int n, const char* text) {
    EstringStore* list = fieldHistory(n);
    if (!list || !text || !*text) return;
    for (Estring* s = list->first(); s;) {
        if (*s == text) {
            list->removeCurrent();
            s = list->cursor < list->count ? list->at(list->cursor) : nullptr;
        } else {
            s = list->next();
        }
    }
    list->add(new Estring(text));
}

void resetFieldHistories() {
    for (auto& list : fieldHistories().lists) list.clear();
}
