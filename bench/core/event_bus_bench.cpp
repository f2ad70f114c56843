#include "core/event_bus.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace corvanta::core;

namespace {

EventData notePayload()
{
    EventMap m;
    for (int i = 0; i < 26; ++i)
        m.emplace("key_" + std::to_string(i), Value(std::int64_t{i}));
    return makeEventData(std::move(m));
}

} // namespace

// The bus's own cost per Emit: the lock and the snapshot, with three handlers that do almost
// nothing, and a 26-key payload as a note event carries.
void BM_EmitToThreeHandlers(benchmark::State& state)
{
    EventBus bus;
    std::int64_t sum = 0;
    for (int i = 0; i < 3; ++i)
        bus.On("note", [&sum](const EventData& d) { sum += static_cast<std::int64_t>(d->size()); });
    bus.On("other", [](const EventData&) {});
    const EventData payload = notePayload();
    for (auto _ : state)
        bus.Emit("note", payload);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmitToThreeHandlers);

// Two threads publishing at once share only the read lock.
void BM_EmitContended(benchmark::State& state)
{
    static EventBus* bus = nullptr;
    static EventData payload;
    if (state.thread_index() == 0) {
        bus = new EventBus;
        for (int i = 0; i < 3; ++i)
            bus->On("note", [](const EventData& d) { benchmark::DoNotOptimize(d->size()); });
        payload = notePayload();
    }
    for (auto _ : state)
        bus->Emit("note", payload);
    if (state.thread_index() == 0) {
        delete bus;
        payload.reset();
    }
}
BENCHMARK(BM_EmitContended)->Threads(2);
