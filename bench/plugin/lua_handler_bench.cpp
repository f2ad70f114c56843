#include "core/event_bus.h"
#include "plugin/interpreter.h"
#include "plugin/lua_api.h"
#include "plugin/plugin_api.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace corvanta;

namespace {

// The host side the handlers need: subscriptions on a real bus, nothing else.
class BusHost final : public plugin::NoopServices
{
public:
    explicit BusHost(core::EventBus& bus) : bus_(bus) {}
    std::int64_t On(const std::string& event, core::Handler handler) override
    {
        return bus_.On(event, std::move(handler));
    }

private:
    core::EventBus& bus_;
};

// A plain note as the sequencer publishes it: 26 keys, 12 integers and 14 booleans.
core::EventData notePayload(bool withBend)
{
    core::EventMap m;
    for (const char* k : {"track", "measure", "beat", "string", "fret", "duration", "slap",
                          "stroke_down", "stroke_up", "slide_type", "harmonic", "tremolo_pick"})
        m.emplace(k, 1);
    for (const char* k : {"fade_in", "hammer_on", "pull_off", "vibrato", "palm_mute", "let_ring",
                          "staccato", "tapping", "dead_note", "ghost_note", "tie_origin",
                          "tie_destination", "accentuated_note", "heavy_accentuated_note"})
        m.emplace(k, false);
    if (withBend) {
        core::EventList points;
        for (int i = 0; i < 3; ++i)
            points.push_back({{"position", i * 30}, {"value", i * 50}, {"vibrato", 0}});
        m.emplace("bend", core::EventMap{{"type", 1}, {"value", 100}, {"points", points}});
    }
    return core::makeEventData(std::move(m));
}

// One plugin: its own interpreter, the standard libraries and a note handler that reads a few
// fields, as a chord viewer or practice logger would.
struct BenchPlugin
{
    explicit BenchPlugin(core::EventBus& bus)
        : host(bus), interp(std::make_shared<plugin::Interpreter>())
    {
        interp->Enter([&](lua_State* L) {
            luaL_openlibs(L);
            plugin::injectAPI(L, interp, host);
            const char* script = R"(
                notes = 0
                plugin.on("note", function(e)
                    if e.fret >= 0 and not e.dead_note then notes = notes + e.string end
                end)
            )";
            if (luaL_dostring(L, script) != 0)
                lua_pop(L, 1);
        });
    }
    ~BenchPlugin() { interp->Close(); }

    BusHost host;
    plugin::InterpreterPtr interp;
};

void deliverToThreePlugins(benchmark::State& state, bool withBend)
{
    core::EventBus bus;
    std::vector<std::unique_ptr<BenchPlugin>> plugins;
    for (int i = 0; i < 3; ++i)
        plugins.push_back(std::make_unique<BenchPlugin>(bus));
    const core::EventData payload = notePayload(withBend);
    for (auto _ : state)
        bus.Emit("note", payload);
    // One item per handler call, so the reported time per item is the cost of one handler.
    state.SetItemsProcessed(state.iterations() * 3);
    state.counters["time_per_handler"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 3,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// A note event delivered to three plugins' Lua handlers: payload conversion, the entry lock
// and the protected call, per handler.
void BM_NoteToThreeLuaHandlers(benchmark::State& state)
{
    deliverToThreePlugins(state, false);
}
BENCHMARK(BM_NoteToThreeLuaHandlers);

// The same with a bend, whose nested table and points text are built for every handler.
void BM_BentNoteToThreeLuaHandlers(benchmark::State& state)
{
    deliverToThreePlugins(state, true);
}
BENCHMARK(BM_BentNoteToThreeLuaHandlers);
