#pragma once

#include "core/event_bus.h"
#include "plugin/interpreter.h"
#include "plugin/plugin_api.h"

#include <lua.hpp>

#include <string>

namespace corvanta::plugin {

// What a Lua function handed to the host is for; decides the line printed when it fails.
enum class CallbackKind {
    EventHandler,
    ToolbarAction,
    ButtonAction,
    EntryChange,
    SliderChange,
    SelectChange,
    TimerTick,
    WindowClosed,
};

// A Lua function kept for the host to call later, from any thread. Every call enters the
// plugin's interpreter through Interpreter::Enter, so calls into one state never overlap and
// calls after the state was closed are dropped. An error raised by the function is printed as
// one line on standard output and goes no further.
class LuaCallback
{
public:
    // Keeps the function at `index` of `L` (a registry reference). Must run under the
    // interpreter's entry lock. A null `interp` or a value that is not a function gives a
    // callback that does nothing when called.
    LuaCallback(InterpreterPtr interp, lua_State* L, int index, CallbackKind kind,
                std::string event = {});
    // Releases the reference, entering the interpreter when it is still open.
    ~LuaCallback();
    LuaCallback(const LuaCallback&) = delete;
    LuaCallback& operator=(const LuaCallback&) = delete;

    void call() const;
    void call(const std::string& text) const;
    void call(double value) const;
    void call(const core::EventData& payload) const;

    // The line printed when the function raises `message`.
    static std::string errorLine(CallbackKind kind, const std::string& event,
                                 const std::string& message);

private:
    // `push` pushes the arguments built from `data` and returns how many; it runs in protected
    // mode.
    void invoke(int (*push)(lua_State* L, const void* data), const void* data) const;

    InterpreterPtr interp_;
    int ref_ = LUA_NOREF;
    CallbackKind kind_;
    std::string event_;
};

// The host-side callables wrapping the Lua function at `index`.
core::Handler makeEventHandler(const InterpreterPtr& interp, lua_State* L, int index,
                               const std::string& event);
Action makeAction(const InterpreterPtr& interp, lua_State* L, int index, CallbackKind kind);
TextCallback makeTextCallback(const InterpreterPtr& interp, lua_State* L, int index,
                              CallbackKind kind);
NumberCallback makeNumberCallback(const InterpreterPtr& interp, lua_State* L, int index,
                                  CallbackKind kind);

// Stores what callbacks need in the state's registry. injectAPI calls it.
void prepareCallbacks(lua_State* L);

} // namespace corvanta::plugin
