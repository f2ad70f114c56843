#pragma once

#include "core/error.h"

#include <string>
#include <vector>

namespace corvanta::plugin {

// A plugin's `plugin.toml`.
struct Manifest
{
    std::string Name;
    std::string Version;
    std::string Description;
    std::string Author;
    // The entry script relative to the plugin's folder, as written; empty means "main.lua".
    std::string Entry;

    bool operator==(const Manifest&) const = default;
};

// Reads and checks `dir`/plugin.toml.
core::Result<Manifest> readManifest(const std::string& dir);

// The per-user plugin folder (config folder, then corvanta/plugins). Creates nothing.
std::string PluginDir();

// The manifests of every plugin folder that reads, in byte order of the folder names, without
// running anything. A missing plugin folder gives an empty list.
std::vector<Manifest> DiscoverAll();
std::vector<Manifest> DiscoverAll(const std::string& pluginDir);

} // namespace corvanta::plugin
