#pragma once
// Makes every later open of this process fail (too many open files): a code
// page converter iconv has not loaded yet then cannot be loaded, which is how
// a translation really fails. For a child process only: there is no way back.
#include <sys/resource.h>
#include <unistd.h>

inline void useUpFileDescriptors() {
    const int next = ::dup(0);
    ::close(next);
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = rlim_t(next);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}
