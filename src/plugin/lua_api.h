#pragma once

#include "plugin/interpreter.h"
#include "plugin/plugin_api.h"

namespace corvanta::plugin {

// Installs the global `plugin` table, its functions bound to `api`, into the interpreter's
// state. Call it under the interpreter's entry lock (inside Enter). `api` must outlive the state.
void injectAPI(lua_State* L, const InterpreterPtr& interp, PluginAPI& api);

} // namespace corvanta::plugin
