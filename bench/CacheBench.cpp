// The hash cache against a hand-built LRU map (hits in a full cache, and a churn of new keys
// into a full cache), each at a million entries against itself at a thousand, and mask
// conversion against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <list>
#include <map>
#include <random>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "ZYRStd.h"
#include "zyr/std/caches/CZYRMaskCache.h"
#include "zyr/std/caches/IZYRCache.h"

namespace {

constexpr int32_t kEntries = 100000; // against the LRU map
constexpr int32_t kSmallEntries = 1000;
constexpr int32_t kLargeEntries = 1000000;
constexpr int32_t kReleaseQuota = 64;
constexpr unsigned char kChainLength = 4;
// A power of two, so i & (kProbes - 1) wraps the probe index cheaply through all 65536 probes.
constexpr size_t kProbes = 1 << 16;

// Deriving from _t_Nlink lets the cache chain entries, and match and add cast the link back to
// Entry.
struct Entry : ZYRStd::_t_Nlink {
    uint64_t key;
    uint64_t value;
};

class BenchCache final : public ZYRStd::IZYRCache {
public:
    explicit BenchCache(int32_t entries)
        : IZYRCache(0, entries, kReleaseQuota, kChainLength), pool_(sizeof(Entry), 4096) {
        hcSetPool(&pool_);
    }
    unsigned int hash(void* key) override {
        // Folds the high half into the low half; for key 0x0000000100000002 the cast keeps the low
        // 32 bits of 0x0000000100000003, giving 3.
        const uint64_t k = *static_cast<uint64_t*>(key);
        return static_cast<unsigned int>(k ^ (k >> 32));
    }
    bool match(ZYRStd::_t_Nlink* entry, void* key) override {
        return static_cast<Entry*>(entry)->key == *static_cast<uint64_t*>(key);
    }
    bool add(uint64_t key) {
        auto* entry = static_cast<Entry*>(hcGetEntry(&key, false));
        // A null entry makes add return false; the churn benchmark passes that result to
        // DoNotOptimize.
        if (!entry)
            return false;
        entry->key = key;
        // key + 1 matches what LruMap stores, so both sides read equal values.
        entry->value = key + 1;
        hcLinkEntry(hcGetHashHead(&key), entry);
        return true;
    }

private:
    ZYRStd::ZYRFixedSizePool pool_;
};

// The usual LRU: a list in use order, most recent first, and a map into it.
class LruMap {
public:
    struct Item {
        uint64_t key;
        uint64_t value;
    };
    Item* find(uint64_t key) {
        const auto found = index_.find(key);
        if (found == index_.end())
            return nullptr;
        // splice moves the hit node to the front in constant time without invalidating the
        // iterator kept in index_.
        order_.splice(order_.begin(), order_, found->second);
        return &*found->second;
    }
    explicit LruMap(size_t capacity) : capacity_(capacity) {}
    void add(uint64_t key) {
        // When full, the least recently used item at the back is erased from index_ and order_
        // before the new key goes in, so the size never passes capacity_.
        if (index_.size() >= capacity_) {
            index_.erase(order_.back().key);
            order_.pop_back();
        }
        order_.push_front({key, key + 1});
        index_.emplace(key, order_.begin());
    }

private:
    size_t capacity_;
    std::list<Item> order_;
    std::unordered_map<uint64_t, std::list<Item>::iterator> index_;
};

struct Keys {
    std::vector<uint64_t> resident; // distinct keys, as many as the cache holds
    std::vector<uint64_t> probes;   // random picks among them
};

// Distinct for every n (an odd multiplier is a bijection), and practically never one of the
// random resident keys.
uint64_t freshKey(uint64_t n) {
    // Multiplying by an odd constant modulo 2^64 and XOR with a constant are both bijections, so
    // different n always give different keys.
    return (n + 1) * 0x9E3779B97F4A7C15ull ^ 0x5DEECE66Dull;
}

Keys makeKeys(int32_t entries) {
    Keys k;
    // The fixed seed makes every run draw the same keys and probes for a given size.
    std::mt19937_64 random(4711);
    std::unordered_map<uint64_t, bool> seen;
    while (k.resident.size() < static_cast<size_t>(entries)) {
        const uint64_t key = random();
        // Repeated draws are rejected, so resident holds exactly `entries` distinct keys and fills
        // the cache to its size.
        if (seen.emplace(key, true).second)
            k.resident.push_back(key);
    }
    for (size_t i = 0; i < kProbes; ++i)
        k.probes.push_back(k.resident[random() % k.resident.size()]);
    return k;
}

const Keys& keys(int32_t entries) {
    // Key sets are built once per size and reused across repetitions, keeping the million-key
    // build out of the timed loops.
    static std::map<int32_t, Keys> built;
    auto found = built.find(entries);
    if (found == built.end())
        found = built.emplace(entries, makeKeys(entries)).first;
    return found->second;
}

// The cache's size is the benchmark's argument.
void BM_HashCache_Hit(benchmark::State& state) {
    const auto entries = static_cast<int32_t>(state.range(0));
    const Keys& k = keys(entries);
    BenchCache cache(entries);
    for (const uint64_t key : k.resident)
        cache.add(key);
    size_t i = 0;
    for (auto _ : state) {
        uint64_t key = k.probes[i++ & (kProbes - 1)];
        // Reading value through the result makes the lookup itself observable, so the compiler
        // cannot drop it.
        benchmark::DoNotOptimize(static_cast<Entry*>(cache.hcGetCachedEntry(&key))->value);
    }
}

void BM_LruMap_Hit(benchmark::State& state) {
    const auto entries = static_cast<int32_t>(state.range(0));
    const Keys& k = keys(entries);
    LruMap lru(static_cast<size_t>(entries));
    for (const uint64_t key : k.resident)
        lru.add(key);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lru.find(k.probes[i++ & (kProbes - 1)])->value);
}

