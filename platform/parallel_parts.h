#pragma once
// Runs work(from, to) over [0, n) in a few parts on threads of their own, the
// first part on the calling thread; returns when every part is done. Small
// ranges are done in one part on the calling thread. Used where a listing asks
// the kernel one question per entry: the questions are independent, and the
// answers land at their own index, so the order of the results is unchanged.
#include <cstddef>
#include <thread>
#include <vector>

namespace sys {

constexpr size_t parallelMinPart = 512;  // entries below which another thread does not pay
constexpr unsigned parallelMaxParts = 4;

template <class Work>
void runInParts(size_t n, Work work) {
    unsigned parts = std::thread::hardware_concurrency();
    if (parts > parallelMaxParts) parts = parallelMaxParts;
    if (parts > n / parallelMinPart) parts = unsigned(n / parallelMinPart);
    if (parts <= 1) {
        work(size_t(0), n);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    const size_t each = (n + parts - 1) / parts;
    for (unsigned p = 1; p < parts; ++p) {
        const size_t from = p * each, to = from + each < n ? from + each : n;
        if (from >= to) break;
        helpers.emplace_back([&work, from, to] { work(from, to); });
    }
    work(size_t(0), each < n ? each : n);
    for (std::thread& t : helpers) t.join();
}

}  // namespace sys
