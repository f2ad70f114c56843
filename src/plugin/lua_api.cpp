#include "plugin/lua_api.h"

namespace corvanta::plugin {

void injectAPI(lua_State* L, const InterpreterPtr& interp, PluginAPI& api)
{
    (void)interp;
    (void)api;
    lua_newtable(L);
    lua_setglobal(L, "plugin");
}

} // namespace corvanta::plugin