// New keys into a full cache: every insert needs room.
void BM_HashCache_Churn(benchmark::State& state) {
    const auto entries = static_cast<int32_t>(state.range(0));
    const Keys& k = keys(entries);
    BenchCache cache(entries);
    for (const uint64_t key : k.resident)
        cache.add(key);
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(cache.add(freshKey(i++)));
}

void BM_LruMap_Churn(benchmark::State& state) {
    const auto entries = static_cast<int32_t>(state.range(0));
    const Keys& k = keys(entries);
    LruMap lru(static_cast<size_t>(entries));
    for (const uint64_t key : k.resident)
        lru.add(key);
    size_t i = 0;
    for (auto _ : state) {
        lru.add(freshKey(i++));
        // LruMap::add returns nothing, so ClobberMemory keeps the insertion from being optimised
        // away.
        benchmark::ClobberMemory();
    }
}

constexpr unsigned int kMaskSide = 2000;
// One bit per pixel: a 2000-pixel row takes 250 bytes, and 2000 rows make 500,000 source bytes.
constexpr unsigned int kSourceRow = kMaskSide / 8;

std::vector<unsigned char> maskSource() {
    std::vector<unsigned char> source(size_t{kSourceRow} * kMaskSide);
    std::mt19937 random(5);
    for (unsigned char& b : source)
        b = static_cast<unsigned char>(random());
    return source;
}

void BM_MaskConvert(benchmark::State& state) {
    std::vector<unsigned char> source = maskSource();
    ZYRStd::CZYRMaskCache cache(64);
    unsigned int size = 0;
    for (auto _ : state) {
        ZYRStd::ZYR_MaskRec* mask = cache.CreateBitmapMask(source.data(), kMaskSide, kSourceRow,
                                                           kMaskSide, size, false, false);
        benchmark::DoNotOptimize(mask->data);
        benchmark::ClobberMemory();
        // Each mask is deleted in the same iteration it was made in.
        cache.DeleteBitmapMask(mask);
    }
}

void BM_MaskMemcpy(benchmark::State& state) {
    const std::vector<unsigned char> source = maskSource();
    // The copy writes source.size() bytes, 500,000, so RESERVED_MASK_BYTES must be at least that.
    std::vector<unsigned char> target(ZYRStd::CZYRMaskCache::RESERVED_MASK_BYTES);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}

// Each Arg yields a name such as "BM_HashCache_Hit/100000", which is the form main's ratio pairs
// use.
BENCHMARK(BM_HashCache_Hit)
    ->Arg(kSmallEntries)
    ->Arg(kEntries)
    ->Arg(kLargeEntries)
    ->Repetitions(3)
    ->MinTime(0.2);
BENCHMARK(BM_LruMap_Hit)
    ->Arg(kSmallEntries)
    ->Arg(kEntries)
    ->Arg(kLargeEntries)
    ->Repetitions(3)
    ->MinTime(0.2);
BENCHMARK(BM_HashCache_Churn)
    ->Arg(kSmallEntries)
    ->Arg(kEntries)
    ->Arg(kLargeEntries)
    ->Repetitions(3)
    ->MinTime(0.2);
BENCHMARK(BM_LruMap_Churn)
    ->Arg(kSmallEntries)
    ->Arg(kEntries)
    ->Arg(kLargeEntries)
    ->Repetitions(3)
    ->MinTime(0.2);
BENCHMARK(BM_MaskConvert)->Repetitions(3)->MinTime(0.2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MaskMemcpy)->Repetitions(3)->MinTime(0.2)->Unit(benchmark::kMicrosecond);

} // namespace

// Since every pair uses one op per iteration, a scaling ratio is the large cache's time divided by
// the small cache's; values above 1 mean each operation costs more at a million entries.
int main(int argc, char** argv) {
    // One look-up or one insertion per iteration on every side: the scaling ratios compare
    // time per operation of the large cache with that of the small one.
    return zyrbench::runWithRatios(
        argc, argv,
        {{"hashcache_hit", "BM_HashCache_Hit/100000", "BM_LruMap_Hit/100000"},
         {"hashcache_churn", "BM_HashCache_Churn/100000", "BM_LruMap_Churn/100000"},
         {"mask_convert", "BM_MaskConvert", "BM_MaskMemcpy"},
         {"hashcache_hit_scaling", "BM_HashCache_Hit/1000000", "BM_HashCache_Hit/1000"},
         {"hashcache_churn_scaling", "BM_HashCache_Churn/1000000", "BM_HashCache_Churn/1000"},
         {"lru_hit_scaling", "BM_LruMap_Hit/1000000", "BM_LruMap_Hit/1000"},
         {"lru_churn_scaling", "BM_LruMap_Churn/1000000", "BM_LruMap_Churn/1000"}});
}
