// The pool under the load of a 100,000-entry directory listing: many small
// blocks taken in a row, then freed in listing order or shuffled.
#include "foundation/memory_pool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

constexpr int entries = 100000;

std::vector<size_t> entrySizes() {
    std::mt19937 rng(1);
    std::vector<size_t> sizes(entries);
    for (size_t& s : sizes) s = 32 + 4 + rng() % 40;  // head + a name of 4 to 43 bytes
    return sizes;
}

void BM_ListingAllocateThenFree(benchmark::State& state) {
    MemoryPool pool(MemoryPool::defaultRange);
    std::vector<size_t> sizes = entrySizes();
    std::vector<void*> blocks(entries);
    unsigned error = 0;
    for (auto _ : state) {
        for (int i = 0; i < entries; ++i) blocks[i] = pool.allocate(sizes[i], error);
        for (int i = 0; i < entries; ++i) pool.release(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_ListingAllocateThenFree)->Unit(benchmark::kMillisecond);

// Re-reading a directory while the old listing is freed in sort order (random
// with respect to the allocation order).
void BM_ListingRereadShuffledFrees(benchmark::State& state) {
    MemoryPool pool(MemoryPool::defaultRange);
    std::vector<size_t> sizes = entrySizes();
    std::vector<void*> blocks(entries);
    unsigned error = 0;
    std::mt19937 rng(2);
    for (int i = 0; i < entries; ++i) blocks[i] = pool.allocate(sizes[i], error);
    for (auto _ : state) {
        std::shuffle(blocks.begin(), blocks.end(), rng);
        for (int i = 0; i < entries; ++i) pool.release(blocks[i]);
        for (int i = 0; i < entries; ++i) blocks[i] = pool.allocate(sizes[i], error);
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_ListingRereadShuffledFrees)->Unit(benchmark::kMillisecond);

// Interleaved: half the old listing still allocated while a new one is built.
void BM_ListingInterleaved(benchmark::State& state) {
    MemoryPool pool(MemoryPool::defaultRange);
    std::vector<size_t> sizes = entrySizes();
    std::vector<void*> blocks(entries);
    unsigned error = 0;
    for (int i = 0; i < entries; ++i) blocks[i] = pool.allocate(sizes[i], error);
    for (auto _ : state) {
        for (int i = 0; i < entries; i += 2) pool.release(blocks[i]);
        for (int i = 0; i < entries; i += 2) blocks[i] = pool.allocate(sizes[(i + 1) % entries], error);
    }
    state.SetItemsProcessed(state.iterations() * entries / 2);
}
BENCHMARK(BM_ListingInterleaved)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
