/*
 * Supplies the shared scaffolding for the plugin Lua tests: a FakeWidget that keeps what it was
 * built with, gMock classes for the plugin host and its windows, a FakeHost that puts default
 * actions on those mocks, and a LuaHarness that owns one interpreter whose plugin table is bound
 * to a host. A test builds the host first and hands it to the harness. Lua snippets then call
 * plugin functions that land on the host's mocked methods. Their defaults store the callbacks in
 * FakeWidgets or subscribe them on the host's real bus, and the test fires them from there.
 */
#pragma once

#include "core/event_bus.h"
#include "plugin/interpreter.h"
#include "plugin/lua_api.h"
#include "plugin/plugin_api.h"

#include <gmock/gmock.h>

#include <lua.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace corvanta::plugin::testing {

// A widget that keeps what it was built with, so tests can look at it and fire its callbacks.
struct FakeWidget final : PluginWidget
{
    explicit FakeWidget(WidgetKind k) : kind(k) {}
    WidgetKind Kind() const override { return kind; }

    WidgetKind kind;
    // Which fields are filled depends on kind: text holds a button label, entry placeholder, label
    // text or neck diagram config, options only a select's list, and children only a box's
    // widgets.
    std::string text;
    Action action;
    TextCallback onText;
    NumberCallback onNumber;
    std::vector<WidgetPtr> children;
    std::vector<std::string> options;
};

// Returns null for null input or for any widget that is not a FakeWidget, as dynamic_pointer_cast
// does.
inline std::shared_ptr<FakeWidget> fake(const WidgetPtr& w)
{
    return std::dynamic_pointer_cast<FakeWidget>(w);
}

// FakeHost hands these out wrapped in NiceMock, so window calls without an expectation pass
// without warnings.
class MockWindow : public PluginWindow
{
public:
    MOCK_METHOD(void, Close, (), (override));
    MOCK_METHOD(void, Hide, (), (override));
    MOCK_METHOD(void, SetContent, (WidgetPtr widget), (override));
    MOCK_METHOD(void, SetOnClosed, (Action onClosed), (override));
    MOCK_METHOD(void, Show, (), (override));
};

class MockPluginAPI : public PluginAPI
{
public:
    MOCK_METHOD(void, AddToolbarItem, (const std::string& label, Action action), (override));
    MOCK_METHOD(std::shared_ptr<const core::SongInfo>, CurrentSong, (), (override));
    MOCK_METHOD(std::string, DataDir, (), (override));
    MOCK_METHOD(std::string, GetPref, (const std::string& key), (override));
    MOCK_METHOD(core::Status, LoadSoundfont, (const std::string& path), (override));
    MOCK_METHOD(core::Result<std::int64_t>, LoadWAV, (const std::string& path), (override));
    MOCK_METHOD(WidgetPtr, NewButton, (const std::string& label, Action action), (override));
    MOCK_METHOD(WidgetPtr, NewEntry, (const std::string& placeholder, TextCallback onChange),
                (override));
    MOCK_METHOD(WidgetPtr, NewHBox, (std::vector<WidgetPtr> children), (override));
    MOCK_METHOD(WidgetPtr, NewLabel, (const std::string& text), (override));
    MOCK_METHOD(WidgetPtr, NewMonoLabel, (const std::string& text), (override));
    MOCK_METHOD(core::Result<WidgetPtr>, NewNeckDiagram, (const std::string& config), (override));
    MOCK_METHOD(WidgetPtr, NewSelect, (std::vector<std::string> options, TextCallback onChange),
                (override));
    MOCK_METHOD(WidgetPtr, NewSlider,
                (double a, double b, double step, double value, NumberCallback onChange),
                (override));
    MOCK_METHOD(WidgetPtr, NewVBox, (std::vector<WidgetPtr> children), (override));
    MOCK_METHOD(std::int64_t, NowUnix, (), (override));
    MOCK_METHOD(void, Off, (const std::string& event, std::int64_t id), (override));
    MOCK_METHOD(std::int64_t, On, (const std::string& event, core::Handler handler), (override));
    MOCK_METHOD(core::Status, OpenFile, (const std::string& path), (override));
    MOCK_METHOD(WindowPtr, OpenWindow, (const std::string& title), (override));
    MOCK_METHOD(void, PlayNote, (int note, double velocity, std::int64_t durationMs), (override));
    MOCK_METHOD(void, PlayNoteAt,
                (int note, double velocity, std::int64_t durationMs, std::int64_t delayMs),
                (override));
    MOCK_METHOD(void, PlayWAV, (std::int64_t sampleID, double gain, double semitones), (override));
    MOCK_METHOD(std::string, PluginDir, (), (override));
    MOCK_METHOD(core::Result<std::string>, ReadData, (const std::string& name), (override));
    MOCK_METHOD(void, SetLabelText, (const WidgetPtr& widget, const std::string& text), (override));
    MOCK_METHOD(void, SetPref, (const std::string& key, const std::string& value), (override));
    MOCK_METHOD(std::int64_t, StartMetronome,
                (std::int64_t bpm, std::int64_t beats, int accentNote, int normalNote,
                 double velocity, std::int64_t durationMs),
                (override));
    MOCK_METHOD(std::int64_t, StartTimer, (std::int64_t intervalMs, Action callback), (override));
    MOCK_METHOD(std::int64_t, StartWAVMetronome,
                (std::int64_t bpm, std::int64_t beats, std::int64_t sampleID, double accentShift,
                 double normalShift, double gain),
                (override));
    MOCK_METHOD(void, StopAllNotes, (), (override));
    MOCK_METHOD(void, StopMetronome, (std::int64_t id), (override));
    MOCK_METHOD(void, StopTimer, (std::int64_t id), (override));
    MOCK_METHOD(core::Status, UpdateNeckDiagram,
                (const WidgetPtr& widget, const std::string& config), (override));
    MOCK_METHOD(core::Status, WriteData, (const std::string& name, const std::string& content),
                (override));
};

