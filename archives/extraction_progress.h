#pragma once
// The window of an extraction done in-process by libarchive: "Extracting",
// the archive, "to", the target, a bar of the bytes written of the listing's
// sizes and the times. It opens only once the work has taken a moment, so a
// small member comes out without a flash; Esc (or the break key) stops it.
#include <cstdint>
#include <string>

#include "fileops/copy_progress.h"

class ExtractionProgress {
public:
    ExtractionProgress(std::string archive, std::string target, uint64_t total);
    ~ExtractionProgress();
    ExtractionProgress(const ExtractionProgress&) = delete;
    ExtractionProgress& operator=(const ExtractionProgress&) = delete;
    // After each block written: false when the user asked to stop.
    bool update(uint64_t done);

private:
    std::string archive_, target_;
    CopyProgress progress_;
    double lastCheck_ = 0;  // when the keyboard was last looked at
};
