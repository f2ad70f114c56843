/*
 * Loads a plugin's entry script into its own Interpreter and drives its hooks. newLuaPlugin first
 * checks that the file exists. Then, inside one Enter, it opens a restricted set of libraries,
 * installs the plugin API, confines require to the script's folder and runs the script. A failure
 * closes the interpreter and returns the error text. LuaPlugin runs plugin.on_init and
 * plugin.on_shutdown through callHook and closes the interpreter at Shutdown or destruction.
 * ValidatePlugin repeats the load against NoopServices and writes a three-step report.
 */
#include "plugin/lua_plugin.h"

#include "core/quote.h"
#include "plugin/lua_api.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace corvanta::plugin {

namespace fs = std::filesystem;

namespace {

// Opens exactly the libraries a plugin gets, in this order: the module system, the base
// functions, table, string and math. No io, os, debug or coroutine.
void openPluginLibraries(lua_State* L)
{
    const std::pair<const char*, lua_CFunction> libs[] = {
        {LUA_LOADLIBNAME, luaopen_package}, {"", luaopen_base},
        {LUA_TABLIBNAME, luaopen_table},    {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},
    };
    // Each opener is called through Lua with its library name as argument, like Lua 5.1's
    // luaL_openlibs, rather than being called directly.
    for (const auto& [name, open] : libs) {
        lua_pushcfunction(L, open);
        lua_pushstring(L, name);
        lua_call(L, 1, 0);
    }
    // Lua 5.1's base opener also brings the coroutine library; plugins do not get it.
    lua_pushnil(L);
    lua_setglobal(L, LUA_COLIBNAME);
    // The entry is also removed from package.loaded, so require("coroutine") cannot hand back the
    // library from its cache.
    lua_getglobal(L, LUA_LOADLIBNAME);
    lua_getfield(L, -1, "loaded");
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        lua_setfield(L, -2, LUA_COLIBNAME);
    }
    // Pops the package table and whatever "loaded" held, whether or not it was a table.
    lua_pop(L, 2);
}

// Confines `require` to the entry script's folder: `?.lua`, then `?/init.lua`, there only. Native
// modules are not searched for at all.
void confineModulePath(lua_State* L, const std::string& entryPath)
{
    lua_getglobal(L, LUA_LOADLIBNAME);
    if (lua_istable(L, -1)) {
        // For an entry of /p/x/main.lua, path becomes "/p/x/?.lua;/p/x/?/init.lua".
        const fs::path dir = fs::path(entryPath).parent_path();
        const std::string path = (dir / "?.lua").string() + ";" + (dir / "?" / "init.lua").string();
        lua_pushstring(L, path.c_str());
        lua_setfield(L, -2, "path");
        // An empty cpath gives the native loaders no file names to try.
        lua_pushstring(L, "");
        lua_setfield(L, -2, "cpath");
    }
    lua_pop(L, 1);
}

// Runs the file at `path` in protected mode; the interpreter's error text on failure.
std::optional<std::string> runFile(lua_State* L, const std::string& path)
{
    // A load error and a runtime error each leave one error value on top. The short-circuit runs
    // the chunk only when it loaded.
    if (luaL_loadfile(L, path.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::string msg = luaErrorText(L);
        lua_pop(L, 1);
        return msg;
    }
    return std::nullopt;
}

// The hook `name` of the global `plugin` table, read without metamethods; pushes it (or nil).
// False when `plugin` is not a table (nothing pushed).
bool pushHook(lua_State* L, const char* name)
{
    lua_getglobal(L, "plugin");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushstring(L, name);
    // rawget keeps an __index metamethod on the plugin table from running.
    lua_rawget(L, -2);
    // Drops the plugin table, leaving only the hook value.
    lua_remove(L, -2);
    return true;
}

} // namespace

