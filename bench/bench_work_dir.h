#pragma once
// The work folder of one bench program and the plain tools it is measured
// against: a folder under $VN_BENCH_DIR (else /tmp) named after the program
// and its process, removed when the program ends.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench_work {

inline std::filesystem::path folder(const char* tag) {
    const char* d = std::getenv("VN_BENCH_DIR");
    // Appended piece by piece: GCC 12 warns (wrongly) about a chain of + here.
    std::string name = "vn-bench-";
    name.append(tag).append("-").append(std::to_string(::getpid()));
    std::filesystem::path p = std::filesystem::path(d && *d ? d : "/tmp") / name;
    std::filesystem::create_directories(p);
    return p;
}

// Made first, so that the folder's path outlives it: a static is destroyed
// before the objects made ahead of it.
template <const std::filesystem::path& (*Base)()>
struct Cleanup {
    Cleanup() { Base(); }
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(Base(), ec);
    }
};

// Runs a tool with its arguments (no shell); its exit status, -1 when it did not end normally.
inline int run(const std::vector<std::string>& args) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace bench_work
