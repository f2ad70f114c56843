#include "plugin/lua_handles.h"

#include <cstdint>

namespace corvanta::plugin {

namespace {

// The record inside a widget or window user data. The tag tells the two kinds apart, and the
// size, the tag, the slot and the user data's own address must all match before it is trusted:
// user data from newproxy (no bytes, or a metatable) or from anywhere else never pass.
struct Handle
{
    std::uint64_t tag;
    std::uint64_t slot;
};
constexpr std::uint64_t widgetTag = 0x636f7276'77646774; // "corvwdgt"
constexpr std::uint64_t windowTag = 0x636f7276'77696e64; // "corvwind"

// Registry key of the user data that owns the BindingState.
const char stateKey = 0;

const Handle* handleAt(lua_State* L, int index, std::uint64_t tag)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(Handle))
        return nullptr;
    if (lua_getmetatable(L, index) != 0) {
        lua_pop(L, 1);
        return nullptr;
    }
    const auto* h = static_cast<const Handle*>(lua_touserdata(L, index));
    return h->tag == tag ? h : nullptr;
}

Handle* newHandle(lua_State* L, std::uint64_t tag, std::size_t slot)
{
    auto* h = static_cast<Handle*>(lua_newuserdata(L, sizeof(Handle)));
    h->tag = tag;
    h->slot = slot;
    return h;
}

int destroyState(lua_State* L)
{
    auto** box = static_cast<BindingState**>(lua_touserdata(L, 1));
    if (box != nullptr) {
        BindingState* s = *box;
        *box = nullptr;
        delete s;
    }
    return 0;
}

} // namespace

void BindingState::pushWidget(lua_State* L, WidgetPtr widget)
{
    // The slot is reserved before the user data is made, so a memory error in either leaves
    // nothing half-registered that could be mistaken later.
    widgets_.reserve(widgets_.size() + 1);
    const Handle* h = newHandle(L, widgetTag, widgets_.size());
    widgets_.push_back(Slot<WidgetPtr>{h, std::move(widget)});
}

void BindingState::pushWindow(lua_State* L, WindowPtr window)
{
    windows_.reserve(windows_.size() + 1);
    const Handle* h = newHandle(L, windowTag, windows_.size());
    windows_.push_back(Slot<WindowPtr>{h, std::move(window)});
}

const WidgetPtr* BindingState::widgetAt(lua_State* L, int index) const
{
    const Handle* h = handleAt(L, index, widgetTag);
    if (h == nullptr || h->slot >= widgets_.size() || widgets_[h->slot].userdata != h)
        return nullptr;
    return &widgets_[h->slot].object;
}

const WindowPtr* BindingState::windowAt(lua_State* L, int index) const
{
    const Handle* h = handleAt(L, index, windowTag);
    if (h == nullptr || h->slot >= windows_.size() || windows_[h->slot].userdata != h)
        return nullptr;
    return &windows_[h->slot].object;
}

void pushBindingState(lua_State* L, PluginAPI& api, const InterpreterPtr& interp)
{
    auto** box = static_cast<BindingState**>(lua_newuserdata(L, sizeof(BindingState*)));
    *box = nullptr;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, destroyState);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    // Only now, with the finaliser in place, is there something to free.
    *box = new BindingState(api, interp);

    // Anchored in the registry (which scripts cannot reach without the debug library), so the
    // objects go when the state closes and not when a script drops its last plugin function:
    // a collection may run on any thread, a close runs where the host decides.
    lua_pushlightuserdata(L, const_cast<char*>(&stateKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

BindingState& bindingState(lua_State* L)
{
    auto** box = static_cast<BindingState**>(lua_touserdata(L, lua_upvalueindex(1)));
    if (box == nullptr || *box == nullptr)
        luaL_error(L, "plugin: the host services of this plugin are closed");
    return **box;
}

} // namespace corvanta::plugin
