#pragma once

#include "plugin/interpreter.h"
#include "plugin/plugin_api.h"

namespace corvanta::plugin {

// Installs the global `plugin` table, its functions bound to `api`, into the interpreter's
// state. Call it under the interpreter's entry lock (inside Enter). `api` must outlive the state.
//
// The widgets and windows handed to Lua are kept by the state until it is closed. The
// callbacks handed to the host keep `interp` alive, and the state keeps the widgets holding
// some of them: close the interpreter explicitly when the plugin goes (Interpreter::Close),
// which releases them all, rather than relying on the last InterpreterPtr going away. Close it
// on the UI thread, since that is where the widgets it releases may be destroyed.
void injectAPI(lua_State* L, const InterpreterPtr& interp, PluginAPI& api);

} // namespace corvanta::plugin
