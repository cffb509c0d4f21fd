#include "viewer/scan_window.h"

#include <cstring>

#include "viewer/random_file.h"

namespace {

constexpr uint32_t slack = 16;  // block scans may read a little past the end

// No larger than the file needs, so that a scan of many small files (file
// find) does not commit a large window for each.
uint32_t sizeFor(const RandomFile& file, uint32_t wanted) {
    uint64_t needed = (file.length + 4096) / 4096 * 4096;
    if (needed < wanted) wanted = static_cast<uint32_t>(needed);
    return wanted < slack ? slack : wanted;
}

}  // namespace

ScanWindow::ScanWindow(RandomFile& file, uint32_t windowSize)
    : size(sizeFor(file, windowSize)), file_(file), buffer_(new unsigned char[size + slack]) {
    bytes = buffer_;
}

ScanWindow::~ScanWindow() { delete[] buffer_; }

bool ScanWindow::load(uint64_t offset) {
    uint32_t got = 0;
    error = file_.scanRead(offset, buffer_, size, got);
    start = offset;
    count = error == 0 ? got : 0;
    std::memset(buffer_ + count, 0, slack);
    return count > 0;
}
