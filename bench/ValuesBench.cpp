// Values: dictionary set/get against std::unordered_map and absl (and at a million entries
// against itself at a thousand), the bytes of a dictionary and of a string, building interned
// strings against ICU, and string equality against std::u16string.
#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "ZYRStd.h"

namespace {

using namespace ZYRStd;

constexpr unsigned int kKeys = 100000;
constexpr unsigned int kSmallKeys = 1000;
constexpr unsigned int kLargeKeys = 1000000;

std::string keyText(unsigned int n) {
    return "ColorantKey/" + std::to_string(n * 2654435761u);
}

// The first `count` keys; later calls may ask for more.
const std::vector<CZYRUniString>& ourKeys(unsigned int count = kKeys) {
    static std::vector<CZYRUniString> keys;
    if (keys.size() < count) {
        keys.reserve(count);
        for (auto n = static_cast<unsigned int>(keys.size()); n < count; ++n)
            keys.emplace_back(keyText(n).c_str());
    }
    return keys;
}

// The same texts for the peers; later calls may ask for more.
const std::vector<std::u16string>& peerKeys(unsigned int count = kKeys) {
    static std::vector<std::u16string> keys;
    if (keys.size() < count) {
        keys.reserve(count);
        for (auto n = static_cast<unsigned int>(keys.size()); n < count; ++n) {
            const std::string text = keyText(n);
            keys.emplace_back(text.begin(), text.end());
        }
    }
    return keys;
}

// As many keys as the argument says: each iteration does that many sets and as many gets.
void BM_DictSetGet(benchmark::State& state) {
    const auto count = static_cast<unsigned int>(state.range(0));
    const auto& keys = ourKeys(count);
    for (auto _ : state) {
        CZYRDict dict;
        for (unsigned int n = 0; n < count; ++n)
            dict.set(keys[n], n);
        unsigned int sum = 0;
        for (unsigned int n = 0; n < count; ++n) {
            unsigned int value = 0;
            dict.get(keys[n], &value);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_UnorderedMapSetGet(benchmark::State& state) {
    const auto& keys = peerKeys();
    for (auto _ : state) {
        std::unordered_map<std::u16string, uint32_t> map;
        for (unsigned int n = 0; n < kKeys; ++n)
            map[keys[n]] = n;
        unsigned int sum = 0;
        for (unsigned int n = 0; n < kKeys; ++n)
            sum += map.find(keys[n])->second;
        benchmark::DoNotOptimize(sum);
    }
}

// The stronger peer: an open-addressing table with SIMD probing; as many keys as the
// argument says, so that its own growth from a thousand keys to a million shows beside ours.
void BM_AbslFlatHashMapSetGet(benchmark::State& state) {
    const auto count = static_cast<unsigned int>(state.range(0));
    const auto& keys = peerKeys(count);
    for (auto _ : state) {
        absl::flat_hash_map<std::u16string, uint32_t> map;
        for (unsigned int n = 0; n < count; ++n)
            map[keys[n]] = n;
        unsigned int sum = 0;
        for (unsigned int n = 0; n < count; ++n)
            sum += map.find(keys[n])->second;
        benchmark::DoNotOptimize(sum);
    }
}

void BM_InternedUniString(benchmark::State& state) {
    for (auto _ : state) {
        CZYRUniString s("DeviceCMYK");
        benchmark::DoNotOptimize(s.getImpl());
    }
}

void BM_IcuUnicodeString(benchmark::State& state) {
    for (auto _ : state) {
        icu::UnicodeString s("DeviceCMYK", "ASCII");
        benchmark::DoNotOptimize(s.getBuffer());
    }
}

const char16_t kText32[] = u"ColorSpaceConversionParams/Prime";
static_assert(sizeof kText32 / sizeof kText32[0] == 33);

void BM_UniStringEquals(benchmark::State& state) {
    C_Error err;
    const CZYRUniString a(createUniString(kText32, err), false);
    const CZYRUniString b(createUniString(kText32, err), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}

void BM_U16StringEquals(benchmark::State& state) {
    const std::u16string a(kText32), b(kText32);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}

BENCHMARK(BM_DictSetGet)
    ->Arg(kSmallKeys)
    ->Arg(kKeys)
    ->Arg(kLargeKeys)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapSetGet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbslFlatHashMapSetGet)
    ->Arg(kSmallKeys)
    ->Arg(kKeys)
    ->Arg(kLargeKeys)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InternedUniString);
BENCHMARK(BM_IcuUnicodeString);
BENCHMARK(BM_UniStringEquals);
BENCHMARK(BM_U16StringEquals);

// Bytes through an allocator, each request rounded up to 8 as the memory front counts its own.
size_t countedBytes = 0;

template <class T> struct CountingAllocator {
    using value_type = T;
    CountingAllocator() = default;
    template <class U> CountingAllocator(const CountingAllocator<U>&) noexcept {}
    static size_t counted(size_t n) { return (n * sizeof(T) + 7) / 8 * 8; }
    T* allocate(size_t n) {
        countedBytes += counted(n);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        countedBytes -= counted(n);
        std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const CountingAllocator<U>&) const noexcept { return true; }
};

// Bytes per entry of a finalized dictionary of kKeys keys with unsigned values, and of an absl
// map of the same. The key text is counted on neither side: the dictionary holds references
// to string objects made before it, the map views of the same texts kept outside it.
void measureDictBytes() {
    const auto& keys = ourKeys();
    const unsigned long long before = GetMemUsage();
    CZYRDict dict;
    for (unsigned int n = 0; n < kKeys; ++n)
        dict.set(keys[n], n);
    dict.finalize();
    zyrbench::setMeasure("dict_bytes", double(GetMemUsage() - before) / kKeys);

    const auto& texts = peerKeys();
    countedBytes = 0;
    absl::flat_hash_map<std::u16string_view, uint32_t, std::hash<std::u16string_view>,
                        std::equal_to<std::u16string_view>,
                        CountingAllocator<std::pair<const std::u16string_view, uint32_t>>>
        map;
    for (unsigned int n = 0; n < kKeys; ++n)
        map[texts[n]] = n;
    zyrbench::setMeasure("absl_bytes", double(countedBytes) / kKeys);
}

// Bytes per interned string of 16 units as the front counts them (the object with its text),
// and per std::u16string of the same text: the object and its heap buffer.
void measureUniStringBytes() {
    constexpr unsigned int kStrings = 10000;
    std::vector<std::string> texts;
    for (unsigned int n = 0; n < kStrings; ++n) {
        char text[17];
        std::snprintf(text, sizeof text, "UniString%07u", n);
        texts.emplace_back(text);
    }
    std::vector<CZYRUniString> ours;
    ours.reserve(kStrings);
    const unsigned long long before = GetMemUsage();
    for (const std::string& text : texts)
        ours.emplace_back(text.c_str());
    zyrbench::setMeasure("unistring_bytes", double(GetMemUsage() - before) / kStrings);

    using CountedString =
        std::basic_string<char16_t, std::char_traits<char16_t>, CountingAllocator<char16_t>>;
    std::vector<CountedString> peer;
    peer.reserve(kStrings);
    countedBytes = 0;
    for (const std::string& text : texts)
        peer.emplace_back(text.begin(), text.end());
    zyrbench::setMeasure("u16string_bytes",
                         sizeof(CountedString) + double(countedBytes) / kStrings);
}

} // namespace

int main(int argc, char** argv) {
    zyrbench::installFront();
    InitCommonUniStrings();
    InitDynamicUniStringCache();
    ourKeys();
    peerKeys();
    measureDictBytes();
    measureUniStringBytes();
    const int result = zyrbench::runWithRatios(
        argc, argv,
        {{"dict_set_get_100k", "BM_DictSetGet/100000", "BM_UnorderedMapSetGet"},
         {"dict_vs_absl", "BM_DictSetGet/100000", "BM_AbslFlatHashMapSetGet/100000"},
         {"dict_scaling", "BM_DictSetGet/1000000", "BM_DictSetGet/1000", 2.0 * kLargeKeys,
          2.0 * kSmallKeys},
         {"absl_scaling", "BM_AbslFlatHashMapSetGet/1000000", "BM_AbslFlatHashMapSetGet/1000",
          2.0 * kLargeKeys, 2.0 * kSmallKeys},
         {"dict_bytes_per_entry", "dict_bytes", "absl_bytes"},
         {"unistring_bytes", "unistring_bytes", "u16string_bytes"},
         {"unistring_interned_build", "BM_InternedUniString", "BM_IcuUnicodeString"},
         {"unistring_equals_32", "BM_UniStringEquals", "BM_U16StringEquals"}});
    ReleaseDynamicUniStringCache();
    ReleaseCommonUniStrings();
    return result;
}
