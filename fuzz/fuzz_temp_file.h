#pragma once
// The one file a fuzz target writes each input to: a name of its own in the
// temporary directory, removed when the fuzzer ends.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/drives.h"

struct FuzzTempFile {
    explicit FuzzTempFile(const char* prefix, const char* suffix = "")
        : host((std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device()()) + suffix))
                   .string()) {
        sys::toSystem(host, systemPath);
    }
    ~FuzzTempFile() {
        std::error_code ec;
        std::filesystem::remove(host, ec);
    }
    std::string host;
    std::string systemPath;
};
