/*
 * Creates a bare Lua state for each interpreter and closes it under the entry lock, so a second
 * Close finds nothing to close.
 */
#include "plugin/interpreter.h"

namespace corvanta::plugin {

Interpreter::Interpreter() : L_(luaL_newstate()) {}

Interpreter::~Interpreter()
{
    Close();
}

void Interpreter::Close()
{
    std::lock_guard lock(mu_);
    if (L_ != nullptr) {
        lua_close(L_);
        L_ = nullptr;
    }
}

bool Interpreter::Closed() const
{
    std::lock_guard lock(mu_);
    return L_ == nullptr;
}

} // namespace corvanta::plugin
