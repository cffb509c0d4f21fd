/*
 * Keeps two bounded lists of distinct strings, each built on first use and shared by every later
 * caller.
 */
#include "shell/dir_history.h"

#include <algorithm>

void HistoryList::add(const std::string& text)
{
    auto same = std::find(items_.begin(), items_.end(), text);
    if (same != items_.end())
        items_.erase(same);
    items_.push_back(text);
    // A limit of 0 leaves the list empty, dropping even the new text.
    while (items_.size() > limit_)
        items_.erase(items_.begin());
}

void HistoryList::dropNewestIf(const std::string& text)
{
    if (!items_.empty() && items_.back() == text)
        items_.pop_back();
}

HistoryList& directoryHistory()
{
    static HistoryList list(100);
    return list;
}

HistoryList& commandHistory()
{
    static HistoryList list(100);
    return list;
}
