#pragma once
// The directory history and the command history, kept in memory in order
// (oldest first, newest last). Storing them in the history file beside the
// program is the job of the history store; these lists are what it fills.
#include <string>
#include <vector>

class HistoryList {
public:
    explicit HistoryList(size_t limit) : limit_(limit) {}

    // An exactly equal entry is removed first, the text appended, and the
    // oldest entries dropped while there are more than the limit.
    void add(const std::string& text);
    // Removes the newest entry when it equals `text` exactly.
    void dropNewestIf(const std::string& text);
    void clear() { items_.clear(); }

    size_t count() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // i = 0 is the oldest.
    const std::string& at(size_t i) const { return items_[i]; }
    const std::string& newest() const { return items_.back(); }
    const std::vector<std::string>& items() const { return items_; }

private:
    size_t limit_;
    std::vector<std::string> items_;
};

// Directories left by changes of a panel's directory (at most 100).
HistoryList& directoryHistory();
// Commands run from the command line.
HistoryList& commandHistory();