// A mock host whose constructors build FakeWidgets holding their arguments, whose windows are
// nice MockWindows, and whose subscriptions go to a real bus. Tests add expectations on top.
class FakeHost : public ::testing::NiceMock<MockPluginAPI>
{
public:
    FakeHost()
    {
        using ::testing::_;
        // make records each widget in built, in creation order, so first can find it and it stays
        // alive until a test clears built.
        const auto make = [this](WidgetKind k) {
            auto w = std::make_shared<FakeWidget>(k);
            built.push_back(w);
            return w;
        };
        // Each default captures make by value, and make captures this, so the defaults are valid
        // only while the host lives.
        ON_CALL(*this, NewButton(_, _)).WillByDefault([make](const std::string& l, Action a) {
            auto w = make(WidgetKind::Button);
            w->text = l;
            w->action = std::move(a);
            return WidgetPtr(w);
        });
        ON_CALL(*this, NewLabel(_)).WillByDefault([make](const std::string& t) {
            auto w = make(WidgetKind::Label);
            w->text = t;
            return WidgetPtr(w);
        });
        ON_CALL(*this, NewMonoLabel(_)).WillByDefault([make](const std::string& t) {
            auto w = make(WidgetKind::MonoLabel);
            w->text = t;
            return WidgetPtr(w);
        });
        ON_CALL(*this, NewEntry(_, _)).WillByDefault([make](const std::string& p, TextCallback cb) {
            auto w = make(WidgetKind::Entry);
            w->text = p;
            w->onText = std::move(cb);
            return WidgetPtr(w);
        });
        ON_CALL(*this, NewSelect(_, _))
            .WillByDefault([make](std::vector<std::string> options, TextCallback cb) {
                auto w = make(WidgetKind::Select);
                w->options = std::move(options);
                w->onText = std::move(cb);
                return WidgetPtr(w);
            });
        // Only the callback is kept; the bounds, step and starting value are dropped, so tests can
        // fire onNumber but cannot read the range.
        ON_CALL(*this, NewSlider(_, _, _, _, _))
            .WillByDefault([make](double, double, double, double, NumberCallback cb) {
                auto w = make(WidgetKind::Slider);
                w->onNumber = std::move(cb);
                return WidgetPtr(w);
            });
        ON_CALL(*this, NewVBox(_)).WillByDefault([make](std::vector<WidgetPtr> c) {
            auto w = make(WidgetKind::VBox);
            w->children = std::move(c);
            return WidgetPtr(w);
        });
        ON_CALL(*this, NewHBox(_)).WillByDefault([make](std::vector<WidgetPtr> c) {
            auto w = make(WidgetKind::HBox);
            w->children = std::move(c);
            return WidgetPtr(w);
        });
        // NewNeckDiagram returns a Result, so the widget is wrapped as a success value, with the
        // config kept in text.
        ON_CALL(*this, NewNeckDiagram(_)).WillByDefault([make](const std::string& config) {
            auto w = make(WidgetKind::NeckDiagram);
            w->text = config;
            return core::Result<WidgetPtr>(WidgetPtr(w));
        });
        // Windows are not added to built. They go to windows instead, as NiceMocks, so Show, Close
        // and the rest need no expectations.
        ON_CALL(*this, OpenWindow(_)).WillByDefault([this](const std::string&) {
            auto w = std::make_shared<::testing::NiceMock<MockWindow>>();
            windows.push_back(w);
            return WindowPtr(w);
        });
        // On and Off go to the real bus, so the ids returned to Lua are the bus's own and tests
        // fire handlers by emitting on it.
        ON_CALL(*this, On(_, _)).WillByDefault([this](const std::string& e, core::Handler h) {
            return bus.On(e, std::move(h));
        });
        ON_CALL(*this, Off(_, _)).WillByDefault([this](const std::string& e, std::int64_t id) {
            bus.Off(e, id);
        });
        // LoadWAV answers with sample id 1 and ReadData with an empty string, both as successes.
        ON_CALL(*this, LoadWAV(_)).WillByDefault([](const std::string&) {
            return core::Result<std::int64_t>(std::int64_t{1});
        });
        ON_CALL(*this, ReadData(_)).WillByDefault([](const std::string&) {
            return core::Result<std::string>(std::string());
        });
    }

