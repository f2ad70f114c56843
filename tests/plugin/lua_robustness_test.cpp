#include "lua_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace corvanta::plugin::testing {
namespace {

class LuaRobustness : public ::testing::Test
{
protected:
    FakeHost host;
    LuaHarness lua{host};
};

// User data made by native code (a C module a plugin loads could make any) is checked by its
// size, its metatable, its tag and its identity: even an exact copy of a real window's bytes is
// not a window.
TEST_F(LuaRobustness, ForeignUserDataIsNeverTakenForAWidgetOrWindow)
{
    lua.run("win = plugin.new_window('w'); label = plugin.new_label('x')");
    lua.interp->Enter([](lua_State* L) {
        for (const char* name : {"win", "label"}) {
            lua_getglobal(L, name);
            const std::size_t size = lua_objlen(L, -1);
            void* copy = lua_newuserdata(L, size);
            std::memcpy(copy, lua_touserdata(L, -2), size);
            lua_setglobal(L, (std::string("copy_") + name).c_str());
            lua_pop(L, 1);
        }
        std::memset(lua_newuserdata(L, 8), 0, 8);
        lua_setglobal(L, "small");
        std::memset(lua_newuserdata(L, 64), 0, 64);
        lua_setglobal(L, "large");
    });
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"plugin.window_show(copy_win)",
         "bad argument #1 to 'window_show' (expected a window created by plugin.new_window)"},
        {"plugin.window_show(small)",
         "bad argument #1 to 'window_show' (expected a window created by plugin.new_window)"},
        {"plugin.window_show(large)",
         "bad argument #1 to 'window_show' (expected a window created by plugin.new_window)"},
        {"plugin.set_label_text(copy_label, 'y')",
         "bad argument #1 to 'set_label_text' (expected a widget created by plugin.new_label)"},
        {"plugin.window_set_content(win, copy_label)",
         "bad argument #2 to 'window_set_content' (expected a widget created by plugin.new_*)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.eval(c.call), std::string("error: test:1: ") + c.error) << c.call;

    // Boxes skip them like any other non-widget; the real ones still work.
    std::vector<WidgetPtr> children;
    EXPECT_CALL(host, NewVBox(::testing::_)).WillOnce([&](std::vector<WidgetPtr> c) {
        children = c;
        return std::make_shared<FakeWidget>(WidgetKind::VBox);
    });
    lua.run("plugin.new_vbox(copy_label, small, label, large)");
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(fake(children[0])->text, "x");
    lua.run("plugin.window_show(win)");
}

// Every function of the table, called many times with arguments drawn from a pool of odd
// values, either works or raises an argument error; the host and the state stay sound.
TEST_F(LuaRobustness, RandomArgumentsNeverHurtTheHost)
{
    const char* script = R"(
        math.randomseed(20261215)
        local pool = {
            nil, true, false, 0, -1, 1.5, 1e300, -1e300, 0/0, 1/0, "", "x", "12", "../../etc",
            {}, {"a", "b"}, {1, 2}, print, function() error("cb") end,
            newproxy(), newproxy(true),
            plugin.new_label("l"), plugin.new_window("w"), plugin.new_neck_diagram("c"),
        }
        local names = {}
        for name, f in pairs(plugin) do
            if type(f) == "function" then names[#names + 1] = name end
        end
        table.sort(names)
        local ok, failed = 0, 0
        for round = 1, 40 do
            for _, name in ipairs(names) do
                local args, n = {}, math.random(0, 7)
                for i = 1, n do args[i] = pool[math.random(1, #pool + 1)] end
                local good, err = pcall(plugin[name], unpack(args, 1, n))
                if good then ok = ok + 1
                elseif type(err) == "string" and err:find("bad argument", 1, true) then
                    failed = failed + 1
                else error(name .. ": " .. tostring(err)) end
            end
        end
        return #names, ok > 0, failed > 0, ok + failed
    )";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(lua.eval(script), "40, true, true, 1600");
    ::testing::internal::GetCapturedStdout(); // callbacks the host fired may have printed

    // Fire whatever callbacks the host was handed; they run or print, nothing more.
    ::testing::internal::CaptureStdout();
    for (const auto& w : host.built) {
        if (w->action)
            w->action();
        if (w->onText)
            w->onText("t");
        if (w->onNumber)
            w->onNumber(1);
    }
    host.bus.Emit("x", nullptr);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua.eval("return 1 + 1"), "2");
}

TEST(LuaRobustnessNoop, RandomArgumentsAgainstTheValidationHost)
{
    NoopServices api;
    LuaHarness lua(api);
    EXPECT_EQ(lua.eval(R"(
        math.randomseed(7)
        local pool = { nil, 1, "s", {}, print, newproxy(), plugin.new_label("l"),
                       plugin.new_window("w") }
        local calls = 0
        for round = 1, 30 do
            for name, f in pairs(plugin) do
                local args, n = {}, math.random(0, 6)
                for i = 1, n do args[i] = pool[math.random(1, #pool + 1)] end
                pcall(f, unpack(args, 1, n))
                calls = calls + 1
            end
        end
        return calls
    )"),
              "1200");
}

} // namespace
} // namespace corvanta::plugin::testing
