#pragma once
// Makes every later open of this process fail (too many open files): a code
// page converter iconv has not loaded yet then cannot be loaded, which is how
// a translation really fails. For a child process only: there is no way back.
#include <sys/resource.h>
#include <unistd.h>

// The sanitizers open files of their own in the child (their checks and
// reports), which fail once none are left: the tests that use this skip there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitizersNeedFiles = true;
#else
constexpr bool sanitizersNeedFiles = false;
#endif
#define SKIP_WHERE_SANITIZERS_NEED_FILES() \
    if (sanitizersNeedFiles) GTEST_SKIP() << "under the sanitizers a process without free file descriptors fails in them"

inline void useUpFileDescriptors() {
    const int next = ::dup(0);
    ::close(next);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(next);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
