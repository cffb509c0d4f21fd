/*
 * Starts the clock at construction, lets throttled update calls open and refresh the window and
 * poll Esc, and closes the window on destruction.
 */
#include "archives/extraction_progress.h"

#include <utility>

#include "foundation/os_services.h"
#include "screen/input.h"

namespace {
constexpr double openAfter = 0.3;  // seconds of work before the window shows
constexpr double checkEvery = 0.05;
}  // namespace

ExtractionProgress::ExtractionProgress(std::string archive, std::string target, uint64_t total)
    : archive_(std::move(archive)), target_(std::move(target)) {
    progress_.total = total;
    progress_.startTime = secondsNow();
}

ExtractionProgress::~ExtractionProgress() {
    if (progress_.window) closeProgressWindow(progress_);
}

bool ExtractionProgress::update(uint64_t done) {
    const double now = secondsNow();
    // A call within 0.05 s of the last check returns true at once, leaving done and Esc to a later
    // call.
    if (now - lastCheck_ < checkEvery) return true;
    lastCheck_ = now;
    progress_.done = done;
    // With a total of 0 no window opens, but Esc is still polled below.
    if (!progress_.window && now - progress_.startTime >= openAfter && progress_.total != 0)
        setupProgressWindow(progress_, "Extracting", archive_.c_str(), target_.c_str(), 0, 0, false);
    showCopyProgress(&progress_);
    return !escPressed();
}
