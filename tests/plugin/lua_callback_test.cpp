/*
 * Exercises Lua callbacks that a plugin registers through its plugin table and that C++ fires
 * later: event subscriptions and their ids, payload tables, the one-line stdout report when a
 * callback raises, re-entry from inside a host call, and behaviour once the interpreter is closed.
 * Each test pairs a FakeHost, whose subscriptions go to a real event bus, with a LuaHarness bound
 * to it. Lua snippets register callbacks with run. The test then fires them through the bus,
 * through Actions captured by mock expectations or through the host's FakeWidgets, and reads Lua
 * globals back with eval.
 */
#include "lua_harness.h"

#include "plugin/lua_callback.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace corvanta::plugin::testing {
namespace {

using ::testing::_;
using ::testing::Return;

class LuaCallbacks : public ::testing::Test
{
protected:
    // Declared before lua, so it is built first and destroyed last: the harness takes a reference
    // to it and closes the interpreter in its destructor.
    FakeHost host;
    LuaHarness lua{host};
};

TEST_F(LuaCallbacks, EventIdsComeFromTheSharedBusInOrder)
{
    // The shell subscribed before the plugin, so the plugin's first id is not 1.
    host.bus.On("playback.stop", [](const core::EventData&) {});
    // eval joins the three returned ids with commas. One counter serves every event name, so the
    // second 'beat' subscription gets 4 rather than restarting per name.
    EXPECT_EQ(lua.eval("local f = function() end; "
                       "return plugin.on('beat', f), plugin.on('note', f), plugin.on('beat', f)"),
              "2, 3, 4");
}

TEST_F(LuaCallbacks, OffRemovesTheSubscription)
{
    lua.run(R"(
        count = 0
        id = plugin.on("beat", function() count = count + 1 end)
    )");
    host.bus.Emit("beat", nullptr);
    lua.run("plugin.off('beat', id)");
    host.bus.Emit("beat", nullptr);
    EXPECT_EQ(lua.eval("return count"), "1");
}

TEST_F(LuaCallbacks, EventsWithoutPayloadGiveAnEmptyTable)
{
    // Each loop iteration's closure keeps its own name. next(e) on an empty table returns nil, so
    // 'table:nil' shows the argument is a table with no keys rather than nil.
    lua.run(R"(
        seen = {}
        for _, name in ipairs({"file.close", "render"}) do
            plugin.on(name, function(e)
                seen[#seen + 1] = name .. "=" .. type(e) .. ":" .. tostring(next(e))
            end)
        end
    )");
    host.bus.Emit("file.close", nullptr);
    host.bus.Emit("render", nullptr);
    // eval wraps string results in double quotes, hence the escaped quotes around the joined text.
    EXPECT_EQ(lua.eval("return table.concat(seen, ' ')"),
              "\"file.close=table:nil render=table:nil\"");
}

// Each handler of one publication gets a table of its own: what one changes, the next does not
// see.
TEST_F(LuaCallbacks, EveryHandlerGetsAFreshTable)
{
    lua.run(R"(
        got = {}
        plugin.on("note", function(e) e.fret = 99; e.bend.value = 0; got[#got + 1] = e end)
        plugin.on("note", function(e) got[#got + 1] = e end)
    )");
    core::EventMap bend{{"type", 1}, {"value", 100}, {"points", core::EventList{}}};
    host.bus.Emit("note", core::makeEventData({{"fret", 5}, {"bend", bend}}));
    // Handler 1 wrote 99 and 0 into its own tables, yet handler 2 still reads 5 and 100, and both
    // the outer tables and the bend tables differ by identity.
    EXPECT_EQ(lua.eval("return got[2].fret, got[2].bend.value, got[1] ~= got[2], "
                       "got[1].bend ~= got[2].bend"),
              "5, 100, true, true");
}

TEST_F(LuaCallbacks, AFailingHandlerPrintsOneLinePerCallAndRunsAgain)
{
    lua.run(R"(
        calls = 0
        plugin.on("beat", function(e)
            calls = calls + 1
            error("boom " .. e.beat_number)
        end)
        plugin.on("beat", function() after = (after or 0) + 1 end)
    )");
    ::testing::internal::CaptureStdout();
    // Two emits with different beat numbers show that the failing handler receives each new
    // payload instead of being dropped after its first error.
    host.bus.Emit("beat", core::makeEventData({{"beat_number", 1}}));
    host.bus.Emit("beat", core::makeEventData({{"beat_number", 2}}));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "plugin event handler error (beat): test:5: boom 1\n"
                   "plugin event handler error (beat): test:5: boom 2\n");
    // The failing handler is called every time, and the one after it still runs.
    EXPECT_EQ(lua.eval("return calls, after"), "2, 2");
}

TEST_F(LuaCallbacks, EachKindOfCallbackPrintsItsOwnLine)
{
    Action toolbar, timer, closed;
    // The Actions handed to the host are captured so the test can fire them itself, since nothing
    // else calls them.
    EXPECT_CALL(host, AddToolbarItem("Open", _)).WillOnce([&](const std::string&, Action a) {
        toolbar = std::move(a);
    });
    EXPECT_CALL(host, StartTimer(100, _)).WillOnce([&](std::int64_t, Action a) {
        timer = std::move(a);
        return std::int64_t{1};
    });
    // error(what, 0) adds no position to the message, so each expected line ends with the bare
    // text. The beat handler raises a table, which has no text and is reported by its type.
    lua.run(R"(
        local function fail(what) return function() error(what, 0) end end
        plugin.add_toolbar_item("Open", fail("toolbar"))
        plugin.start_timer(100, fail("tick"))
        plugin.new_button("b", fail("button"))
        plugin.new_entry("e", fail("entry"))
        plugin.new_slider(0, 1, 1, 0, fail("slider"))
        plugin.new_select({}, fail("select"))
        plugin.on("note", fail("note"))
        plugin.on("beat", function() error({}) end)
    )");
    ASSERT_TRUE(toolbar && timer);
    // Each case pairs one way of firing a callback with the single line its failure must print.
    // Widget callbacks are reached through the FakeWidgets that the host's default constructors
    // filled.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {toolbar, "plugin toolbar action error: toolbar\n"},
        {timer, "plugin timer callback error: tick\n"},
        {[&] { host.first(WidgetKind::Button)->action(); }, "plugin button action error: button\n"},
        {[&] { host.first(WidgetKind::Entry)->onText("x"); },
         "plugin entry onChange error: entry\n"},
        {[&] { host.first(WidgetKind::Slider)->onNumber(1); },
         "plugin slider onChange error: slider\n"},
        {[&] { host.first(WidgetKind::Select)->onText("x"); },
         "plugin select onChange error: select\n"},
        {[&] { host.bus.Emit("note", nullptr); }, "plugin event handler error (note): note\n"},
        {[&] { host.bus.Emit("beat", nullptr); },
         "plugin event handler error (beat): (error object is a table value)\n"},
    };
    for (const auto& [fire, line] : cases) {
        ::testing::internal::CaptureStdout();
        fire();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), line);
    }
}

TEST_F(LuaCallbacks, WindowClosedCallbackRunsEachTimeAndPrintsItsError)
{
    // The window comes from FakeHost's default OpenWindow. The SetOnClosed expectation is set
    // after the window exists and before window_on_closed hands it a callback.
    lua.run("win = plugin.new_window('w')");
    ASSERT_EQ(host.windows.size(), 1u);
    Action onClosed;
    EXPECT_CALL(*host.windows[0], SetOnClosed(_)).WillOnce([&](Action a) {
        onClosed = std::move(a);
    });
    // Each close adds 1 plus the number of arguments it got, so a close called with arguments
    // would skip the value 2. The second close raises an error that carries no position.
    lua.run(R"(
        closes = 0
        plugin.window_on_closed(win, function(...)
            closes = closes + 1 + select("#", ...)
            if closes == 2 then error("second close", 0) end
        end)
    )");
    ASSERT_TRUE(onClosed);
    onClosed();
    ::testing::internal::CaptureStdout();
    onClosed();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "plugin window_on_closed error: second close\n");
    // The count is 2 after two calls without arguments: the error raised in the second call left
    // its increment in place.
    EXPECT_EQ(lua.eval("return closes"), "2");
}

// A callback the host runs while the plugin's own Lua code is on the stack (a select choosing
// its first option inside new_select, called from a button action) enters the same state again
// on the same thread.
TEST_F(LuaCallbacks, CallbacksReenterTheStateFromInsideAHostCall)
{
    // Replaces the default NewSelect with one that calls the callback synchronously for every
    // option equal to the first. {"low", "high", "low"} therefore fires "low" twice while
    // new_select is still running inside the button action.
    EXPECT_CALL(host, NewSelect(_, _))
        .WillOnce([](std::vector<std::string> options, TextCallback cb) {
            for (const auto& o : options)
                if (o == options.front())
                    cb(o);
            return std::make_shared<FakeWidget>(WidgetKind::Select);
        });
    lua.run(R"(
        log = {}
        plugin.new_button("b", function()
            log[#log + 1] = "button"
            plugin.new_select({"low", "high", "low"}, function(o) log[#log + 1] = o end)
            log[#log + 1] = "returned"
        end)
    )");
    host.first(WidgetKind::Button)->action();
    EXPECT_EQ(lua.eval("return table.concat(log, ' ')"), "\"button low low returned\"");
}

TEST_F(LuaCallbacks, CallsAfterCloseAreDroppedAndReleasingThemIsSafe)
{
    std::atomic<int> entered{0};
    // NowUnix counts entries into plugin code, since every registered callback calls
    // plugin.now_unix once.
    ON_CALL(host, NowUnix()).WillByDefault([&] {
        ++entered;
        return std::int64_t{0};
    });
    Action timer;
    EXPECT_CALL(host, StartTimer(_, _)).WillOnce([&](std::int64_t, Action a) {
        timer = std::move(a);
        return std::int64_t{1};
    });
    lua.run(R"(
        local f = function() plugin.now_unix() end
        plugin.on("beat", f)
        plugin.start_timer(10, f)
        plugin.new_entry("e", f)
    )");
    timer();
    host.bus.Emit("beat", nullptr);
    // The timer and the beat handler ran once each; the entry callback has not been fired yet.
    EXPECT_EQ(entered.load(), 2);

    // From here every path must do nothing: no error line on stdout and no further NowUnix call.
    lua.interp->Close();
    ::testing::internal::CaptureStdout();
    timer();
    host.bus.Emit("beat", nullptr);
    host.first(WidgetKind::Entry)->onText("x");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(entered.load(), 2);
    // The wrappers outlive the state; dropping them must not touch it.
    timer = nullptr;
    // Clearing built drops the FakeWidget that holds the entry callback, so that wrapper is also
    // released after Close.
    host.built.clear();
}

// Closing the state releases the widgets and windows handed to Lua (and the callbacks they
// hold), which otherwise would keep the interpreter alive through their wrappers.
TEST_F(LuaCallbacks, ClosingTheStateReleasesWidgetsAndWindows)
{
    lua.run(R"(
        plugin.new_button("b", function() end)
        plugin.new_window("w")
    )");
    std::weak_ptr<FakeWidget> button = host.first(WidgetKind::Button);
    std::weak_ptr<PluginWindow> window = host.windows[0];
    // With the host's own references gone, only what the Lua state holds keeps the button and
    // window alive, which the next two checks confirm.
    host.built.clear();
    host.windows.clear();
    EXPECT_FALSE(button.expired());
    EXPECT_FALSE(window.expired());
    lua.interp->Close();
    EXPECT_TRUE(button.expired());
    EXPECT_TRUE(window.expired());
}

// Handlers, timer ticks and widget callbacks arrive from several threads at once, while other
// code subscribes and unsubscribes; none of them may overlap inside the one state, and once
// the state is closed no call may enter it.
TEST_F(LuaCallbacks, CallsFromManyThreadsNeverOverlapInOneState)
{
    // Counts calls into now_unix made after closed is set. Any count means a callback entered the
    // state after Close returned.
    std::atomic<int> afterClose{0};
    std::atomic<bool> closed{false};
    ON_CALL(host, NowUnix()).WillByDefault([&] {
        if (closed.load())
            ++afterClose;
        return std::int64_t{0};
    });
    Action timer;
    EXPECT_CALL(host, StartTimer(_, _)).WillOnce([&](std::int64_t, Action a) {
        timer = std::move(a);
        return std::int64_t{1};
    });
    // work detects overlap through the inside global: a call that started while another was inside
    // would find it true. The loop and the host call widen the span between setting and clearing
    // the flag.
    lua.run(R"(
        inside, overlaps, calls = false, 0, 0
        local function work(e)
            if inside then overlaps = overlaps + 1 end
            inside = true
            local t = {}
            for i = 1, 50 do t[i] = i * 2 end
            plugin.now_unix()
            calls = calls + 1
            inside = false
        end
        plugin.on("note", work)
        plugin.on("beat", work)
        plugin.start_timer(10, work)
        plugin.new_button("b", work)
    )");
    const auto button = host.first(WidgetKind::Button);
    ASSERT_TRUE(timer && button);

    constexpr int rounds = 300;
    const auto payload = core::makeEventData({{"fret", 3}, {"string", 2}});
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            host.bus.Emit("note", payload);
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            host.bus.Emit("beat", nullptr);
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            timer();
    });
    threads.emplace_back([&] {
        for (int i = 0; i < rounds; ++i)
            button->action();
    });
    threads.emplace_back([&] {
        // Wrappers made and dropped on another thread release their references under the lock.
        for (int i = 0; i < rounds / 10; ++i)
            lua.run("plugin.off('x', plugin.on('x', function() end))");
    });
    for (auto& t : threads)
        t.join();
    // Four firing threads each call work rounds times, so calls must reach 1200 with no overlaps.
    // The fifth thread only subscribes to 'x', which nothing emits, so it adds no calls.
    EXPECT_EQ(lua.eval("return calls, overlaps"), std::to_string(4 * rounds) + ", 0");

    // Close while calls keep coming: nothing enters after Close has returned.
    std::atomic<bool> stop{false};
    std::vector<std::thread> late;
    for (int k = 0; k < 3; ++k)
        late.emplace_back([&] {
            while (!stop.load()) {
                host.bus.Emit("note", payload);
                timer();
            }
        });
    // Gives the late threads time to start, so Close races with calls already in flight.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    lua.interp->Close();
    // closed is set only after Close returns, so only a now_unix call made after that point is
    // counted.
    closed = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& t : late)
        t.join();
    EXPECT_EQ(afterClose.load(), 0);
}

} // namespace
} // namespace corvanta::plugin::testing
