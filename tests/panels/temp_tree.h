#pragma once
// A temporary directory tree on the host for the directory-model tests, with
// its system path (the drive table maps the host root to C:).
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/drives.h"

class TempTree {
public:
    TempTree()
    {
        std::random_device rd;
        host = std::filesystem::temp_directory_path() /
               ("vn-h4-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(host);
        sys::resetDrives();
        sys::toSystem(host.string(), system);
    }
    ~TempTree()
    {
        std::error_code ec;
        std::filesystem::remove_all(host, ec);
    }
    void file(const std::string& rel, size_t size = 0)
    {
        std::filesystem::create_directories((host / rel).parent_path());
        std::ofstream out(host / rel, std::ios::binary);
        out << std::string(size, 'x');
    }
    void dir(const std::string& rel) { std::filesystem::create_directories(host / rel); }
    // Sets the modification time to `minutesAgo` minutes before a fixed moment.
    void age(const std::string& rel, int minutesAgo)
    {
        auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
        std::filesystem::last_write_time(host / rel, base - std::chrono::minutes(minutesAgo));
    }
    std::string sysPath(const std::string& rel = "") const
    {
        if (rel.empty())
            return system;
        std::string p = system + "\\" + rel;
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return p;
    }

    std::filesystem::path host;
    std::string system;
};
