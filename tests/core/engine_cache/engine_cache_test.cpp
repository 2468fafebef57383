/*
 * Checks a cache that holds one engine together with the tag it was loaded for. A request with an
 * equal tag gets the same engine back, while any other tag loads a new one. Callers share
 * ownership of the engine, so clearing the cache must not destroy one that a job still uses.
 * Loader and CountingEngine stand in for the real loading and count loads and living engines.
 */
#include "core/engine_cache/engine_cache.hpp"

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace core;
using namespace core::engine_cache;

namespace {

// Shared by all tests of this process, so a test compares it with a value taken at its own start
// rather than with 0.
std::atomic<int> alive{0};

// Reports its name as its only language, which lets a test see which tag an engine was loaded for.
// Constructor and destructor keep `alive` in step with the number of instances.
class CountingEngine : public translate::TranslationEngine {
public:
    explicit CountingEngine(std::string name) : m_name(std::move(name)) { ++alive; }
    ~CountingEngine() override { --alive; }
    Result<std::vector<translate::Language>> languages() const override { return std::vector<translate::Language>{{m_name, m_name}}; }
    Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string, std::string, CancelToken) const override {
        co_return text;
    }

private:
    std::string m_name;
};

// Tests pass it through std::ref: the atomic makes it impossible to copy, and the count has to be
// read from this very object afterwards.
struct Loader {
    std::atomic<int> loads{0};
    Result<SharedEngine> operator()(const EngineTag& tag) {
        ++loads;
        // Keeps the load open long enough for the other threads to ask while it is still running.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return SharedEngine(std::make_shared<CountingEngine>(tag.core_id));
    }
};

const EngineTag base_tag{"/data/offline", "release-1", "auto", "latin", 4, 16};

TEST(EngineCache, StartsEmptyAndKeepsTheTagOfAFill) {
    EngineCache cache;
    EXPECT_EQ(cache.tag(), std::nullopt);
    Loader loader;
    auto engine = cache.get_or_load(base_tag, std::ref(loader));
    ASSERT_TRUE(engine.has_value());
    EXPECT_EQ(cache.tag(), base_tag);
    // Equal pointers show that the second request was answered without a load.
    EXPECT_EQ(cache.get_or_load(base_tag, std::ref(loader)).value(), *engine);
    EXPECT_EQ(loader.loads, 1);
    // Copies share the slot.
    EngineCache copy = cache;
    EXPECT_EQ(copy.tag(), base_tag);
}

TEST(EngineCache, ConcurrentJobsLoadOnce) {
    EngineCache cache;
    Loader loader;
    std::vector<SharedEngine> got(8);
    // All eight threads wait here until the last one has arrived, so their requests fall close
    // together.
    std::barrier start(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Each thread writes its own element and the vector does not grow, so no lock is
            // needed. The elements are read after the joins.
            got[i] = cache.get_or_load(base_tag, std::ref(loader)).value();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(loader.loads, 1);
    for (const auto& engine : got)
        EXPECT_EQ(engine, got[0]);
}

TEST(EngineCache, AnyChangedFieldReplacesTheEngine) {
    // Copies the base tag and alters one field, so every case proves that this field takes part in
    // the comparison.
    const auto change = [](auto edit) {
        EngineTag tag = base_tag;
        edit(tag);
        return tag;
    };
    const EngineTag changed[] = {
        change([](EngineTag& t) { t.model_dir = "/other"; }),
        change([](EngineTag& t) { t.core_id = "release-2"; }),
        change([](EngineTag& t) { t.backend = "cpu"; }),
        change([](EngineTag& t) { t.result_case = "cyrillic"; }),
        change([](EngineTag& t) { t.beam = 5; }),
        change([](EngineTag& t) { t.batch = 8; }),
    };
    for (const EngineTag& tag : changed) {
        // A fresh cache and loader per case keep the expected count at 2: one load for the base
        // tag and one for the changed tag.
        EngineCache cache;
        Loader loader;
        SharedEngine first = cache.get_or_load(base_tag, std::ref(loader)).value();
        SharedEngine second = cache.get_or_load(tag, std::ref(loader)).value();
        EXPECT_NE(first, second);
        EXPECT_EQ(loader.loads, 2);
        EXPECT_EQ(cache.tag(), tag);
    }
}

TEST(EngineCache, ClearLeavesRunningJobsTheirEngine) {
    const int before = alive;
    EngineCache cache;
    Loader loader;
    SharedEngine held = cache.get_or_load(base_tag, std::ref(loader)).value();
    // A weak pointer observes the engine without keeping it alive, so `held` is the last owner
    // once the cache is cleared.
    std::weak_ptr<const translate::TranslationEngine> watch = held;
    cache.clear();
    EXPECT_EQ(cache.tag(), std::nullopt);
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(held->languages().value().front().code, "release-1");
    // Dropping the last owner destroys the engine, which brings `alive` back to its starting
    // value.
    held.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(alive, before);
    SharedEngine next = cache.get_or_load(base_tag, std::ref(loader)).value();
    EXPECT_EQ(loader.loads, 2);
}

TEST(EngineCache, FailedLoadLeavesTheSlotEmptyAndIsTriedAgain) {
    EngineCache cache;
    Loader good;
    ASSERT_TRUE(cache.get_or_load(base_tag, std::ref(good)).has_value());
    int attempts = 0;
    const auto broken = [&attempts](const EngineTag&) -> Result<SharedEngine> {
        ++attempts;
        return fail(CoreError::model(ModelGap{ModelGap::Core{}}));
    };
    // A different tag forces a load although the slot is full. Its failure must also drop the old
    // engine, so the slot ends up empty.
    EngineTag other = base_tag;
    other.beam = 1;
    EXPECT_EQ(cache.get_or_load(other, broken).error(), CoreError::model(ModelGap{ModelGap::Core{}}));
    EXPECT_EQ(cache.tag(), std::nullopt);
    // The failure itself is not cached: the same tag runs the loader again, which makes two
    // attempts.
    EXPECT_FALSE(cache.get_or_load(other, broken).has_value());
    EXPECT_EQ(attempts, 2);
}

TEST(EngineCache, TheGuardHoldsTheSlot) {
    EngineCache cache;
    {
        // The guard gives direct access to the entry. The inner block ends it before the cache is
        // asked for its tag.
        auto guard = cache.slot();
        guard.entry().emplace(base_tag, std::make_shared<CountingEngine>("manual"));
    }
    EXPECT_EQ(cache.tag(), base_tag);
}

} // namespace
