/*
 * Adds texts to numbered history lists, moving a repeated text to the end. fieldHistories gives
 * the bound record, or a static one while none is bound. Binding copies nothing, so texts added
 * before it stay behind in the earlier record.
 */
#include "dialogs/field_histories.h"

namespace {
FieldHistories* boundFieldHistories = nullptr;
}

void bindFieldHistories(FieldHistories* record) { boundFieldHistories = record; }

FieldHistories& fieldHistories() {
    static FieldHistories unbound;
    return boundFieldHistories ? *boundFieldHistories : unbound;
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
            // The entry now at the cursor is looked at next; next() would step past it.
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

namespace {
FieldHistoryKeeper fieldHistoryKeeper = nullptr;
}

void setFieldHistoryKeeper(FieldHistoryKeeper keeper) { fieldHistoryKeeper = keeper; }

void rememberFieldText(int n, const char* text)
{
    if (!text || !*text || !fieldHistory(n)) return;
    addToHistory(n, text);
    if (fieldHistoryKeeper) fieldHistoryKeeper(text, n);
}
