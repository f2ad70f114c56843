#pragma once

#include "core/event_bus.h"
#include "core/preferences.h"
#include "plugin/host_services.h"

#include "fake_sound.h"
#include "fake_ui.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace corvanta::plugin::testing {

// A temporary folder, removed with everything in it at the end of the test.
struct TempDir
{
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "corvanta-plugin-XXXXXX");
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// One plugin's host services over a fake toolkit, a fake engine on virtual time, an in-memory
// store and a temporary configuration folder.
struct ServicesFixture
{
    explicit ServicesFixture(std::string name = "Metro", bool withUi = true) : sound(&clock)
    {
        env.bus = &bus;
        env.prefs = &prefs;
        env.sound = &sound;
        env.ui = withUi ? &ui : nullptr;
        env.clock = &clock;
        env.configDir = config.path.string();
        api = std::make_unique<HostServices>(std::move(name), "/plugins/metro", env, hooks);
    }

    // Rebuilds the services with the hooks set by the test.
    void rebuild(const std::string& name = "Metro")
    {
        api.reset();
        api = std::make_unique<HostServices>(name, "/plugins/metro", env, hooks);
    }

    core::EventBus bus;
    core::MemoryPreferences prefs;
    ManualClock clock;
    FakeSound sound;
    FakeUi ui;
    TempDir config;
    HostEnv env;
    ShellHooks hooks;
    std::unique_ptr<HostServices> api;
};

} // namespace corvanta::plugin::testing
