// Start-up cost of plugins: finding, reading and starting 20 plugin folders, and shutting them
// down again.
#include "core/event_bus.h"
#include "plugin/manager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct PluginFolder
{
    fs::path root;
    PluginFolder(int count)
    {
        std::string tmpl = (fs::temp_directory_path() / "corvanta-bench-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        for (int i = 0; i < count; ++i) {
            const fs::path dir = root / ("plugin" + std::to_string(100 + i));
            fs::create_directories(dir);
            std::ofstream(dir / "plugin.toml")
                << "name = \"P" << i << "\"\nversion = \"1.0\"\ndescription = \"bench\"\n";
            // A typical small plugin: some state, a few functions, both hooks.
            std::ofstream(dir / "main.lua") << R"(
                local count = 0
                local names = {}
                local function remember(n) names[#names + 1] = string.upper(n) end
                for i = 1, 20 do remember('note' .. i) end
                plugin.on_init = function() count = count + 1 end
                plugin.on_shutdown = function() count = 0 end
            )";
        }
    }
    ~PluginFolder() { fs::remove_all(root); }
};

void BM_LoadAndShutDown20Plugins(benchmark::State& state)
{
    PluginFolder folder(20);
    // Log lines would dominate; they go to a sink for the measurement.
    std::FILE* saved = std::freopen("/dev/null", "w", stderr);
    (void)saved;
    for (auto _ : state) {
        corvanta::core::EventBus bus;
        corvanta::plugin::Manager manager(bus, nullptr, folder.root.string());
        manager.LoadAll();
        benchmark::DoNotOptimize(manager.Loaded().size());
        manager.ShutdownAll();
    }
}
BENCHMARK(BM_LoadAndShutDown20Plugins)->Unit(benchmark::kMillisecond);

} // namespace
