// The pool under the load of a 100,000-entry directory listing: many small
// blocks taken in a row, then freed in listing order or shuffled; and under an
// editor's load: a line per block, lines replaced by longer or shorter ones.
// "fragmentation" is the committed memory over what the blocks in use cover
// (headers included), taken at the end of each benchmark.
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

double fragmentation(MemoryPool& pool) {
    uint32_t used = pool.usedBytes();
    return used ? double(pool.committedBytes()) / used : 0;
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
    state.counters["fragmentation"] = fragmentation(pool);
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
    state.counters["fragmentation"] = fragmentation(pool);
}
BENCHMARK(BM_ListingInterleaved)->Unit(benchmark::kMillisecond);

// An editor with a 1,000,000-line file: each pass replaces a tenth of the lines,
// at random, with a line up to 40 bytes longer or shorter.
void BM_EditorLinesReplaced(benchmark::State& state) {
    MemoryPool pool(MemoryPool::defaultRange);
    constexpr int lines = 1000000;
    std::mt19937 rng(3);
    std::vector<void*> text(lines);
    std::vector<size_t> length(lines);
    unsigned error = 0;
    for (int i = 0; i < lines; ++i) text[i] = pool.allocate(length[i] = 10 + rng() % 70, error);
    for (auto _ : state) {
        for (int k = 0; k < lines / 10; ++k) {
            size_t i = rng() % lines;
            size_t n = length[i] + rng() % 81;
            n = n > 40 ? n - 40 : 1;
            void* p = pool.allocate(n, error);
            pool.release(text[i]);
            text[i] = p;
            length[i] = n;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines / 10);
    state.counters["fragmentation"] = fragmentation(pool);
}
BENCHMARK(BM_EditorLinesReplaced)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
