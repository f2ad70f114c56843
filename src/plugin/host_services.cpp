/*
 * Implements one plugin's host services by forwarding each call to the shared environment or to
 * the manager's shell hooks. Each of these calls degrades to a quiet default when its target is
 * null or empty. Timers, metronomes and delayed notes each run as a task in `tasks_`. Each task
 * sleeps on `clock_` against a cancellation handle. Timers and metronomes are stored by id under
 * their own mutex, and stopping one takes its handle out of the map before cancelling it. The
 * destructor cancels `closing_` and every stored handle. Only then are the members destroyed, and
 * `tasks_`, declared last, goes first and waits for the tasks.
 */
#include "plugin/host_services.h"

#include "plugin/plugin_data.h"
#include "plugin/slider_spec.h"
#include "plugin/ticker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

namespace corvanta::plugin {

namespace {

using std::chrono::nanoseconds;

// The velocity of a note metronome given none: 100 on the MIDI scale.
constexpr double kDefaultMetronomeVelocity = 100.0 / 127.0;

// Nanoseconds per beat, passed through clampTickPeriod. For example, 120 bpm gives 60,000,000,000
// / 120 = 500,000,000 ns before clamping. The caller must pass a positive bpm; startMetronome
// replaces 0 and below with 120 first.
nanoseconds metronomePeriod(std::int64_t bpm)
{
    return clampTickPeriod(nanoseconds(std::int64_t{60'000'000'000} / bpm));
}

// A tick must not end its task: a callback that throws is reported and the ticks go on.
void guarded(const Action& fn, const char* what)
{
    // An empty callback is skipped; otherwise any exception is caught and reported on stderr, so
    // the task keeps running.
    try {
        if (fn)
            fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plugin: %s failed: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "plugin: %s failed\n", what);
    }
}

// Takes every handle out of `handles` under `mu`, then cancels them with the lock released.
void cancelAll(std::mutex& mu, std::map<std::int64_t, std::shared_ptr<core::CancelHandle>>& handles)
{
    std::map<std::int64_t, std::shared_ptr<core::CancelHandle>> taken;
    {
        // Swapping leaves the map empty under the lock, so no Cancel runs while the mutex is held.
        // A concurrent start that lands after the swap goes into the fresh map.
        std::lock_guard lock(mu);
        taken.swap(handles);
    }
    for (auto& [id, handle] : taken)
        handle->Cancel();
}

void cancelOne(std::mutex& mu, std::map<std::int64_t, std::shared_ptr<core::CancelHandle>>& handles,
               std::int64_t id)
{
    std::shared_ptr<core::CancelHandle> handle;
    {
        std::lock_guard lock(mu);
        auto it = handles.find(id);
        // An unknown or already stopped id is ignored.
        if (it == handles.end())
            return;
        handle = std::move(it->second);
        handles.erase(it);
    }
    handle->Cancel();
}

} // namespace

HostServices::HostServices(std::string name, std::string pluginDir, HostEnv env, ShellHooks hooks)
    : name_(std::move(name)), pluginDir_(std::move(pluginDir)), env_(std::move(env)),
      hooks_(std::move(hooks)),
      clock_(env_.clock != nullptr ? std::shared_ptr<core::Clock>(env_.clock, [](core::Clock*) {})
                                   : std::make_shared<core::SteadyClock>())
{
}

HostServices::~HostServices()
{
    // Cancelling `closing_` first wakes delayed notes still waiting. Then the timer and metronome
    // handles are cancelled. Together these let `tasks_` finish waiting when it is destroyed.
    closing_->Cancel();
    stopAllMetronomes();
    stopAllTimers();
}

// Events

std::int64_t HostServices::On(const std::string& event, core::Handler handler)
{
    // Without a bus nothing is subscribed and 0 is returned as the id.
    if (env_.bus == nullptr)
        return 0;
    const std::int64_t id = env_.bus->On(event, std::move(handler));
    std::lock_guard lock(subscriptionsMu_);
    // Recorded so unsubscribeAll can drop every subscription when the plugin is unloaded.
    subscriptions_.emplace_back(event, id);
    return id;
}

void HostServices::unsubscribeAll()
{
    std::vector<std::pair<std::string, std::int64_t>> subs;
    {
        std::lock_guard lock(subscriptionsMu_);
        // The list is emptied under the lock and the bus is called without it.
        subs.swap(subscriptions_);
    }
    if (env_.bus != nullptr)
        for (const auto& [event, id] : subs)
            env_.bus->Off(event, id);
}

void HostServices::Off(const std::string& event, std::int64_t id)
{
    if (env_.bus != nullptr)
        env_.bus->Off(event, id);
}

// Windows and widgets

WindowPtr HostServices::OpenWindow(const std::string& title)
{
    WindowPtr window = env_.ui != nullptr ? env_.ui->OpenWindow(title) : nullptr;
    // A window that does nothing stands in when there is no UI or the UI returns null, so callers
    // always get a usable window.
    if (!window)
        window = std::make_shared<NoopWindow>();
    std::lock_guard lock(windowsMu_);
    windows_.push_back(window);
    return window;
}

void HostServices::closeWindows()
{
    std::vector<WindowPtr> windows;
    {
        std::lock_guard lock(windowsMu_);
        // Copied rather than swapped, so `windows_` keeps its windows after they are closed.
        windows = windows_;
    }
    for (auto& w : windows)
        w->Close();
}

void HostServices::AddToolbarItem(const std::string& label, Action action)
{
    // The action is copied here and only moved on the next call; reversing the two calls would
    // hand the open function an empty action.
    if (hooks_.registerPluginOpenFn)
        hooks_.registerPluginOpenFn(name_, action);
    if (hooks_.addToolbarItem)
        hooks_.addToolbarItem(label, std::move(action));
}

WidgetPtr HostServices::NewButton(const std::string& label, Action action)
{
    return env_.ui != nullptr ? env_.ui->NewButton(label, std::move(action)) : nullptr;
}

WidgetPtr HostServices::NewLabel(const std::string& text)
{
    return env_.ui != nullptr ? env_.ui->NewLabel(text) : nullptr;
}

WidgetPtr HostServices::NewMonoLabel(const std::string& text)
{
    return env_.ui != nullptr ? env_.ui->NewMonoLabel(text) : nullptr;
}

WidgetPtr HostServices::NewEntry(const std::string& placeholder, TextCallback onChange)
{
    return env_.ui != nullptr ? env_.ui->NewEntry(placeholder, std::move(onChange)) : nullptr;
}

WidgetPtr HostServices::NewVBox(std::vector<WidgetPtr> children)
{
    if (env_.ui == nullptr)
        return nullptr;
    // Null children, such as widgets the UI failed to make, are dropped before the box is built.
    std::erase(children, nullptr);
    return env_.ui->NewVBox(std::move(children));
}

WidgetPtr HostServices::NewHBox(std::vector<WidgetPtr> children)
{
    if (env_.ui == nullptr)
        return nullptr;
    std::erase(children, nullptr);
    return env_.ui->NewHBox(std::move(children));
}

WidgetPtr HostServices::NewSelect(std::vector<std::string> options, TextCallback onChange)
{
    if (env_.ui == nullptr)
        return nullptr;
    // `options` and `onChange` are passed as copies because both are used again below.
    WidgetPtr select = env_.ui->NewSelect(options, onChange);
    // Choosing the first option at once reports it, once for every option equal to it.
    if (select && onChange && !options.empty()) {
        // For options {"A", "B", "A"} the callback runs twice with "A". This happens only when a
        // widget was made and the list is not empty.
        const std::string first = options.front();
        const auto n = std::count(options.begin(), options.end(), first);
        for (std::ptrdiff_t i = 0; i < n; ++i)
            onChange(first);
    }
    return select;
}

WidgetPtr HostServices::NewSlider(double a, double b, double step, double value,
                                  NumberCallback onChange)
{
    if (env_.ui == nullptr)
        return nullptr;
    const SliderSpec spec = makeSliderSpec(a, b, step, value);
    WidgetPtr slider = env_.ui->NewSlider(spec, onChange);
    // The initial value is reported only when a widget was made and sliderReportsInitial accepts
    // the spec.
    if (slider && onChange && sliderReportsInitial(spec))
        onChange(spec.value);
    return slider;
}

void HostServices::SetLabelText(const WidgetPtr& widget, const std::string& text)
{
    if (env_.ui == nullptr || !widget)
        return;
    // Widgets of any other kind are ignored without an error.
    if (widget->Kind() == WidgetKind::Label || widget->Kind() == WidgetKind::MonoLabel)
        env_.ui->SetLabelText(widget, text);
}

core::Result<WidgetPtr> HostServices::NewNeckDiagram(const std::string& config)
{
    // Without a UI this succeeds with a null widget.
    if (env_.ui == nullptr)
        return WidgetPtr{};
    return env_.ui->NewNeckDiagram(config);
}

core::Status HostServices::UpdateNeckDiagram(const WidgetPtr& widget, const std::string& config)
{
    // The widget's kind is checked before the UI, so a wrong or null widget fails even when there
    // is no UI. A neck diagram without a UI succeeds and does nothing.
    if (!widget || widget->Kind() != WidgetKind::NeckDiagram)
        return core::Error("update_neck_diagram: widget is not a neck diagram");
    if (env_.ui == nullptr)
        return {};
    return env_.ui->UpdateNeckDiagram(widget, config);
}

// Song and files

std::shared_ptr<const core::SongInfo> HostServices::CurrentSong()
{
    return hooks_.currentSong ? hooks_.currentSong() : nullptr;
}

core::Status HostServices::OpenFile(const std::string& path)
{
    if (!hooks_.openFile)
        return core::Error(kOpenFileUnsupported);
    return hooks_.openFile(path);
}

// Preferences

std::string HostServices::prefKey(const std::string& key) const
{
    // The key is namespaced by plugin name: plugin "tuner" with key "a4" is stored as
    // "plugin.tuner.a4".
    return "plugin." + name_ + "." + key;
}

std::string HostServices::GetPref(const std::string& key)
{
    return env_.prefs != nullptr ? env_.prefs->String(prefKey(key), "") : std::string();
}

void HostServices::SetPref(const std::string& key, const std::string& value)
{
    if (env_.prefs != nullptr)
        env_.prefs->SetString(prefKey(key), value);
}

// Folders, data and time

std::string HostServices::PluginDir()
{
    return pluginDir_;
}

std::string HostServices::DataDir()
{
    return pluginDataDir(env_.configDir, name_);
}

core::Status HostServices::WriteData(const std::string& name, const std::string& content)
{
    return writePluginData(DataDir(), name_, name, content);
}

core::Result<std::string> HostServices::ReadData(const std::string& name)
{
    return readPluginData(DataDir(), name_, name);
}

std::int64_t HostServices::NowUnix()
{
    // Wall-clock seconds, read from the system clock, not from `clock_`.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sound

core::Status HostServices::LoadSoundfont(const std::string& path)
{
    if (env_.sound == nullptr)
        return core::Error("audio: no audio output");
    auto loaded = env_.sound->LoadSoundfont(path);
    // A failed load is returned as is and leaves the override untouched.
    if (!loaded)
        return loaded;
    // Once a plugin brings its own sound the default voice stays silent for the rest of the run.
    env_.sound->SetPluginOverride(true);
    return {};
}

core::Result<std::int64_t> HostServices::LoadWAV(const std::string& path)
{
    if (env_.sound == nullptr)
        return core::Error("audio: no audio output");
    return env_.sound->LoadWAV(path);
}

void HostServices::PlayNote(int note, double velocity, std::int64_t durationMs)
{
    if (env_.sound != nullptr)
        env_.sound->PlayNote(note, velocity, durationMs);
}

void HostServices::PlayNoteAt(int note, double velocity, std::int64_t durationMs,
                              std::int64_t delayMs)
{
    if (env_.sound == nullptr)
        return;
    // A zero or negative delay plays at once on the caller's thread.
    if (delayMs <= 0) {
        env_.sound->PlayNote(note, velocity, durationMs);
        return;
    }
    const std::int64_t maxMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(kMaxTickPeriod).count();
    // The delay is capped at kMaxTickPeriod in whole milliseconds, and the due time is fixed now,
    // on the caller's clock reading.
    const nanoseconds due = clock_->Now() + std::chrono::milliseconds(std::min(delayMs, maxMs));
    tasks_.Start(
        [clock = clock_, closing = closing_, sound = env_.sound, due, note, velocity, durationMs] {
            // Each delayed note gets its own task holding shared copies of the clock, the closing
            // handle and the sound pointer. The note plays only when WaitUntil returns true while
            // waiting against `closing_`, which the destructor cancels.
            if (clock->WaitUntil(due, *closing))
                sound->PlayNote(note, velocity, durationMs);
        });
}

void HostServices::PlayWAV(std::int64_t sampleID, double gain, double semitones)
{
    if (env_.sound != nullptr)
        env_.sound->PlayWAV(sampleID, gain, semitones);
}

void HostServices::StopAllNotes()
{
    if (env_.sound != nullptr)
        env_.sound->StopAllNotes();
}

// Timers and metronomes

std::int64_t HostServices::StartTimer(std::int64_t intervalMs, Action callback)
{
    auto cancel = std::make_shared<core::CancelHandle>();
    std::int64_t id = 0;
    {
        // The id is registered before the task starts, so StopTimer works on it as soon as it is
        // returned. Ids count from 1.
        std::lock_guard lock(timerMu_);
        id = nextTimerID_++;
        timers_.emplace(id, cancel);
    }
    // The start time is read on the caller's thread, so the ticks are timed from this call.
    const nanoseconds period = tickPeriodFromMillis(intervalMs);
    const nanoseconds start = clock_->Now();
    tasks_.Start([clock = clock_, cancel, start, period, callback = std::move(callback)] {
        runTicker(*clock, *cancel, start, period, [&] { guarded(callback, "timer callback"); });
    });
    return id;
}

void HostServices::StopTimer(std::int64_t id)
{
    cancelOne(timerMu_, timers_, id);
}

void HostServices::stopAllTimers()
{
    cancelAll(timerMu_, timers_);
}

std::int64_t HostServices::registerMetronome(std::shared_ptr<core::CancelHandle> cancel)
{
    std::lock_guard lock(metronomeMu_);
    const std::int64_t id = nextMetronomeID_++;
    metronomes_.emplace(id, std::move(cancel));
    return id;
}

std::int64_t HostServices::startMetronome(std::int64_t bpm, std::int64_t beats,
                                          std::function<void(bool accent)> click)
{
    // Zero or negative values fall back to 120 bpm and 4 beats per bar.
    if (bpm <= 0)
        bpm = 120;
    if (beats <= 0)
        beats = 4;
    auto cancel = std::make_shared<core::CancelHandle>();
    const std::int64_t id = registerMetronome(cancel);
    const nanoseconds period = metronomePeriod(bpm);
    tasks_.Start([clock = clock_, cancel, period, beats, click = std::move(click)] {
        // Unlike a timer, a metronome's start is read inside the task, and its first, accented
        // click sounds at once.
        const nanoseconds start = clock->Now();
        click(true);
        // After the accent, the count goes 2 up to `beats` and wraps to 1, the accent. With beats
        // = 3 the clicks are accent, normal, normal, accent. With beats = 1 every click is
        // accented.
        std::int64_t beat = beats == 1 ? 1 : 2;
        runTicker(*clock, *cancel, start, period, [&] {
            click(beat == 1);
            if (++beat > beats)
                beat = 1;
        });
    });
    return id;
}

std::int64_t HostServices::StartMetronome(std::int64_t bpm, std::int64_t beats, int accentNote,
                                          int normalNote, double velocity, std::int64_t durationMs)
{
    if (durationMs <= 0)
        durationMs = 70;
    // Written as !(velocity > 0) so that NaN, as well as zero and negative values, takes the
    // default of 100/127.
    if (!(velocity > 0))
        velocity = kDefaultMetronomeVelocity;
    // The raw pointer is captured by value, and every click checks it for null.
    SoundEngine* sound = env_.sound;
    return startMetronome(bpm, beats, [=](bool accent) {
        if (sound != nullptr)
            sound->PlayNote(accent ? accentNote : normalNote, velocity, durationMs);
    });
}

std::int64_t HostServices::StartWAVMetronome(std::int64_t bpm, std::int64_t beats,
                                             std::int64_t sampleID, double accentShift,
                                             double normalShift, double gain)
{
    // A zero, negative or NaN gain becomes 1.
    if (!(gain > 0))
        gain = 1;
    SoundEngine* sound = env_.sound;
    return startMetronome(bpm, beats, [=](bool accent) {
        if (sound != nullptr)
            sound->PlayWAV(sampleID, gain, accent ? accentShift : normalShift);
    });
}

void HostServices::StopMetronome(std::int64_t id)
{
    cancelOne(metronomeMu_, metronomes_, id);
}

void HostServices::stopAllMetronomes()
{
    cancelAll(metronomeMu_, metronomes_);
}

} // namespace corvanta::plugin
