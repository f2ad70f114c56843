/*
 * Tests EventBus subscription and delivery. On returns ids from one counter shared by every event
 * name, and Off removes a single subscription by name and id. Emit calls the handlers subscribed
 * when it starts, in subscription order, all with the same payload pointer. EventData values are
 * checked for each kind, and a threaded test drives Emit, On and Off at once.
 */
#include "core/event_bus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using corvanta::core::EventBus;
using corvanta::core::EventData;
using corvanta::core::EventList;
using corvanta::core::EventMap;
using corvanta::core::makeEventData;
using corvanta::core::Value;

namespace {

// Records the order in which named handlers ran.
struct Recorder
{
    std::vector<std::string> calls;
    corvanta::core::Handler named(std::string name)
    {
        // Each handler captures this, so the Recorder must outlive every emit that can reach it.
        return [this, name](const EventData&) { calls.push_back(name); };
    }
};

} // namespace

TEST(EventBus, EmitWithoutSubscribersDoesNothing)
{
    EventBus bus;
    bus.Emit("never.seen", nullptr);
    bus.Emit("never.seen", makeEventData({}));
    Recorder r;
    const auto id = bus.On("a", r.named("A"));
    bus.Off("a", id);
    bus.Emit("a", nullptr); // the name's list stays, empty
    EXPECT_TRUE(r.calls.empty());
}

TEST(EventBus, IdsComeFromOneCounterAcrossNames)
{
    EventBus bus;
    // Ids start at 1 and keep counting across names, so an id alone does not tell which event it
    // belongs to.
    EXPECT_EQ(bus.On("x", [](const EventData&) {}), 1);
    EXPECT_EQ(bus.On("y", [](const EventData&) {}), 2);
    EXPECT_EQ(bus.On("x", [](const EventData&) {}), 3);
}

TEST(EventBus, OffRemovesOnlyTheMatchingSubscriptionOnce)
{
    EventBus bus;
    Recorder r;
    const auto a = bus.On("e", r.named("A"));
    const auto b = bus.On("e", r.named("B"));
    bus.On("e", r.named("C"));
    const auto other = bus.On("f", r.named("F"));

    // Off looks only in the named list, so an id taken from "f" leaves both lists untouched.
    bus.Off("e", other); // id of another name: both lists unchanged
    bus.Emit("e", nullptr);
    bus.Emit("f", nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "B", "C", "F"}));

    r.calls.clear();
    bus.Off("e", b);
    bus.Off("e", b); // second time: nothing
    bus.Emit("e", nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "C"}));

    r.calls.clear();
    bus.Off("e", a);
    bus.Emit("e", nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"C"}));
}

TEST(EventBus, DeliveryUsesTheSnapshotTakenAtEmit)
{
    EventBus bus;
    Recorder r;
    std::int64_t later = 0;
    bool added = false;
    // This handler removes "later" and adds "new" mid-emit. Because of the snapshot, "later" still
    // runs this time and "new" only runs from the next emit; the added flag stops each emit from
    // adding another.
    bus.On("e", [&](const EventData&) {
        r.calls.push_back("first");
        bus.Off("e", later); // still called in this emit
        if (!added) {
            added = true;
            bus.On("e", r.named("new")); // first called at the next emit
        }
    });
    later = bus.On("e", r.named("later"));

    bus.Emit("e", nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first", "later"}));

    r.calls.clear();
    bus.Emit("e", nullptr);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first", "new"}));
}

TEST(EventBus, EveryHandlerSeesTheSameMapAndNullStaysNull)
{
    EventBus bus;
    std::vector<const EventMap*> seen;
    for (int i = 0; i < 3; ++i)
        bus.On("e", [&](const EventData& d) { seen.push_back(d.get()); });

    bus.Emit("e", nullptr);
    EXPECT_EQ(seen, (std::vector<const EventMap*>{nullptr, nullptr, nullptr}));

    seen.clear();
    auto empty = makeEventData({});
    bus.Emit("e", empty);
    ASSERT_EQ(seen.size(), 3u);
    // All three handlers receive the same map address, so one payload is shared by every handler
    // rather than copied for each.
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], seen[2]);
    EXPECT_TRUE(seen[0]->empty());
}

TEST(EventData, HoldsEveryKindOfValue)
{
    EventMap point{{"position", 30}, {"value", 50}};
    EventMap m{
        {"i", std::int64_t{1} << 40},     {"f", 0.5}, {"b", true}, {"s", "text"}, {"map", point},
        {"list", EventList{point, point}}};
    EXPECT_EQ(m.at("i").asInt(), std::int64_t{1} << 40);
    EXPECT_TRUE(m.at("f").isFloat());
    EXPECT_TRUE(m.at("b").asBool());
    EXPECT_EQ(m.at("s").asString(), "text");
    EXPECT_EQ(m.at("map").asMap().at("value").asInt(), 50);
    EXPECT_EQ(m.at("list").asList().size(), 2u);
    EXPECT_EQ(corvanta::core::find(m, "missing"), nullptr);
    EXPECT_TRUE(Value(7).isInt()); // plain int literals are 64-bit integers, not booleans
}

// Run under ThreadSanitizer (make test-tsan): emits on several threads while others subscribe
// and unsubscribe, and handlers themselves subscribe and unsubscribe.
TEST(EventBusConcurrency, EmitRacesWithOnAndOff)
{
    EventBus bus;
    std::atomic<long> delivered{0};
    // Each payload map holds one key, so every delivery adds 1 and the total counts this handler's
    // calls.
    bus.On("tick", [&](const EventData& d) { delivered += d ? static_cast<long>(d->size()) : 1; });
    bus.On("tick", [&](const EventData&) {
        const auto id = bus.On("inner", [](const EventData&) {});
        bus.Off("inner", id);
    });

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            auto payload = makeEventData({{"k", 1}});
            for (int i = 0; i < 2000; ++i)
                bus.Emit("tick", payload);
        });
    }
    threads.emplace_back([&] {
        while (!stop) {
            // This handler adds nothing, so only the first handler's deliveries reach the expected
            // total.
            const auto id = bus.On("tick", [&](const EventData&) { delivered += 0; });
            bus.Off("tick", id);
        }
    });
    for (int t = 0; t < 3; ++t)
        threads[static_cast<std::size_t>(t)].join();
    // The churn thread stops only after the emitters finish, so On and Off run throughout every
    // emit.
    stop = true;
    threads.back().join();

    // Three threads each emit 2000 times, and the first handler adds 1 per delivery.
    EXPECT_EQ(delivered.load(), 3 * 2000);
}
