#pragma once

#include "plugin/interpreter.h"
#include "plugin/plugin_api.h"

#include <lua.hpp>

#include <memory>
#include <vector>

namespace corvanta::plugin {

// What the plugin table's functions share in one state: the host services, the interpreter
// (for callback wrappers) and the widgets and windows handed to Lua.
//
// Widget and window user data have no metatable, hence no finaliser: Lua only holds a small
// tagged record naming a slot here, and the C++ objects stay alive until the state is closed,
// when the state finalises this object. Only the state's own code touches it (binding
// functions and the finaliser), always under the interpreter's entry lock, so it needs no lock
// of its own.
class BindingState
{
public:
    BindingState(PluginAPI& api, const InterpreterPtr& interp) : api_(api), interp_(interp) {}

    PluginAPI& api() { return api_; }
    // The interpreter, for callback wrappers; null if it is already gone.
    InterpreterPtr interpreter() const { return interp_.lock(); }

    // Pushes a new widget user data holding `widget` (which may be null: the do-nothing host
    // builds no widgets).
    void pushWidget(lua_State* L, WidgetPtr widget);
    // Pushes a new window user data holding `window`.
    void pushWindow(lua_State* L, WindowPtr window);

    // The widget held by the value at `index`, or null when that value is not a widget user
    // data made here. A widget user data may hold a null widget.
    const WidgetPtr* widgetAt(lua_State* L, int index) const;
    // The window held by the value at `index`, or null when it is not a window user data.
    const WindowPtr* windowAt(lua_State* L, int index) const;

private:
    template <typename T> struct Slot
    {
        const void* userdata; // the user data naming this slot
        T object;
    };

    PluginAPI& api_;
    // Weak: the interpreter owns the state that owns this object.
    std::weak_ptr<Interpreter> interp_;
    std::vector<Slot<WidgetPtr>> widgets_;
    std::vector<Slot<WindowPtr>> windows_;
};

// Creates the BindingState for `L`, anchored in the registry so that it lives exactly as long as
// the state, and pushes the value the binding functions keep as their upvalue.
void pushBindingState(lua_State* L, PluginAPI& api, const InterpreterPtr& interp);

// The BindingState kept in the running C function's first upvalue. Raises a Lua error when the
// state is being closed and it is already gone.
BindingState& bindingState(lua_State* L);

} // namespace corvanta::plugin
