#pragma once

#include <lua.hpp>

#include <memory>
#include <mutex>
#include <utility>

namespace corvanta::plugin {

// One plugin's Lua state, the lock every entry into it takes and the flag that marks it closed.
// Hooks, event handlers, widget callbacks and timer ticks all go through Enter, so calls into
// one state never overlap and nothing enters it after Close. The lock is re-entrant: Lua code
// that makes the host call back into the same plugin on the same thread (opening a score whose
// handler lives in this plugin) goes straight in.
class Interpreter
{
public:
    // A fresh state with no libraries.
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Runs `fn(L)` holding the entry lock, unless the state is closed. Returns false when the
    // call was dropped because the state is closed.
    template <typename F> bool Enter(F&& fn)
    {
        std::lock_guard lock(mu_);
        if (L_ == nullptr)
            return false;
        std::forward<F>(fn)(L_);
        return true;
    }

    // Closes the state (waiting for a running entry to finish). Later entries are dropped.
    void Close();
    bool Closed() const;

private:
    // The entry lock: guards L_ and every use of the state it points to.
    mutable std::recursive_mutex mu_;
    lua_State* L_ = nullptr;
};

using InterpreterPtr = std::shared_ptr<Interpreter>;

} // namespace corvanta::plugin