    // The first FakeWidget of `kind` built, or null.
    std::shared_ptr<FakeWidget> first(WidgetKind kind) const
    {
        // Scans in build order, so when there are several widgets of one kind the earliest is
        // returned.
        for (const auto& w : built)
            if (w->kind == kind)
                return w;
        return nullptr;
    }

    core::EventBus bus;
    // Every widget the default constructors built, in order.
    std::vector<std::shared_ptr<FakeWidget>> built;
    // Every window OpenWindow made, in order; tests reach the first through windows[0].
    std::vector<std::shared_ptr<::testing::NiceMock<MockWindow>>> windows;
};

// Opens the libraries a plugin's interpreter gets, in the runtime's order, each opener called
// with the library's name.
inline void openPluginLibraries(lua_State* L)
{
    // Each opener is run through lua_call with the library name as its one argument, as the
    // standard openers expect, rather than called as a plain C function; package is opened first.
    const struct
    {
        const char* name;
        lua_CFunction open;
    } libs[] = {{LUA_LOADLIBNAME, luaopen_package},
                {"", luaopen_base},
                {LUA_TABLIBNAME, luaopen_table},
                {LUA_STRLIBNAME, luaopen_string},
                {LUA_MATHLIBNAME, luaopen_math}};
    for (const auto& lib : libs) {
        lua_pushcfunction(L, lib.open);
        lua_pushstring(L, lib.name);
        lua_call(L, 1, 0);
    }
}

// One plugin interpreter with the plugin table bound to a host, for running snippets. Closes
// the interpreter when it goes, which also ends the cycle between the interpreter and the
// callbacks kept in its state.
class LuaHarness
{
public:
    // interp is set in the initializer list before the body runs, so the lambda can hand it to
    // injectAPI. api is a reference, so the host must outlive the harness.
    explicit LuaHarness(PluginAPI& api) : interp(std::make_shared<Interpreter>())
    {
        // The libraries go in before the plugin table, both inside Enter, the same entry point
        // eval uses.
        interp->Enter([&](lua_State* L) {
            openPluginLibraries(L);
            injectAPI(L, interp, api);
        });
    }
    // Close is needed because interp is shared and may still be held elsewhere; destroying the
    // harness only drops one reference.
    ~LuaHarness() { interp->Close(); }
    LuaHarness(const LuaHarness&) = delete;
    LuaHarness& operator=(const LuaHarness&) = delete;

    // Runs the chunk (named "test") and describes what it returned, comma-separated: nil,
    // true/false, numbers (%.14g), strings in double quotes, and the type name of anything
    // else. A raised error gives "error: " and its text.
    std::string eval(const std::string& chunk)
    {
        std::string out;
        interp->Enter([&](lua_State* L) {
            // top records the stack height before the chunk. The loop then reads exactly the
            // chunk's results, and settop removes them, leaving the stack as it was.
            const int top = lua_gettop(L);
            // The '=' prefix makes Lua use "test" as the chunk name as written, so messages read
            // "test:1: ...". A load error and a runtime error both leave their message on top.
            if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 ||
                lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
                out = std::string("error: ") + lua_tostring(L, -1);
                lua_settop(L, top);
                return;
            }
            // LUA_MULTRET keeps every result, so a chunk returning three values gives "a, b, c",
            // and a chunk returning nothing gives an empty string.
            for (int i = top + 1; i <= lua_gettop(L); ++i) {
                if (!out.empty())
                    out += ", ";
                out += describe(L, i);
            }
            lua_settop(L, top);
        });
        return out;
    }

    // Runs the chunk and fails the test when it raises an error.
    void run(const std::string& chunk)
    {
        const std::string r = eval(chunk);
        // rfind from position 0 only tests for the prefix at the start. Because describe quotes
        // returned strings, only a raised error can begin with "error: ".
        EXPECT_TRUE(r.rfind("error: ", 0) != 0) << r << "\n in: " << chunk;
    }

    static std::string describe(lua_State* L, int i)
    {
        switch (lua_type(L, i)) {
        case LUA_TNIL:
            return "nil";
        case LUA_TBOOLEAN:
            return lua_toboolean(L, i) ? "true" : "false";
        case LUA_TNUMBER: {
            char buf[64];
            // %.14g prints integral values without a decimal point, so 2 shows as "2" and 2^40 as
            // "1099511627776".
            std::snprintf(buf, sizeof buf, "%.14g", lua_tonumber(L, i));
            return buf;
        }
        case LUA_TSTRING: {
            std::size_t len = 0;
            // The length-aware read keeps embedded zero bytes, which a plain C-string read would
            // cut off.
            const char* s = lua_tolstring(L, i, &len);
            return "\"" + std::string(s, len) + "\"";
        }
        default:
            // Tables, functions, userdata and the rest print as their type name, such as "table"
            // or "userdata".
            return luaL_typename(L, i);
        }
    }

    // Shared so the constructor can pass it to injectAPI; tests also call Enter and Close on it
    // directly.
    InterpreterPtr interp;
};

} // namespace corvanta::plugin::testing
