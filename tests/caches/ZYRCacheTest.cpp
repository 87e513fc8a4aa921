/*
 * Tests a hashed entry cache and a bitmap mask cache. The cache tests drive TestCache, a subclass
 * whose keys hash to themselves, so each test can choose the chain every key lands in. One test
 * checks head-table sizing, the assertions that refuse bad settings, full chains and relocation. A
 * long random run replays each step on Model, a plain restatement of the chain rules over vectors
 * of keys, and compares the two through sameState after every step. The mask tests compare every
 * mask with referenceMask, a pixel-by-pixel rebuild, and probe record sizes, limits and behaviour
 * once memory runs out through exhaustMemory and a failing allocation host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "zyr/std/caches/CZYRMaskCache.h"
#include "zyr/std/caches/IZYRCache.h"
#include "zyr/std/core/CZYRError.h"
#include "zyr/std/core/CZYRErrorStk.h"
#include "zyr/std/core/ZYRMem.h"
#include "zyr/std/core/ZYRVirtualMem.h"

using namespace ZYRStd;

namespace {

// The sources named in the expected error texts. The line numbers the tests pair with them are
// lines of those sources.
constexpr const char* kMaskSource = "source/zyr/std/CZYRMaskCache";
constexpr const char* kSource = "source/zyr/std/ZYRCache";
constexpr const char* kHeader = "source/zyr/std/IZYRCache";

template <class Call>
void expectError(Call call, int type, const char* message, const char* source, int line = 0) {
    std::string got = zyrtest::thrown(call);
    if (!line && got.rfind(':') != std::string::npos)
        got = got.substr(0, got.rfind(':')) + ":0)";
    EXPECT_EQ(got, zyrtest::describe(type, message, source, line));
}
// Defaults to the mask cache's source with any line, because most mask tests only care that an
// assertion fired.
template <class Call>
void expectAssertion(Call call, const char* source = kMaskSource, int line = 0) {
    expectError(call, ZYRPublic::kZYRErrorAssertionFailed, "assertion failed", source, line);
}

// The entry type of every TestCache: the link node first, so a _t_Nlink pointer from the cache can
// be cast straight back to an Entry.
struct Entry : _t_Nlink {
    uint64_t key, value;
};
// Each value is derived from its key, so a flush can tell a damaged entry apart. Key 0 gives 17
// and key 1 gives 2654435778, so even a zeroed entry fails the check.
constexpr auto valueFor = [](uint64_t key) -> uint64_t { return key * 2654435761u + 17; };
using Keys = std::vector<uint64_t>;

// Keys hash to themselves, so a test picks a key's chain as key mod H.
class TestCache final : public IZYRCache {
public:
    // The pool holds Entry-sized slots, entriesPerChunk per chunk. It is installed at
    // construction, so every entry the cache hands out comes from it and the tests can count
    // chunks.
    TestCache(int32_t numEntries, int32_t releaseQuota, unsigned char chainLength,
              unsigned int entriesPerChunk = 64)
        : IZYRCache(0, numEntries, releaseQuota, chainLength),
          pool(sizeof(Entry), entriesPerChunk) {
        hcSetPool(&pool);
    }
    // Every cache is checked once more as it is destroyed, so each test also verifies the state it
    // leaves behind.
    ~TestCache() { EXPECT_TRUE(checkInvariants()) << "invariants broken"; }

    // The key's low bits are the hash. With H heads a key sits in chain key mod H, so for example
    // key 36 is the last of 37 chains.
    unsigned int hash(void* key) override {
        return static_cast<unsigned int>(*static_cast<uint64_t*>(key));
    }
    bool match(_t_Nlink* entry, void* key) override {
        return static_cast<Entry*>(entry)->key == *static_cast<uint64_t*>(key);
    }
    // Records the key of every entry offered for a flush. Answering true keeps the entry, either
    // for all keys through keepAll or for the keys in kept; keeping key 3 is what makes
    // hcFreeCacheControl report kHCEntriesRemain.
    bool HCFlushEntry(_t_Nlink* link, void*) override {
        const auto* entry = static_cast<Entry*>(link);
        EXPECT_EQ(entry->value, valueFor(entry->key)) << "entry damaged before its flush";
        offered.push_back(entry->key);
        return keepAll || kept.count(entry->key) != 0;
    }
    // A non-null context is recorded as one report and answers false. A null context answers with
    // recycle instead. Model counts one report per scavenge that dropped anything.
    bool HCReportFlush(void* ctx) override {
        return ctx ? (reports.push_back(ctx), false) : recycle;
    }

    // Returns null when the cache refuses. A linked entry goes to the front of its chain and, as
    // Model.link mirrors, joins the touched prefix. With link false the caller must hand the entry
    // back through hcReturnUnlinkedEntry.
    Entry* add(uint64_t key, bool force = false, bool link = true) {
        auto* entry = static_cast<Entry*>(hcGetEntry(&key, force));
        if (entry)
            *entry = Entry{{}, key, valueFor(key)};
        if (entry && link)
            hcLinkEntry(hcGetHashHead(&key), entry);
        return entry;
    }
    // A lookup. On a hit Model moves the entry to the front of its chain and may grow the touched
    // prefix.
    Entry* find(uint64_t key) { return static_cast<Entry*>(hcGetCachedEntry(&key)); }
    _t_HashHead* head(unsigned int index) { return hcGetTopHashTable() + index; }
    // Walks from head->next until it meets the head again, because an empty chain points at its
    // own head.
    Keys chain(unsigned int index) { // front first
        Keys keys;
        for (_t_Nlink* e = head(index)->next; e != head(index); e = e->next)
            keys.push_back(static_cast<Entry*>(e)->key);
        return keys;
    }

    ZYRFixedSizePool pool;
    std::set<uint64_t> kept;
    bool keepAll = false, recycle = false;
    Keys offered;
    std::vector<void*> reports;
};

// Each tuple gives entries, chain length, expected heads and expected per-head chainLimit. For
// example, 100 entries at length 4 give 37 heads, each limited to 17, and a memory use of 37 × 16
// bytes plus the cache object. The bottom table is the last head.
TEST(ZYRCacheTest, HeadTablesLongChainsRefusalsAndRelocation) {
    for (const auto& [n, l, heads, limit] :
         {std::tuple{100, 4, 37, 17}, {1000000, 2, 32771, 184}, {3, 1, 3, 6}, {42, 42, 3, 84}}) {
        TestCache cache(n, 1, static_cast<unsigned char>(l));
        EXPECT_EQ(std::tuple(cache.hcGetNumHeads(), cache.ValidateHashCtrl(), cache.hcMemUsed(),
                             cache.hcGetBotHashTable()),
                  std::tuple(heads, true, heads * 16u + sizeof(IZYRCache), cache.head(heads - 1)));
        for (const _t_HashHead* h = cache.head(0); h != cache.head(heads); ++h)
            ASSERT_EQ(std::tuple(h->next, h->count + h->touched, h->chainLimit),
                      std::tuple(h, 0, limit)); // an empty chain points at its own head
    }
    // Chain length above 42, fewer entries than L, quota above the entries, L of 0.
    for (const auto& [n, r, l] : {std::tuple{100, 4, 43}, {41, 4, 42}, {100, 101, 4}, {100, 4, 0}})
        expectAssertion([&] { TestCache(n, r, static_cast<unsigned char>(l)); }, kSource, 92);

    // A cache given no sizes and no pool. Validation fails, a sweep finds nothing, a traversal has
    // nothing to visit, and asking for an entry throws.
    struct Unusable final : IZYRCache {
        unsigned int hash(void*) override { return 0; }
        bool match(_t_Nlink*, void*) override { return false; }
    } unusable;
    uint64_t key = 1;
    EXPECT_TRUE(!unusable.ValidateHashCtrl() && unusable.hcScavenger(5, nullptr) == 0 &&
                unusable.hcTraverse(nullptr, nullptr) == kHCSuccess);
    EXPECT_THROW(unusable.hcGetEntry(&key, true), CZYRError) << "no table to look in";
    TestCache cache(100, 4, 4);
    // Key 36 goes to chain 36, the last of the 37. A maximum of 1 shows that the scan for the
    // longest chain reaches the final head.
    cache.add(36); // the last of 37 chains counts too
    EXPECT_EQ(cache.hcGetMaxChainLength(), 1);
    // Keys 37, 38 and 39 land in chains 0, 1 and 2, so those chains hold two entries each.
    for (uint64_t k = 0; k < 40; ++k)
        if (k != 36)
            cache.add(k);
    // Same values change nothing; a new chain length alone is a change.
    for (const auto& [n, l, limit] : {std::tuple{100, 4, 17}, {100, 5, 255}, {200, 5, 255}}) {
        // The head count stays at 37 through every resize. Only the per-head limits follow the new
        // settings: 17 while the length is 4, then 255 from length 5 on, for 100 or 200 entries
        // alike.
        EXPECT_EQ(cache.hcUpdateCacheSize(n, static_cast<unsigned char>(l)), kHCSuccess);
        EXPECT_EQ(std::tuple(cache.GetNumEntries(), cache.GetChainLength(),
                             cache.head(36)->chainLimit, cache.head(0)->chainLimit,
                             cache.hcGetNumHeads()),
                  std::tuple(n, l, limit, limit, 37));
    }
    // The release quota is changed on the live cache and reads back through GetAvailEntries.
    EXPECT_TRUE(cache.hcUpdateHowManyToRelease(9) == kHCSuccess && cache.GetAvailEntries() == 9);
    cache.kept = {3};
    // Freeing the control while the flush keeps key 3 leaves exactly that one entry and reports
    // kHCEntriesRemain.
    EXPECT_TRUE(cache.hcFreeCacheControl() == kHCEntriesRemain && cache.hcCountEntries() == 1);
    cache.kept.clear();
    // Once nothing is kept, the free empties the cache and leaves its control invalid. Resizing
    // afterwards asserts in the header, and a second free throws.
    EXPECT_TRUE(cache.hcFreeCacheControl() == kHCSuccess && cache.GetCurrEntries() == 0 &&
                !cache.ValidateHashCtrl());
    expectAssertion([&] { (void)cache.hcUpdateCacheSize(1, 1); }, kHeader, 539);
    expectAssertion([&] { (void)cache.hcUpdateHowManyToRelease(1); }, kHeader, 561);
    EXPECT_THROW((void)cache.hcFreeCacheControl(), CZYRError);
    // 1000 entries at length 1 give 1031 heads, so every multiple of 1031 hashes to chain 0. The
    // 300-entry chunks supply enough slots for 255 entries in one chain.
    TestCache full(1000, 1, 1, 300); // 1031 heads
    // 254 entries link without complaint. The next one brings the 8-bit chain count to 255, which
    // hcIsChainFull treats as full.
    for (uint64_t i = 0; i < 254; ++i)
        ASSERT_NE(full.add(i * 1031), nullptr);
    expectAssertion([&] { full.add(254 * 1031); }, kHeader, 551);
    EXPECT_TRUE(full.head(0)->count == 255 && IZYRCache::hcIsChainFull(full.head(0)) &&
                full.checkInvariants())
        << "linked and counted before the assertion";
    uint64_t overflow = 255 * 1031; // nothing more fits the 8-bit count: refused before linking
    // The slot is taken straight from the pool, bypassing hcGetEntry, so both insert paths can be
    // tried on a chain that is already full.
    auto* extra = static_cast<Entry*>(full.pool.Alloc());
    *extra = Entry{{}, overflow, valueFor(overflow)};
    // Both the insert and the direct link refuse the entry, and afterwards neither the count of
    // chain 0 nor its contents have moved.
    expectAssertion([&] { full.hcInsertEntry(&overflow, extra); }, kHeader, 533);
    expectAssertion([&] { full.hcLinkEntry(full.head(0), extra); }, kHeader, 551);
    EXPECT_TRUE(full.head(0)->count == 255 && !full.find(overflow));
    *extra = Entry{{}, 1, valueFor(1)}; // another chain takes it
    // The same slot, re-keyed to 1, goes into chain 1. The insert counts it, so the peak becomes
    // 256: 255 entries in chain 0 plus this one.
    full.hcInsertEntry(&extra->key, extra);
    EXPECT_TRUE(full.find(1) == extra && full.GetMaxEntries() == 256);
    {
        // Keys 0, 37 and 74 all fall into chain 0. Each add links at the front, so the chain reads
        // 74, 37, 0.
        TestCache cache(100, 4, 4);
        for (uint64_t k : {0u, 37u, 74u})
            cache.add(k); // {74, 37, 0}
        Entry* first = static_cast<Entry*>(cache.head(0)->next);
        Entry front{}, loose{};
        // Relocation copies the front entry into a stack Entry and repoints its neighbours. The
        // head then leads to the copy while the order of the chain is unchanged.
        IZYRCache::hcRelocateEntry(first, &front, sizeof(Entry));
        EXPECT_TRUE(cache.head(0)->next == &front && cache.chain(0) == (Keys{74, 37, 0}) &&
                    cache.checkInvariants());
        for (const auto& [from, to, bytes] : {std::tuple<Entry*, Entry*, int>{nullptr, &loose, 8},
                                              {&front, nullptr, 8},
                                              {&front, &loose, 0}})
            expectAssertion([&] { IZYRCache::hcRelocateEntry(from, to, bytes); }, kSource, 172);
        // The entry is moved back into its pool slot before front goes out of scope. Otherwise the
        // chain would point at a dead stack object when the cache is checked and destroyed.
        IZYRCache::hcRelocateEntry(&front, first, sizeof(Entry)); // back into pool memory
    }
    // One chain kept whole: above 8 L only forced requests succeed, past 250 entries none.
    for (const auto& [n, heads] : {std::pair{20u, 37u}, {251u, 257u}}) {
        // With a chain length of 1, every key i × heads shares chain 0. keepAll means a sweep can
        // drop nothing, so the cache stays full.
        TestCache crowded(n, 1, 1);
        crowded.keepAll = true;
        for (uint64_t i = 0; i < n; ++i)
            crowded.add(i * heads);
        // In Model, the first request sweeps in vain and sets skip to the quota of 1. Forced, it
        // passes unless the chain exceeds 250 entries. The second request spends the skip and
        // succeeds unchecked. The third sweeps again and, being unforced with a chain longer than
        // 8, is refused.
        EXPECT_EQ(
            (std::array<bool, 3>{!!crowded.add(n * heads, true), !!crowded.add((n + 1) * heads),
                                 !!crowded.add((n + 2) * heads)}),
            (std::array<bool, 3>{n < 250, true, false}))
            << n;
    }
    // Keys 0 and 1 go into chains 0 and 1. The sweep of chain 1 uses a null context, so
    // HCReportFlush answers with recycle.
    TestCache recycling(100, 4, 4); // entries dropped by a sweep wait for its report
    recycling.recycle = true;
    recycling.add(0);
    Entry* second = recycling.add(1);
    recycling.CleanupUnTouched(recycling.head(1), nullptr); // entry 1 is no longer touched
    // Scavenging one entry with this cache as context drops one entry. The next add gets second's
    // slot back.
    EXPECT_TRUE(recycling.hcScavenger(1, &recycling) == 1 && recycling.add(4) == second);
}

// The cache's rules written out plainly over vectors of keys, front first.
struct Model {
    // keys is the chain front first. touched is the length of the front prefix counted as recently
    // used, which a sweep spares.
    struct Chain {
        Keys keys;
        unsigned int touched = 0;
    };
    // The settings given to the cache: entries, release quota and chain length.
    std::vector<Chain> chains;
    int32_t numEntries, release, chainLength;
    // current and peak mirror GetCurrEntries and GetMaxEntries. skip counts the requests left to
    // pass without sweeping after a sweep that freed nothing.
    int32_t current = 0, peak = 0, skip = 0;
    // cursor mirrors hcGetToBeCleaned as the chain the next sweep starts at. reports counts the
    // sweeps that dropped anything.
    size_t cursor = 0, reports = 0;
    std::set<uint64_t> kept;
    Keys offered;

    Model(size_t heads, int32_t n, int32_t r, int32_t l)
        : chains(heads), numEntries(n), release(r), chainLength(l) {}
    Chain& chainOf(uint64_t key) { return chains[key % chains.size()]; }

    bool lookup(uint64_t key) {
        // A hit moves the key to the front. At position 1 the prefix is at least 1. Deeper down it
        // grows by one only if the key lay outside it: in {a,b,c} with touched 1, finding c gives
        // {c,a,b} with touched 2, and then finding b at position 3 gives 3.
        Chain& c = chainOf(key);
        const auto found = std::find(c.keys.begin(), c.keys.end(), key);
        if (found == c.keys.end())
            return false;
        const auto position = static_cast<unsigned int>(found - c.keys.begin()) + 1;
        std::rotate(c.keys.begin(), found, found + 1);
        c.touched = position == 1 ? std::max(c.touched, 1u) : c.touched + (position > c.touched);
        return true;
    }
    // Entries past the touched prefix are offered in order; the kept ones stay.
    int32_t cleanup(Chain& c) {
        // The touched prefix survives whole. Every later key is offered in order, and kept ones
        // follow the prefix. For example, {5,6,7,8} with touched 1 and kept {7} offers 6, 7 and 8,
        // leaves {5,7}, drops 2 and resets touched to 0.
        Keys survivors(c.keys.begin(), c.keys.begin() + std::min<size_t>(c.touched, c.keys.size()));
        for (size_t i = survivors.size(); i < c.keys.size(); ++i) {
            offered.push_back(c.keys[i]);
            if (kept.count(c.keys[i]))
                survivors.push_back(c.keys[i]);
        }
        const auto dropped = static_cast<int32_t>(c.keys.size() - survivors.size());
        c = Chain{survivors, 0};
        // Takes the dropped entries off the live count, then yields how many went.
        return current -= dropped, dropped;
    }
    int32_t scavenge(int32_t count) {
        // Sweeps chain after chain from the cursor, wrapping around, until count entries have gone
        // or a full lap is done. Being a do-while, a count of 0 still sweeps one chain.
        const size_t first = cursor;
        int32_t dropped = 0;
        do {
            Chain& c = chains[cursor];
            // When every entry of a chain is touched and there are more than chainLength of them,
            // the prefix is cut to chainLength, so the sweep can drop the tail.
            if (c.touched == c.keys.size() && c.touched > static_cast<unsigned>(chainLength))
                c.touched = chainLength;
            dropped += cleanup(c);
            cursor = (cursor + 1) % chains.size();
        } while (dropped < count && cursor != first);
        reports += dropped > 0;
        return dropped;
    }
    bool getEntry(bool force) {
        // Only a full cache sweeps or refuses.
        if (current >= numEntries) {
            if (skip > 0) {
                --skip;
            } else if (scavenge(release) == 0) {
                skip = release;
                const size_t longest =
                    std::max_element(chains.begin(), chains.end(), [](auto& a, auto& b) {
                        return a.keys.size() < b.keys.size();
                    })->keys.size();
                // Refused only when the cache holds more than 8 × L entries and the longest chain
                // has over 250 entries, or over 8 × L on an unforced request.
                if (current > 8 * chainLength &&
                    (longest > 250 || (longest > size_t(8 * chainLength) && !force)))
                    return false;
            }
        }
        peak = std::max(peak, ++current);
        return true;
    }
    void link(uint64_t key) {
        // A linked key goes to the front and is counted as touched, matching TestCache::add.
        chainOf(key).keys.insert(chainOf(key).keys.begin(), key);
        ++chainOf(key).touched;
    }
    bool remove(uint64_t key) {
        // The lookup comes first, so even a kept key moves to the front and joins the prefix. A
        // found key is offered. A kept one stays, and the removal fails.
        if (!lookup(key) || (offered.push_back(key), kept.count(key)))
            return false;
        chainOf(key).keys.erase(chainOf(key).keys.begin());
        --chainOf(key).touched;
        return --current, true;
    }
    RetCode traverse(uint64_t drop, uint64_t stop, std::vector<std::pair<uint64_t, bool>>& seen) {
        // Chains are visited in head order, front first. An entry counts as touched while its
        // index lies inside the prefix.
        for (Chain& c : chains) {
            for (size_t i = 0; i < c.keys.size();) {
                const uint64_t key = c.keys[i];
                const bool touched = i < c.touched;
                seen.emplace_back(key, touched);
                // The stop key is recorded before the walk ends with the callback's 7.
                if (key == stop)
                    return 7;
                // A key of another residue is passed over. ++i is never 0, so this always
                // continues.
                if (key % 5 != drop && ++i)
                    continue;
                c.keys.erase(c.keys.begin() + static_cast<std::ptrdiff_t>(i));
                // Erasing an entry from inside the prefix shrinks it by one, and the prefix never
                // exceeds the chain. For example, {1,2,3} with touched 2, erasing index 0, gives
                // {2,3} with touched 1.
                c.touched = std::min<unsigned>(c.touched - (touched && c.touched), c.keys.size());
                --current;
            }
        }
        return kHCSuccess;
    }
};

// The context hcTraverse hands to traverseStep. seen must match Model's list of visits in order,
// with their touched flags.
struct Visit {
    TestCache* cache;
    uint64_t drop, stop;
    std::vector<std::pair<uint64_t, bool>> seen;
};

// Releases key % 5 == drop, stays without releasing on the next residue, stops at `stop`.
RetCode traverseStep(_t_HashHead* head, bool touched, _t_Nlink* previous, void* ctx) {
    // previous is the link before the visited entry, which is why the release needs it.
    auto* v = static_cast<Visit*>(ctx);
    auto* entry = static_cast<Entry*>(previous->next);
    // Read before a release hands the entry back to its pool.
    const uint64_t key = entry->key;
    v->seen.emplace_back(key, touched);
    if (key == v->stop)
        return 7;
    if (key % 5 == v->drop)
        v->cache->hcReleaseEntry(head, touched, previous, entry);
    // After a release the successor takes the entry's place behind previous, so the walk stays
    // there. The next residue also answers stay-on-previous, without releasing anything.
    return key % 5 == v->drop || key % 5 == (v->drop + 1) % 5 ? kHCStayOnPrevious : kHCSuccess;
}

::testing::AssertionResult sameState(TestCache& cache, const Model& model) {
    // Compares counts, the peak, the keys offered since the last clear, the sweep cursor and the
    // report count. Then it compares each chain's keys, touched prefix and count.
    if (!cache.checkInvariants() || cache.GetCurrEntries() != model.current ||
        cache.GetMaxEntries() != model.peak || cache.offered != model.offered ||
        cache.hcGetToBeCleaned() != cache.head(static_cast<unsigned>(model.cursor)) ||
        cache.reports.size() != model.reports)
        return ::testing::AssertionFailure() << "counts, cursor, flushes or reports differ";
    for (unsigned int i = 0; i < model.chains.size(); ++i)
        if (cache.chain(i) != model.chains[i].keys ||
            cache.head(i)->touched != model.chains[i].touched ||
            cache.head(i)->count != model.chains[i].keys.size())
            return ::testing::AssertionFailure() << "chain " << i << " differs";
    return ::testing::AssertionSuccess();
}

// Three seeds with 60 entries, a quota of 5, chain lengths 3 to 5 and 16-entry chunks. Seed 3
// doubles the key space.
TEST(ZYRCacheTest, RandomRunExhaustedPoolAndEveryAllocationFailing) {
    for (const unsigned int seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        const int32_t n = 60, r = 5;
        const unsigned char l = static_cast<unsigned char>(2 + seed);
        TestCache cache(n, r, l, 16);
        Model model(static_cast<size_t>(cache.hcGetNumHeads()), n, r, l);
        const uint64_t keySpace = seed == 3 ? 300 : 150;
        int context = 0;
        for (int step = 0; step < 6000; ++step) {
            uint64_t key = random() % keySpace;
            // One key in four is a multiple of the head count, piling keys into chain 0 to reach
            // the long-chain rules.
            if (random() % 4 == 0)
                key = (random() % 40) * static_cast<uint64_t>(cache.hcGetNumHeads());
            // Shares of the actions: 40% lookups, 30% adds, 10% removals, 8% sweeps, 5%
            // traversals, 4% toggles of kept and 3% recycler flips.
            const unsigned int action = random() % 100;
            if (action < 40) {
                Entry* found = cache.find(key);
                ASSERT_EQ(found != nullptr, model.lookup(key)) << "step " << step;
                ASSERT_TRUE(!found || found->value == valueFor(key));
            } else if (action < 70) {
                const auto& keys = model.chainOf(key).keys;
                // Duplicate keys and chains of 250 or more entries are never added, so the model
                // never has to mirror the full-chain assertion.
                if (keys.size() >= 250 || std::count(keys.begin(), keys.end(), key) != 0)
                    continue;
                // One add in 8 is forced, and one in 10 is left unlinked.
                const bool force = random() % 8 == 0, link = random() % 10 != 0;
                const bool expected = model.getEntry(force);
                Entry* entry = cache.add(key, force, link);
                ASSERT_EQ(entry != nullptr, expected) << "step " << step;
                if (entry && link) {
                    model.link(key);
                } else if (entry) { // an entry never linked goes straight back, flushed
                    cache.hcReturnUnlinkedEntry(entry, &context);
                    // The returned entry was offered and left the live count.
                    model.offered.push_back(key);
                    --model.current;
                }
            } else if (action < 80) {
                ASSERT_EQ(cache.hcRemoveEntry(&key, &context), model.remove(key)) << step;
            } else if (action < 88) {
                // Counts run from 0 to 9. A count of 0 still sweeps one chain.
                const auto count = static_cast<int32_t>(random() % 10);
                ASSERT_EQ(cache.hcScavenger(count, &context), model.scavenge(count));
            } else if (action < 93) {
                Visit visit{&cache, random() % 5, random() % keySpace, {}};
                std::vector<std::pair<uint64_t, bool>> seen;
                ASSERT_EQ(cache.hcTraverse(traverseStep, &visit),
                          model.traverse(visit.drop, visit.stop, seen));
                ASSERT_EQ(visit.seen, seen) << "step " << step;
            } else if (action < 97) {
                // Toggles key in kept: erase removes it if present, otherwise it is inserted. The
                // model then copies the whole set.
                model.kept = (cache.kept.erase(key) || cache.kept.insert(key).second, cache.kept);
            } else {
                cache.recycle = !cache.recycle;
                cache.hcEmptyRecycler();
            }
            ASSERT_TRUE(sameState(cache, model)) << action << " at step " << step << ", " << seed;
            // Offers are compared step by step, so both lists restart empty.
            cache.offered.clear();
            model.offered.clear();
        }
        // With nothing kept, the final free must empty the cache completely.
        cache.kept.clear();
        EXPECT_EQ(cache.hcFreeCacheControl(), kHCSuccess);
    }
    // The host's record is installed as allocation front 0, so setting failAll makes further
    // allocations through it fail. The front is reset at the end of the test.
    zyrtest::FailingHost host;
    tZYRMemMgr record = host.record();
    zyrtest::installFront(0, &record);
    {
        TestCache cache(100, 2, 4, 4); // one chunk of 4 entries, then the front fails
        for (uint64_t k = 0; k < 4; ++k)
            cache.add(k);
        host.failAll = true;
        cache.keepAll = true; // nothing flushable: refused, and no count moves
        EXPECT_TRUE(!cache.add(4) && cache.GetCurrEntries() == 4 && cache.GetMaxEntries() == 4);
        cache.keepAll = false;
        // First untouched entries are swept to make room; when all are used, the sweep only
        // resets the prefixes, so the quota of 2 goes from the ends of the first chains.
        for (const auto& [key, flushed] : {std::pair{4u, Keys{2, 3}}, {6u, Keys{0, 1}}}) {
            // 0 and 1 are found again before each add, keeping them inside the touched prefix.
            cache.find(0);
            cache.find(1);
            cache.offered.clear();
            ASSERT_NE(cache.add(key), nullptr);
            EXPECT_TRUE(cache.offered == flushed && cache.GetCurrEntries() == 3) << key;
            ASSERT_TRUE(key != 4 || cache.add(5)) << "the last element freed by the sweep";
        }
        EXPECT_TRUE(cache.find(4) && cache.find(5) && cache.find(6));
        cache.recycle = true; // the pool used up, a removed entry waits in the recycler
        cache.kept = {4, 5, 6, 7, 8, 9};
        uint64_t next = 7, removed = 6;
        // Keeps adding until a refusal. next reaching 8 means 7 fitted and 8 was refused.
        while (next < 9 && cache.add(next))
            ++next;
        cache.kept.erase(removed);
        EXPECT_TRUE(next == 8 && cache.hcRemoveEntry(&removed, nullptr));
        EXPECT_NE(cache.add(9, true), nullptr) << "the recycled entry serves before a refusal";
        host.failAll = false;
    }
    zyrtest::installFront(0);
}

// True for n of 0.
bool allZero(const unsigned char* p, unsigned int n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

// The mask one pixel at a time, the padding pixels of a row's last source byte included.
std::vector<unsigned char> referenceMask(const std::vector<unsigned char>& src, unsigned int width,
                                         unsigned int srcRowBytes, unsigned int height,
                                         bool fourBit) {
    // Mask rows are rounded up to 32 bits. For width 33 at 1 bit, each row takes 8 mask bytes,
    // read from 5 source bytes.
    const unsigned int bits = fourBit ? 4 * width : width;
    const unsigned int maskRow = (bits + 31) / 32 * 4, srcBytes = (bits + 7) / 8;
    std::vector<unsigned char> mask(size_t{maskRow} * height, 0);
    for (unsigned int y = 0; y < height; ++y) {
        const unsigned char* row = src.data() + size_t{y} * srcRowBytes;
        unsigned char* out = mask.data() + size_t{y} * maskRow;
        for (unsigned int x = 0; fourBit && x < srcBytes * 2; ++x) {
            // The even pixel is the source byte's high nibble and lands in the mask byte's low
            // nibble: 0xC3 becomes 0x3C.
            const unsigned int pixel = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
            out[x / 2] |= static_cast<unsigned char>(pixel << (x % 2 ? 4 : 0));
        }
        for (unsigned int x = 0; !fourBit && x < srcBytes * 8; ++x)
            if ((row[x / 8] >> (7 - x % 8)) & 1)
                out[x / 8] |= static_cast<unsigned char>(1u << (x % 8));
    }
    return mask;
}

// Virtual memory and the memory status run dry until the returned block is freed.
std::unique_ptr<void, void (*)(void*)> exhaustMemory() {
    // The limit is set to 400 MiB, and a filler takes all the remaining room. The usage check is
    // turned off only around the filler's own allocation.
    ZYRSetMemLimit(400ull << 20);
    DisableMemUsageCheck();
    void* filler = ZYRMalloc(static_cast<unsigned int>(ZYRGetMemLimit() - GetMemUsage()));
    EnableMemUsageCheck();
    return {filler, ZYRFree};
}

// Masks made, moved and freed at random, each checked against its bytes made pixel by pixel
// after every step: no two live masks share storage, and at most one is the reserved mask.
TEST(CZYRMaskCacheTest, RandomMasksAgainstAPerPixelModel) {
    // Usage is measured before the caches exist, so the final check covers both of them.
    const unsigned long long before = GetMemUsage();
    {
        CZYRMaskCache wide(2048); // a record array of 64 KiB: from virtual memory
        // One record is made and freed, so the wide cache has done real work before it is
        // destroyed.
        wide.DeleteBitmapMask(wide.GetMaskRec(8, 1));
        CZYRMaskCache cache(3); // small blocks: records come from many of them
        std::map<ZYR_MaskRec*, std::vector<unsigned char>> live;
        std::mt19937 random(77);
        // The reserved mask is only handed out while no live mask holds it. Each round reads that
        // first.
        const auto reservedLive = [&] {
            return std::any_of(live.begin(), live.end(),
                               [&](const auto& m) { return cache.isReservedMask(m.first); });
        };
        for (int round = 0; round < 1200; ++round) {
            const unsigned int action = random() % 8;
            const bool reservedTaken = reservedLive();
            // Three rounds in 8 free a mask, one moves one, and the rest make masks.
            if (action < 3 && !live.empty()) {
                const auto it = std::next(live.begin(), random() % live.size());
                // Scribbled over: whoever gets the storage next must write every byte.
                std::memset(it->first->data, 0xFF, it->second.size());
                cache.DeleteBitmapMask(it->first);
                live.erase(it);
            } else if (action == 3 && !live.empty()) {
                // The node is taken out of the map because the record may change under the move.
                // Its expected bytes are reinserted under the record that comes back.
                auto node = live.extract(std::next(live.begin(), random() % live.size()));
                ZYR_MaskRec* const moved = cache.FallbackToReservedMask(
                    node.key(), static_cast<unsigned int>(node.mapped().size()));
                ASSERT_EQ(moved == node.key(), reservedTaken) << "moved only into a free one";
                ASSERT_TRUE((cache.isReservedMask(moved) && moved->flag == 0) ||
                            moved == node.key());
                live[moved] = std::move(node.mapped());
            } else {
                const bool fourBit = random() % 2, useReserved = random() % 4 == 0;
                // Every third round allows widths up to 700. The others stay under 81.
                const unsigned int width = 1 + random() % (round % 3 ? 80 : 700);
                const unsigned int height = 1 + random() % 24;
                // Each source row holds at least the packed pixels, plus up to 4 spare bytes.
                const unsigned int srcRowBytes = ((fourBit ? 4 : 1) * width + 7) / 8 + random() % 5;
                std::vector<unsigned char> src(size_t{srcRowBytes} * height);
                std::generate(src.begin(), src.end(), random);
                unsigned int size = 0;
                detail::setMaskConversionCeiling(round % 4); // every conversion the CPU has
                ZYR_MaskRec* const mask = cache.CreateBitmapMask(
                    src.data(), width, srcRowBytes, height, size, fourBit, useReserved);
                // A mask is reserved only when asked for and while none is held; when asked for,
                // it is reserved exactly if the reserved mask was free.
                ASSERT_TRUE(!(reservedTaken && cache.isReservedMask(mask)) &&
                            (!useReserved || cache.isReservedMask(mask) == !reservedTaken));
                ASSERT_TRUE(mask->width == width && mask->height == height && mask->flag == 0);
                live[mask] = referenceMask(src, width, srcRowBytes, height, fourBit);
                ASSERT_EQ(size, live[mask].size());
            }
            for (const auto& [mask, bytes] : live)
                ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), mask->data)) << round;
        }
        for (const auto& [mask, bytes] : live)
            cache.DeleteBitmapMask(mask);
        // The ceiling returns to 3, as the random loop left it at an arbitrary level.
        detail::setMaskConversionCeiling(3);
    }
    EXPECT_EQ(GetMemUsage(), before) << "the destructor returns every block and chunk";
}

TEST(CZYRMaskCacheTest, RecordsSizesLimitsAndTheReservedMaskWithoutMemory) {
    // The expected size of the cache's first page as its stats report it.
    const unsigned long long page = CZYRMaskCache::VAR_ALLOC_PAGE_SIZE + 24ull;
    unsigned long long current = 0, peak = 0;
    CZYRMaskCache cache(8);
    ZYR_MaskRec* mask = cache.GetMaskRec(33, 2);
    // At 33 pixels each row rounds to 8 bytes, so two rows take 16 bytes, all zero when fresh.
    EXPECT_TRUE(!cache.isReservedMask(mask) && mask->width == 33 && allZero(mask->data, 16));
    std::memset(mask->data, 0xA5, 16);
    mask->flag = 9;
    cache.DeleteBitmapMask(mask);
    cache.DeleteBitmapMask(nullptr);
    EXPECT_EQ(cache.GetMaskRec(33, 2), mask) << "the record freed last comes back first";
    EXPECT_TRUE(allZero(mask->data, 16) && mask->flag == 0) << "reused storage is zeroed";
    cache.DeleteBitmapMask(mask);
    // A 2000-by-600 mask takes 252 bytes per row, 151200 in all, more than a page. The peak counts
    // it, the current use does not.
    cache.DeleteBitmapMask(cache.GetMaskRec(2000, 600)); // above the page size
    cache.GetStats(current, peak);
    EXPECT_TRUE(current == page && peak >= page + 151200) << "one initial page";
    // One record above the threshold takes 8 pages. At the threshold, one page is enough.
    for (const auto& [records, bytes] : {std::pair{CZYRMaskCache::MIN_THRESHOLD + 1,
                                                   8ull * CZYRMaskCache::VAR_ALLOC_PAGE_SIZE + 24},
                                         std::pair{CZYRMaskCache::MIN_THRESHOLD + 0, page}}) {
        CZYRMaskCache sized(records);
        sized.GetStats(current, peak);
        EXPECT_EQ(std::pair(current, peak), std::pair(bytes, bytes)) << records;
    }
    // A cache of 0 records asserts.
    expectAssertion([] { CZYRMaskCache none(0); });

    std::vector<unsigned char> src(size_t{512} * 2001, 0xC3);
    unsigned int size = 0;
    // Sizes follow the 32-bit row rounding: 1000 pixels at 4 bits make 500 bytes per row, times
    // 1009 rows gives 504500. The larger masks of the table come back as the reserved mask.
    for (const auto& [width, height, fourBit, reserved, bytes] :
         {std::tuple{1024u, 1024u, false, false, 131072u},
          {1024u, 1025u, false, true, 131200u},
          {2000u, 600u, false, true, 151200u},
          {2000u, 2000u, false, true, 504000u},
          {1024u, 1024u, true, false, 524288u},
          {1000u, 1009u, true, false, 504500u}}) {
        const unsigned int srcRow = fourBit ? width / 2 : (width + 7) / 8;
        mask = cache.CreateBitmapMask(src.data(), width, srcRow, height, size, fourBit, false);
        // 0xC3 converts to 0x3C at 4 bits and to 0xC3 at 1 bit. A 1-bit last byte is padding,
        // hence 0, unless the width is a multiple of 32.
        EXPECT_EQ(std::tuple(size, cache.isReservedMask(mask), mask->data[size - 1]),
                  std::tuple(bytes, reserved, fourBit ? 0x3C : (width % 32 ? 0 : 0xC3)));
        cache.DeleteBitmapMask(mask);
    }
    // At 2000 by 2001 the mask asserts. Yet size has already been set to 252 × 2001.
    expectAssertion(
        [&] { cache.CreateBitmapMask(src.data(), 2000, 250, 2001, size, false, false); });
    EXPECT_EQ(size, 504252u);
    // A 4-bit mask of 550000 bytes and a 1-bit mask 65536 rows high both assert, even when the
    // reserved mask is asked for.
    for (const auto& [width, rowBytes, height, fourBit, reserved] :
         {std::tuple{1100u, 550u, 1000u, true, true}, {8u, 1u, 65536u, false, true}})
        expectAssertion([&] {
            cache.CreateBitmapMask(src.data(), width, rowBytes, height, size, fourBit, reserved);
        });
    expectAssertion([&] { cache.GetMaskRec(70000, 1); });
    expectAssertion([&] { cache.CreateBitmapMask(nullptr, 8, 1, 1, size, false, false); });
    mask = cache.CreateBitmapMask(src.data(), 40, 5, 3, size, false, false);
    // The mask holds 3 rows of 4 bytes. Asking the move to carry 4096 bytes asserts, and so does a
    // null mask.
    expectAssertion([&] { cache.FallbackToReservedMask(mask, 4096); });
    expectAssertion([&] { cache.FallbackToReservedMask(nullptr, 4); });
    cache.DeleteBitmapMask(mask);
    mask = cache.CreateBitmapMask(nullptr, 0, 0, 5, size, false, false);
    EXPECT_EQ(size + mask->width + mask->height, 0u);
    cache.DeleteBitmapMask(mask);

    zyrtest::installFront(0);
    const CZYRErrorStk notices; // refusals are noticed there; built before measuring
    const unsigned long long fronted = GetMemUsage();
    {
        // A cache of 2 records. Its first page is allocated before memory runs out.
        CZYRMaskCache small(2);
        const auto exhausted = exhaustMemory();
        ASSERT_TRUE(exhausted);
        ZYR_MaskRec* first = small.GetMaskRec(100, 10);   // the initial page still serves
        ZYR_MaskRec* large = small.GetMaskRec(2000, 700); // the supplier refuses the block
        // The reserved mask is zeroed and takes the refused 2000-by-700 shape: 252 × 700 bytes.
        EXPECT_TRUE(!small.isReservedMask(first) && small.isReservedMask(large) &&
                    large->width == 2000 && large->height == 700 && allZero(large->data, 176400));
        ZYR_MaskRec* second = small.GetMaskRec(100, 10);
        std::vector<unsigned char> ones(100, 0x80);
        // While the reserved mask is in use no other mask may share it.
        expectError([&] { small.CreateBitmapMask(ones.data(), 8, 1, 100, size, false, true); },
                    ZYRPublic::kZYRErrorOutOfMemory, "failed to allocate mask cache storage",
                    kMaskSource);
        // While large holds the reserved mask, the move leaves second where it is.
        EXPECT_EQ(small.FallbackToReservedMask(second, 40), second);
        small.DeleteBitmapMask(large);
        // Even with the reserved mask free again, a 2000-by-2001 request asserts.
        expectAssertion([&] { small.GetMaskRec(2000, 2001); });
        ZYR_MaskRec* third = small.CreateBitmapMask(ones.data(), 8, 1, 100, size, false, false);
        // New storage is refused, so the reserved mask serves. Each 0x80 source byte turns into
        // 0x01 at the start of its 4-byte row, down to row 99.
        EXPECT_TRUE(!small.isReservedMask(second) && small.isReservedMask(third) &&
                    third->data[0] == 0x01 && third->data[4 * 99] == 0x01);
        small.DeleteBitmapMask(first);
        EXPECT_EQ(small.GetMaskRec(50, 1), first) << "a freed record serves without new memory";
        small.DeleteBitmapMask(first);
        small.DeleteBitmapMask(second);
    }
    // Everything small took, the reserved mask included, has gone back.
    EXPECT_EQ(GetMemUsage(), fronted);
    {
        const auto exhausted = exhaustMemory();
        // With no memory left, the first page itself cannot be had, so construction throws out of
        // memory.
        expectError([] { CZYRMaskCache refused(2); }, ZYRPublic::kZYRErrorOutOfMemory,
                    "failed to allocate mask cache storage", kMaskSource);
    }
    EXPECT_EQ(GetMemUsage(), fronted) << "a refused construction keeps nothing";
}

} // namespace