std::string luaErrorText(lua_State* L, int index)
{
    // lua_tostring also turns a number into text (converting the stack slot in place) and returns
    // null for other types.
    if (const char* s = lua_tostring(L, index))
        return s;
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

LuaPlugin::LuaPlugin(Manifest manifest, InterpreterPtr interp, std::string entryPath)
    : manifest_(std::move(manifest)), interp_(std::move(interp)), entryPath_(std::move(entryPath))
{
}

LuaPlugin::~LuaPlugin()
{
    interp_->Close();
}

core::Status LuaPlugin::Init(PluginAPI&)
{
    return callHook("on_init");
}

core::Status LuaPlugin::Shutdown()
{
    // The hook runs before Close, because after Close Enter does nothing. The interpreter is
    // closed even when the hook fails.
    core::Status status = callHook("on_shutdown");
    interp_->Close();
    return status;
}

core::Status LuaPlugin::callHook(const char* name)
{
    // Starts as success, so a missing plugin table or a hook that is not a function counts as
    // success.
    core::Status status;
    interp_->Enter([&](lua_State* L) {
        if (!pushHook(L, name))
            return;
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        // The error value is popped after its text is taken, leaving the stack as it was.
        if (lua_pcall(L, 0, 0, 0) != 0) {
            status = core::Error(luaErrorText(L));
            lua_pop(L, 1);
        }
    });
    return status;
}

core::Result<std::unique_ptr<LuaPlugin>> newLuaPlugin(const std::string& entryPath, PluginAPI& api,
                                                      const Manifest& manifest)
{
    if (entryPath.empty())
        return core::Error("no entry path provided");
    struct stat st
    {
    };
    if (::stat(entryPath.c_str(), &st) != 0) {
        // errno is saved at once, because building the message may change it.
        const int err = errno;
        return core::Error("entry script not found: stat " + entryPath + ": " + std::strerror(err));
    }

    auto interp = std::make_shared<Interpreter>();
    std::optional<std::string> failure;
    interp->Enter([&](lua_State* L) {
        openPluginLibraries(L);
        // Everything is set up before runFile, so the script's top level already sees the plugin
        // table and the confined path. confineModulePath needs the package table that
        // openPluginLibraries made.
        injectAPI(L, interp, api);
        confineModulePath(L, entryPath);
        failure = runFile(L, entryPath);
    });
    if (failure) {
        // Closing the interpreter releases any callbacks the script handed to the host before it
        // failed.
        interp->Close();
        return core::Error("execute " + entryPath + ": " + *failure);
    }
    return std::make_unique<LuaPlugin>(manifest, std::move(interp), entryPath);
}

core::Status ValidatePlugin(const std::string& dir, std::FILE* out)
{
    std::fprintf(out, "Validating plugin at: %s\n\n", dir.c_str());
    std::fputs("  [1/3] Checking plugin.toml ... ", out);
    std::fflush(out);
    auto manifest = readManifest(dir);
    if (!manifest) {
        std::fputs("FAIL\n", out);
        return manifest.error();
    }
    std::fprintf(out, "OK  (name=%s version=%s)\n", core::quoted(manifest->Name).c_str(),
                 core::quoted(manifest->Version).c_str());

    // Uses the same default entry name as Manager::loadPlugin.
    const std::string entry = manifest->Entry.empty() ? "main.lua" : manifest->Entry;
    std::fprintf(out, "  [2/3] Loading %s ... ", entry.c_str());
    // The script's own prints go to standard output between this text and its result.
    std::fflush(out);

    // Runs against the do-nothing host, so validating starts nothing real.
    NoopServices api;
    auto interp = std::make_shared<Interpreter>();
    core::Status status;
    interp->Enter([&](lua_State* L) {
        openPluginLibraries(L);
        injectAPI(L, interp, api);
        if (auto failure = runFile(L, (fs::path(dir) / entry).string())) {
            std::fputs("FAIL\n", out);
            status = core::Error("execute " + entry + ": " + *failure);
            return;
        }
        // Flushes the script's own output first, so it appears before "OK".
        std::fflush(stdout);
        std::fputs("OK\n", out);

        std::fputs("  [3/3] Checking plugin.on_init and plugin.on_shutdown ... ", out);
        // Both hooks must be functions. A missing plugin table fails at the first hook.
        for (const char* hook : {"on_init", "on_shutdown"}) {
            if (!pushHook(L, hook)) {
                std::fputs("FAIL\n", out);
                status = core::Error("plugin global table not found (did you call InjectAPI or "
                                     "define plugin = {}?)");
                return;
            }
            const bool isFunction = lua_isfunction(L, -1);
            lua_pop(L, 1);
            if (!isFunction) {
                std::fputs("FAIL\n", out);
                status = core::Error(std::string("plugin.") + hook + " is not defined");
                return;
            }
        }
        std::fputs("OK\n", out);
    });
    // Reached on every path, because the early returns above only leave the lambda.
    interp->Close();
    std::fflush(out);
    return status;
}

} // namespace corvanta::plugin
