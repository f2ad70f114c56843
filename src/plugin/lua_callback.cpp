#include "plugin/lua_callback.h"

#include "plugin/lua_payload.h"

#include <cstdio>
#include <memory>

namespace corvanta::plugin {

namespace {

// What the trampoline receives: how to push the arguments, and from what.
struct CallArgs
{
    int (*push)(lua_State*, const void*);
    const void* data;
};

// Registry key of the protected trampoline, so that a call does not build a new C closure.
const char trampolineKey = 0;

// Runs the callback with its arguments. Stack: [1] the CallArgs, [2] the function. Converting the
// arguments here, inside the protected call, turns a failure to build them (memory) into an
// ordinary callback error instead of a panic.
int trampoline(lua_State* L)
{
    const auto* args = static_cast<const CallArgs*>(lua_touserdata(L, 1));
    const int n = args->push(L, args->data);
    lua_call(L, n, 0);
    return 0;
}

void pushTrampoline(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&trampolineKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) != LUA_TFUNCTION) {
        lua_pop(L, 1);
        lua_pushcfunction(L, trampoline);
    }
}

// The text of an error value as the interpreter reports it; other values get a description.
std::string errorText(lua_State* L, int index)
{
    std::size_t len = 0;
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        const char* s = lua_tolstring(L, index, &len);
        return std::string(s, len);
    }
    std::string text = "(error object is a ";
    text += luaL_typename(L, index);
    text += " value)";
    return text;
}

void printLine(const std::string& line)
{
    // One write per line, so lines from callbacks on different threads do not interleave.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

int pushNothing(lua_State*, const void*)
{
    return 0;
}

int pushText(lua_State* L, const void* data)
{
    const auto* s = static_cast<const std::string*>(data);
    lua_pushlstring(L, s->data(), s->size());
    return 1;
}

int pushNumber(lua_State* L, const void* data)
{
    lua_pushnumber(L, *static_cast<const double*>(data));
    return 1;
}

int pushPayload(lua_State* L, const void* data)
{
    anyMapToTable(L, static_cast<const core::EventMap*>(data));
    return 1;
}

std::shared_ptr<const LuaCallback> wrap(const InterpreterPtr& interp, lua_State* L, int index,
                                        CallbackKind kind, std::string event = {})
{
    return std::make_shared<const LuaCallback>(interp, L, index, kind, std::move(event));
}

} // namespace

void prepareCallbacks(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&trampolineKey));
    lua_pushcfunction(L, trampoline);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

LuaCallback::LuaCallback(InterpreterPtr interp, lua_State* L, int index, CallbackKind kind,
                         std::string event)
    : interp_(std::move(interp)), kind_(kind), event_(std::move(event))
{
    if (interp_ && lua_type(L, index) == LUA_TFUNCTION) {
        lua_pushvalue(L, index);
        ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
    }
}

LuaCallback::~LuaCallback()
{
    if (ref_ == LUA_NOREF)
        return;
    // After Close the state and its registry are gone, and Enter does nothing.
    const int ref = ref_;
    interp_->Enter([ref](lua_State* L) { luaL_unref(L, LUA_REGISTRYINDEX, ref); });
}

void LuaCallback::call() const
{
    invoke(pushNothing, nullptr);
}

void LuaCallback::call(const std::string& text) const
{
    invoke(pushText, &text);
}

void LuaCallback::call(double value) const
{
    invoke(pushNumber, &value);
}

void LuaCallback::call(const core::EventData& payload) const
{
    invoke(pushPayload, payload.get());
}

void LuaCallback::invoke(int (*push)(lua_State*, const void*), const void* data) const
{
    if (ref_ == LUA_NOREF)
        return;
    CallArgs args{push, data};
    std::string failure;
    bool failed = false;
    interp_->Enter([&](lua_State* L) {
        const int top = lua_gettop(L);
        pushTrampoline(L);
        lua_pushlightuserdata(L, &args);
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
        if (lua_pcall(L, 2, 0, 0) != 0) {
            failed = true;
            failure = errorText(L, -1);
        }
        lua_settop(L, top);
    });
    // Printed after leaving the interpreter, so no lock is held while writing.
    if (failed)
        printLine(errorLine(kind_, event_, failure));
}

std::string LuaCallback::errorLine(CallbackKind kind, const std::string& event,
                                   const std::string& message)
{
    std::string line;
    switch (kind) {
    case CallbackKind::EventHandler:
        line = "plugin event handler error (" + event + "): ";
        break;
    case CallbackKind::ToolbarAction:
        line = "plugin toolbar action error: ";
        break;
    case CallbackKind::ButtonAction:
        line = "plugin button action error: ";
        break;
    case CallbackKind::EntryChange:
        line = "plugin entry onChange error: ";
        break;
    case CallbackKind::SliderChange:
        line = "plugin slider onChange error: ";
        break;
    case CallbackKind::SelectChange:
        line = "plugin select onChange error: ";
        break;
    case CallbackKind::TimerTick:
        line = "plugin timer callback error: ";
        break;
    case CallbackKind::WindowClosed:
        line = "plugin window_on_closed error: ";
        break;
    }
    line += message;
    line += '\n';
    return line;
}

core::Handler makeEventHandler(const InterpreterPtr& interp, lua_State* L, int index,
                               const std::string& event)
{
    auto cb = wrap(interp, L, index, CallbackKind::EventHandler, event);
    return [cb](const core::EventData& payload) { cb->call(payload); };
}

Action makeAction(const InterpreterPtr& interp, lua_State* L, int index, CallbackKind kind)
{
    auto cb = wrap(interp, L, index, kind);
    return [cb] { cb->call(); };
}

TextCallback makeTextCallback(const InterpreterPtr& interp, lua_State* L, int index,
                              CallbackKind kind)
{
    auto cb = wrap(interp, L, index, kind);
    return [cb](const std::string& text) { cb->call(text); };
}

NumberCallback makeNumberCallback(const InterpreterPtr& interp, lua_State* L, int index,
                                  CallbackKind kind)
{
    auto cb = wrap(interp, L, index, kind);
    return [cb](double value) { cb->call(value); };
}

} // namespace corvanta::plugin
