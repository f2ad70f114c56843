#pragma once

#include "core/error.h"
#include "plugin/interpreter.h"
#include "plugin/manager.h"
#include "plugin/manifest.h"
#include "plugin/plugin_api.h"

#include <cstdio>
#include <memory>
#include <string>

namespace corvanta::plugin {

// A plugin whose code is a Lua script run in an interpreter of its own.
class LuaPlugin final : public Plugin
{
public:
    LuaPlugin(Manifest manifest, InterpreterPtr interp, std::string entryPath);
    // Closes the interpreter if Shutdown did not: a plugin that failed in on_init leaves nothing
    // running.
    ~LuaPlugin() override;

    core::Status Init(PluginAPI& api) override;
    std::string Name() const override { return manifest_.Name; }
    core::Status Shutdown() override;
    std::string Version() const override { return manifest_.Version; }

    // Runs the hook `name` of the global `plugin` table, if it is a function.
    core::Status callHook(const char* name);

    const std::string& entryPath() const { return entryPath_; }
    const InterpreterPtr& interpreter() const { return interp_; }

private:
    Manifest manifest_;
    InterpreterPtr interp_;
    std::string entryPath_;
};

// Creates the interpreter for the script at `entryPath`, binds `api` to its `plugin` table and
// runs the script once. `api` must outlive the plugin.
core::Result<std::unique_ptr<LuaPlugin>> newLuaPlugin(const std::string& entryPath, PluginAPI& api,
                                                      const Manifest& manifest);

// Checks a plugin folder without loading it for real: its manifest, its entry script run
// against a do-nothing host, and its two hooks. Writes the report to `out`.
core::Status ValidatePlugin(const std::string& dir, std::FILE* out = stdout);

// The text of the error object on top of the stack (Lua errors need not be strings).
std::string luaErrorText(lua_State* L, int index = -1);

} // namespace corvanta::plugin
