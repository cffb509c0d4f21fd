#pragma once
// What an archiver left in the private directory of an extraction, judged
// by the listing. A member file there at another size than the listed one
// is the one the archiver was writing when it stopped (the disk full, the
// archiver killed); it is removed before anything is moved into place, so
// that no partial file ever gets a final name.
#include <string>
#include <vector>

class Archive;

struct ExtractionCheck {
    std::vector<std::string> partial;  // removed, stored names in listing order
    std::vector<std::string> missing;  // not there at all
};

// The file members the taken entries stand for (their stored names: a file,
// or a directory and every member below it), less those in skipped, looked
// for below stagingHost (the directory the archiver wrote into).
ExtractionCheck checkExtracted(const Archive& a, const std::vector<std::string>& taken,
                               const std::string& stagingHost, const std::vector<std::string>& skipped);
