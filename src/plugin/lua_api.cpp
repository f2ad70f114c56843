/*
 * Builds the global Lua table `plugin` that gives a plugin's script the host's PluginAPI.
 * injectAPI runs injectProtected under lua_cpcall; it prepares callbacks, pushes the binding state
 * and installs each entry of `functions` as a C closure whose one upvalue is that state. Each l_
 * function checks its Lua arguments, turns numbers into saturated integers or plain doubles, calls
 * the host through bindingState(L).api() and pushes the results. Statuses come back as true, or as
 * nil plus the error text. Widgets and windows come back as user data kept by the binding state.
 * Lua functions given as callbacks become host callbacks through makeAction and its siblings, each
 * tied to the interpreter.
 */
#include "plugin/lua_api.h"

#include "plugin/lua_callback.h"
#include "plugin/lua_handles.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace corvanta::plugin {

namespace {

// Messages for luaL_argerror when a user data argument is not the kind of object the function
// needs.
constexpr const char* needWindow = "expected a window created by plugin.new_window";
constexpr const char* needWidget = "expected a widget created by plugin.new_*";
constexpr const char* needLabel = "expected a widget created by plugin.new_label";
constexpr const char* needNeck = "expected a widget created by plugin.new_neck_diagram";

// ---- argument conversion ----

std::string checkString(lua_State* L, int arg)
{
    // luaL_checklstring raises a Lua error for anything but a string or a number, and converts a
    // number to a string in place. Keeping the length preserves embedded zero bytes.
    std::size_t len = 0;
    const char* s = luaL_checklstring(L, arg, &len);
    return std::string(s, len);
}

// A number truncated toward zero, saturated to the 64-bit range (NaN gives 0): a plain cast
// of an out-of-range double is undefined.
std::int64_t truncate64(lua_Number n)
{
    // 2^63 is exactly representable as a double while int64 max (2^63-1) is not, so the bounds are
    // tested against 2^63: 1e19 gives max, -1e19 gives min, -3.7 gives -3.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(n))
        return 0;
    if (n >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (n <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(n);
}

int truncate32(lua_Number n)
{
    // Saturation happens in two steps: 3e9 becomes 3000000000 as a 64-bit value and is then
    // clamped to INT_MAX.
    const std::int64_t i = truncate64(n);
    if (i > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (i < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(i);
}

std::int64_t checkInt(lua_State* L, int arg)
{
    // A non-number raises a Lua error; fractions are dropped toward zero, so 2.9 gives 2 and -2.9
    // gives -2.
    return truncate64(luaL_checknumber(L, arg));
}

std::int64_t optInt(lua_State* L, int arg, std::int64_t def)
{
    // Only an absent argument or nil takes the default; any other non-number value still raises an
    // error.
    return lua_isnoneornil(L, arg) ? def : checkInt(L, arg);
}

int checkNote(lua_State* L, int arg)
{
    // Notes are clamped only to the int range here, not to any note range.
    return truncate32(luaL_checknumber(L, arg));
}

int optNote(lua_State* L, int arg, int def)
{
    return lua_isnoneornil(L, arg) ? def : checkNote(L, arg);
}

double checkNumber(lua_State* L, int arg)
{
    return luaL_checknumber(L, arg);
}

double optNumber(lua_State* L, int arg, double def)
{
    // luaL_optnumber returns `def` for an absent or nil argument and raises an error for a
    // non-number.
    return luaL_optnumber(L, arg, def);
}

// Velocities are given to Lua as MIDI values and to the host as fractions.
double velocityFraction(std::int64_t velocity)
{
    // 127 gives 1.0 and the default 100 gives about 0.787. Values outside 0..127 are passed
    // through without clamping.
    return static_cast<double>(velocity) / 127.0;
}

// ---- results ----

int pushStatus(lua_State* L, const core::Status& st)
{
    // Follows the Lua convention of true on success, nil plus a message on failure. The return
    // value is the number of results pushed.
    if (st.ok()) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushlstring(L, st.error().text().data(), st.error().text().size());
    return 2;
}

// Gives a failed Result the same two-value shape that pushStatus gives a failed Status.
int pushFailure(lua_State* L, const core::Error& err)
{
    lua_pushnil(L);
    lua_pushlstring(L, err.text().data(), err.text().size());
    return 2;
}

void pushString(lua_State* L, const std::string& s)
{
    lua_pushlstring(L, s.data(), s.size());
}

void pushInt(lua_State* L, std::int64_t i)
{
    // Pushed as a lua_Number, so ids or times beyond 2^53 would be rounded.
    lua_pushnumber(L, static_cast<lua_Number>(i));
}

// ---- widgets and windows ----

// The held objects are returned as copies: a host call that runs Lua code again may add
// widgets or windows, which moves the store's slots.
WindowPtr checkWindow(lua_State* L, BindingState& s, int arg)
{
    // A null slot means the argument is not a window, and luaL_argerror then raises a Lua error
    // and does not return. The held WindowPtr itself may still be empty, which is why callers test
    // it.
    const WindowPtr* w = s.windowAt(L, arg);
    if (w == nullptr)
        luaL_argerror(L, arg, needWindow);
    return *w;
}

WidgetPtr checkWidget(lua_State* L, BindingState& s, int arg, const char* message)
{
    const WidgetPtr* w = s.widgetAt(L, arg);
    if (w == nullptr)
        luaL_argerror(L, arg, message);
    return *w;
}

// Every argument that is a widget user data, in order; anything else is skipped. A user data
// that holds no widget (the do-nothing host's) adds nothing either.
std::vector<WidgetPtr> widgetArgs(lua_State* L, BindingState& s)
{
    std::vector<WidgetPtr> children;
    // Every stack slot is scanned, so new_vbox(a, "x", nil, b) gets the children [a, b].
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        const WidgetPtr* w = s.widgetAt(L, i);
        if (w != nullptr && *w)
            children.push_back(*w);
    }
    return children;
}

// The interpreter for new callback wrappers. It cannot be gone while its state runs code, but a
// host that injected the API without one gets callbacks that do nothing.
InterpreterPtr interp(BindingState& s)
{
    // The returned shared pointer is handed to each wrapper, which keeps the interpreter alive for
    // as long as the host holds the callback.
    return s.interpreter();
}

// ---- the plugin table, in installation order ----

int l_on(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string event = checkString(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The wrapper takes the function at stack index 2; the host's id for it is the value that
    // plugin.off expects.
    core::Handler h = makeEventHandler(interp(s), L, 2, event);
    pushInt(L, s.api().On(event, std::move(h)));
    return 1;
}

int l_off(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string event = checkString(L, 1);
    // An id is truncated like any integer argument; an id the host does not know is left to the
    // host.
    const std::int64_t id = checkInt(L, 2);
    s.api().Off(event, id);
    return 0;
}

int l_add_toolbar_item(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string label = checkString(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The toolbar item returns nothing to Lua, so a script has no handle with which to remove it.
    s.api().AddToolbarItem(label, makeAction(interp(s), L, 2, CallbackKind::ToolbarAction));
    return 0;
}

int l_new_button(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string label = checkString(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The host's widget is wrapped as user data so that later calls can find it through widgetAt.
    WidgetPtr w = s.api().NewButton(label, makeAction(interp(s), L, 2, CallbackKind::ButtonAction));
    s.pushWidget(L, std::move(w));
    return 1;
}

int l_new_label(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string text = checkString(L, 1);
    s.pushWidget(L, s.api().NewLabel(text));
    return 1;
}

int l_new_entry(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string placeholder = checkString(L, 1);
    // Any value that is not a function, nil included, means no callback; the wrapper then does
    // nothing when called.
    TextCallback cb = makeTextCallback(interp(s), L, 2, CallbackKind::EntryChange);
    s.pushWidget(L, s.api().NewEntry(placeholder, std::move(cb)));
    return 1;
}

int l_new_slider(lua_State* L)
{
    BindingState& s = bindingState(L);
    // The four numbers are passed on unchecked; their order and ranges are left to the host.
    // Argument 5 is an optional callback, as in new_entry.
    const double a = checkNumber(L, 1);
    const double b = checkNumber(L, 2);
    const double step = checkNumber(L, 3);
    const double value = checkNumber(L, 4);
    NumberCallback cb = makeNumberCallback(interp(s), L, 5, CallbackKind::SliderChange);
    s.pushWidget(L, s.api().NewSlider(a, b, step, value, std::move(cb)));
    return 1;
}

int l_current_song(lua_State* L)
{
    BindingState& s = bindingState(L);
    const core::SongInfoPtr song = s.api().CurrentSong();
    // With no current song the script gets nil instead of a table.
    if (!song) {
        lua_pushnil(L);
        return 1;
    }
    // Eight hash slots: the six string fields, tempo and tracks.
    lua_createtable(L, 0, 8);
    const auto field = [L](const char* name, const std::string& value) {
        pushString(L, value);
        lua_setfield(L, -2, name);
    };
    field("title", song->Title);
    field("artist", song->Artist);
    field("album", song->Album);
    field("subtitle", song->Subtitle);
    field("time_signature", song->TimeSignature);
    field("key_signature", song->KeySignature);
    pushInt(L, song->Tempo);
    lua_setfield(L, -2, "tempo");
    // `tracks` is a 1-based sequence, so names {"Gtr", "Bass"} give tracks[1] = "Gtr" and
    // tracks[2] = "Bass".
    lua_createtable(L, static_cast<int>(song->TrackNames.size()), 0);
    for (std::size_t i = 0; i < song->TrackNames.size(); ++i) {
        pushString(L, song->TrackNames[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "tracks");
    return 1;
}

int l_get_pref(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string key = checkString(L, 1);
    pushString(L, s.api().GetPref(key));
    return 1;
}

int l_new_window(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string title = checkString(L, 1);
    s.pushWindow(L, s.api().OpenWindow(title));
    return 1;
}

int l_window_set_content(lua_State* L)
{
    BindingState& s = bindingState(L);
    // Both type checks run before either store lookup, so a non-userdata in either position fails
    // with a plain type error first.
    luaL_checktype(L, 1, LUA_TUSERDATA);
    luaL_checktype(L, 2, LUA_TUSERDATA);
    const WindowPtr win = checkWindow(L, s, 1);
    const WidgetPtr widget = checkWidget(L, s, 2, needWidget);
    // An empty window from a do-nothing host makes the call a no-op; the widget is passed on even
    // when empty.
    if (win)
        win->SetContent(widget);
    return 0;
}

int l_window_show(lua_State* L)
{
    BindingState& s = bindingState(L);
    luaL_checktype(L, 1, LUA_TUSERDATA);
    // The same check-then-call pattern as set_content: an empty window pointer skips the call.
    if (const WindowPtr win = checkWindow(L, s, 1))
        win->Show();
    return 0;
}

int l_window_hide(lua_State* L)
{
    BindingState& s = bindingState(L);
    luaL_checktype(L, 1, LUA_TUSERDATA);
    if (const WindowPtr win = checkWindow(L, s, 1))
        win->Hide();
    return 0;
}

int l_window_close(lua_State* L)
{
    BindingState& s = bindingState(L);
    luaL_checktype(L, 1, LUA_TUSERDATA);
    if (const WindowPtr win = checkWindow(L, s, 1))
        win->Close();
    return 0;
}

int l_window_on_closed(lua_State* L)
{
    BindingState& s = bindingState(L);
    luaL_checktype(L, 1, LUA_TUSERDATA);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    const WindowPtr win = checkWindow(L, s, 1);
    // The callback wrapper is built only when there is a real window to attach it to.
    if (win)
        win->SetOnClosed(makeAction(interp(s), L, 2, CallbackKind::WindowClosed));
    return 0;
}

int l_new_vbox(lua_State* L)
{
    BindingState& s = bindingState(L);
    // With no widget arguments the box gets no children.
    std::vector<WidgetPtr> children = widgetArgs(L, s);
    s.pushWidget(L, s.api().NewVBox(std::move(children)));
    return 1;
}

int l_set_label_text(lua_State* L)
{
    BindingState& s = bindingState(L);
    luaL_checktype(L, 1, LUA_TUSERDATA);
    const std::string text = checkString(L, 2);
    // The kind of the widget is checked only after the text argument, so a bad text is reported
    // first.
    const WidgetPtr widget = checkWidget(L, s, 1, needLabel);
    // The host ignores widgets that are not labels.
    s.api().SetLabelText(widget, text);
    return 0;
}

int l_set_pref(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string key = checkString(L, 1);
    const std::string value = checkString(L, 2);
    s.api().SetPref(key, value);
    return 0;
}

int l_plugin_dir(lua_State* L)
{
    pushString(L, bindingState(L).api().PluginDir());
    return 1;
}

int l_now_unix(lua_State* L)
{
    pushInt(L, bindingState(L).api().NowUnix());
    return 1;
}

int l_data_dir(lua_State* L)
{
    pushString(L, bindingState(L).api().DataDir());
    return 1;
}

int l_write_data(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string name = checkString(L, 1);
    const std::string content = checkString(L, 2);
    // The script gets true, or nil plus the host's error text.
    return pushStatus(L, s.api().WriteData(name, content));
}

int l_read_data(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string name = checkString(L, 1);
    const core::Result<std::string> r = s.api().ReadData(name);
    if (!r.ok())
        return pushFailure(L, r.error());
    // On success the result is the file content alone; on failure it is nil and the message.
    pushString(L, *r);
    return 1;
}

int l_start_timer(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::int64_t interval = checkInt(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    // The id returned here is the one plugin.stop_timer takes.
    pushInt(L, s.api().StartTimer(interval, makeAction(interp(s), L, 2, CallbackKind::TimerTick)));
    return 1;
}

int l_stop_timer(lua_State* L)
{
    BindingState& s = bindingState(L);
    s.api().StopTimer(checkInt(L, 1));
    return 0;
}

int l_load_soundfont(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string path = checkString(L, 1);
    return pushStatus(L, s.api().LoadSoundfont(path));
}

int l_load_wav(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string path = checkString(L, 1);
    const core::Result<std::int64_t> r = s.api().LoadWAV(path);
    if (!r.ok())
        return pushFailure(L, r.error());
    // The returned number is the sample id that play_wav and start_wav_metronome take.
    pushInt(L, *r);
    return 1;
}

int l_play_note(lua_State* L)
{
    BindingState& s = bindingState(L);
    const int note = checkNote(L, 1);
    // The defaults are velocity 100 (about 0.787 as a fraction) and duration 500.
    const std::int64_t velocity = optInt(L, 2, 100);
    const std::int64_t duration = optInt(L, 3, 500);
    s.api().PlayNote(note, velocityFraction(velocity), duration);
    return 0;
}

int l_stop_all_notes(lua_State* L)
{
    bindingState(L).api().StopAllNotes();
    return 0;
}

int l_play_wav(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::int64_t id = checkInt(L, 1);
    // With no extra arguments the sample plays at gain 1.0 and with a shift of 0.
    const double gain = optNumber(L, 2, 1.0);
    const double semitones = optNumber(L, 3, 0.0);
    s.api().PlayWAV(id, gain, semitones);
    return 0;
}

int l_start_metronome(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::int64_t bpm = checkInt(L, 1);
    const std::int64_t beats = checkInt(L, 2);
    // The defaults are notes 84 and 76, velocity 100 and duration 70; the id returned is for
    // stop_metronome.
    const int accent = optNote(L, 3, 84);
    const int normal = optNote(L, 4, 76);
    const std::int64_t velocity = optInt(L, 5, 100);
    const std::int64_t duration = optInt(L, 6, 70);
    pushInt(L, s.api().StartMetronome(bpm, beats, accent, normal, velocityFraction(velocity),
                                      duration));
    return 1;
}

int l_start_wav_metronome(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::int64_t bpm = checkInt(L, 1);
    const std::int64_t beats = checkInt(L, 2);
    const std::int64_t sample = checkInt(L, 3);
    // Both shifts default to 0 and the gain to 1.0; `sample` is an id from load_wav.
    const double accentShift = optNumber(L, 4, 0.0);
    const double normalShift = optNumber(L, 5, 0.0);
    const double gain = optNumber(L, 6, 1.0);
    pushInt(L, s.api().StartWAVMetronome(bpm, beats, sample, accentShift, normalShift, gain));
    return 1;
}

int l_stop_metronome(lua_State* L)
{
    BindingState& s = bindingState(L);
    s.api().StopMetronome(checkInt(L, 1));
    return 0;
}

int l_new_hbox(lua_State* L)
{
    BindingState& s = bindingState(L);
    std::vector<WidgetPtr> children = widgetArgs(L, s);
    s.pushWidget(L, s.api().NewHBox(std::move(children)));
    return 1;
}

// The string values of the options table: the sequence part in order, then strings under any
// other key. Numbers are not strings here, and keys never count.
std::vector<std::string> selectOptions(lua_State* L, int arg)
{
    std::vector<std::string> options;
    // lua_objlen gives a border of the sequence. Example: {"a", 5, "b", x = "c"} gives "a" and "b"
    // here (the 5 is not a string), then "c" from the key x. Strings under other keys follow
    // lua_next order, which is unspecified.
    const int n = static_cast<int>(lua_objlen(L, arg));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, arg, i);
        if (lua_type(L, -1) == LUA_TSTRING) {
            std::size_t len = 0;
            const char* str = lua_tolstring(L, -1, &len);
            options.emplace_back(str, len);
        }
        lua_pop(L, 1);
    }
    lua_pushnil(L);
    // `arg` must be an absolute index for lua_next, since the stack grows inside the loop. The
    // caller passes 1.
    while (lua_next(L, arg) != 0) {
        // Keys 1..n were taken above. The key is only compared, never converted, since
        // converting it in place would confuse lua_next.
        bool inSequence = false;
        if (lua_type(L, -2) == LUA_TNUMBER) {
            const lua_Number k = lua_tonumber(L, -2);
            // Only integral keys in 1..n count as sequence keys: 2.0 is skipped, while 1.5 or n+1
            // falls through to the string test.
            inSequence = k >= 1 && k <= n && k == std::floor(k);
        }
        if (!inSequence && lua_type(L, -1) == LUA_TSTRING) {
            std::size_t len = 0;
            const char* str = lua_tolstring(L, -1, &len);
            options.emplace_back(str, len);
        }
        lua_pop(L, 1);
    }
    return options;
}

int l_new_select(lua_State* L)
{
    BindingState& s = bindingState(L);
    // The options must be a table; argument 2 is an optional callback, as in new_entry.
    luaL_checktype(L, 1, LUA_TTABLE);
    std::vector<std::string> options = selectOptions(L, 1);
    TextCallback cb = makeTextCallback(interp(s), L, 2, CallbackKind::SelectChange);
    s.pushWidget(L, s.api().NewSelect(std::move(options), std::move(cb)));
    return 1;
}

int l_new_mono_label(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string text = checkString(L, 1);
    s.pushWidget(L, s.api().NewMonoLabel(text));
    return 1;
}

int l_play_note_at(lua_State* L)
{
    BindingState& s = bindingState(L);
    const int note = checkNote(L, 1);
    const std::int64_t velocity = optInt(L, 2, 100);
    const std::int64_t duration = optInt(L, 3, 500);
    // The delay defaults to 0; the other defaults match play_note.
    const std::int64_t delay = optInt(L, 4, 0);
    s.api().PlayNoteAt(note, velocityFraction(velocity), duration, delay);
    return 0;
}

int l_open_file(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string path = checkString(L, 1);
    return pushStatus(L, s.api().OpenFile(path));
}

int l_new_neck_diagram(lua_State* L)
{
    BindingState& s = bindingState(L);
    const std::string config = checkString(L, 1);
    // The config text goes to the host unread; if the host refuses it, the script gets nil plus
    // the message.
    core::Result<WidgetPtr> r = s.api().NewNeckDiagram(config);
    if (!r.ok())
        return pushFailure(L, r.error());
    s.pushWidget(L, std::move(*r));
    return 1;
}

int l_update_neck_diagram(lua_State* L)
{
    BindingState& s = bindingState(L);
    luaL_checktype(L, 1, LUA_TUSERDATA);
    const std::string config = checkString(L, 2);
    const WidgetPtr widget = checkWidget(L, s, 1, needNeck);
    // Whether the widget is in fact a neck diagram is left to the host; its status is passed back
    // as true, or as nil plus the message.
    return pushStatus(L, s.api().UpdateNeckDiagram(widget, config));
}

// Binds each Lua-visible name to the C function installed under it.
struct Function
{
    const char* name;
    lua_CFunction fn;
};

// The order in which the functions are installed.
constexpr Function functions[] = {
    {"on", l_on},
    {"off", l_off},
    {"add_toolbar_item", l_add_toolbar_item},
    {"new_button", l_new_button},
    {"new_label", l_new_label},
    {"new_entry", l_new_entry},
    {"new_slider", l_new_slider},
    {"current_song", l_current_song},
    {"get_pref", l_get_pref},
    {"new_window", l_new_window},
    {"window_set_content", l_window_set_content},
    {"window_show", l_window_show},
    {"window_hide", l_window_hide},
    {"window_close", l_window_close},
    {"window_on_closed", l_window_on_closed},
    {"new_vbox", l_new_vbox},
    {"set_label_text", l_set_label_text},
    {"set_pref", l_set_pref},
    {"plugin_dir", l_plugin_dir},
    {"now_unix", l_now_unix},
    {"data_dir", l_data_dir},
    {"write_data", l_write_data},
    {"read_data", l_read_data},
    {"start_timer", l_start_timer},
    {"stop_timer", l_stop_timer},
    {"load_soundfont", l_load_soundfont},
    {"load_wav", l_load_wav},
    {"play_note", l_play_note},
    {"stop_all_notes", l_stop_all_notes},
    {"play_wav", l_play_wav},
    {"start_metronome", l_start_metronome},
    {"start_wav_metronome", l_start_wav_metronome},
    {"stop_metronome", l_stop_metronome},
    {"new_hbox", l_new_hbox},
    {"new_select", l_new_select},
    {"new_mono_label", l_new_mono_label},
    {"play_note_at", l_play_note_at},
    {"open_file", l_open_file},
    {"new_neck_diagram", l_new_neck_diagram},
    {"update_neck_diagram", l_update_neck_diagram},
};
// Adding or removing an entry fails to compile until this count is changed to match.
static_assert(std::size(functions) == 40);

struct InjectArgs
{
    // Pointers, because lua_cpcall passes a single void*. Both point at objects owned by
    // injectAPI's caller and its frame, which outlive the protected call.
    PluginAPI* api;
    const InterpreterPtr* interp;
};

int injectProtected(lua_State* L)
{
    // lua_cpcall puts its pointer argument at index 1 as light user data.
    const auto* args = static_cast<const InjectArgs*>(lua_touserdata(L, 1));
    // This runs inside the protected call, so an allocation failure here is caught like the rest.
    prepareCallbacks(L);
    pushBindingState(L, *args->api, *args->interp);
    // The absolute index of the binding state, which stays fixed while the table and closures are
    // pushed above it.
    const int state = lua_gettop(L);
    // Sized for every function plus two spare hash slots.
    lua_createtable(L, 0, static_cast<int>(std::size(functions)) + 2);
    for (const Function& f : functions) {
        // Each closure gets the same binding state as its single upvalue.
        lua_pushvalue(L, state);
        lua_pushcclosure(L, f.fn, 1);
        lua_setfield(L, -2, f.name);
    }
    // This pops the table into the global; the binding state left below it is discarded when the
    // protected function returns.
    lua_setglobal(L, "plugin");
    return 0;
}

} // namespace

void injectAPI(lua_State* L, const InterpreterPtr& interp, PluginAPI& api)
{
    InjectArgs args{&api, &interp};
    // Protected, so that running out of memory here is an error and not a panic. The only
    // possible failure is memory; the script then finds no plugin table.
    if (lua_cpcall(L, injectProtected, &args) != 0)
        lua_pop(L, 1);
}

} // namespace corvanta::plugin
