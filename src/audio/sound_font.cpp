#include "audio/sound_font.h"

#include "audio/output_format.h"

#include <fluidsynth.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace corvanta::audio {
namespace {

constexpr std::string_view kNamePrefix = "corvanta-memory-soundfont:";

// While a parse runs on a thread, what it reports its progress to, and the last percent told.
struct ParseProgress
{
    const SoundFont::Progress* report = nullptr;
    int percent = -1;
};
thread_local ParseProgress* parseProgress = nullptr;

// An open "file": a read cursor over bytes that the SoundFont owns.
struct MemoryFile
{
    const std::uint8_t* data;
    fluid_long_long_t size;
    fluid_long_long_t pos;
};

// The loader reads the sample data last and in large pieces, so the furthest place read is a
// fair measure of the work done.
void reportRead(const MemoryFile& f)
{
    ParseProgress* p = parseProgress;
    if (p == nullptr || p->report == nullptr || f.size <= 0)
        return;
    // The last percent is told once the SoundFont is ready, not when its last byte is read.
    const int percent = static_cast<int>(std::min<fluid_long_long_t>(f.pos * 100 / f.size, 99));
    if (percent <= p->percent)
        return;
    p->percent = percent;
    (*p->report)(static_cast<double>(percent) / 100.0);
}

// The callbacks get only the name, so the name carries "<prefix><address>:<size>".
void* memoryOpen(const char* name)
{
    std::string_view s(name);
    if (!s.starts_with(kNamePrefix))
        return nullptr;
    s.remove_prefix(kNamePrefix.size());
    std::uintptr_t address = 0;
    std::size_t size = 0;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, address, 16);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ':')
        return nullptr;
    r = std::from_chars(r.ptr + 1, end, size, 16);
    if (r.ec != std::errc())
        return nullptr;
    return new MemoryFile{reinterpret_cast<const std::uint8_t*>(address),
                          static_cast<fluid_long_long_t>(size), 0};
}

int memoryRead(void* buf, fluid_long_long_t count, void* handle)
{
    auto* f = static_cast<MemoryFile*>(handle);
    if (count < 0 || count > f->size - f->pos)
        return FLUID_FAILED;
    std::memcpy(buf, f->data + f->pos, static_cast<std::size_t>(count));
    f->pos += count;
    reportRead(*f);
    return FLUID_OK;
}

int memorySeek(void* handle, fluid_long_long_t offset, int origin)
{
    auto* f = static_cast<MemoryFile*>(handle);
    fluid_long_long_t base = 0;
    if (origin == SEEK_CUR)
        base = f->pos;
    else if (origin == SEEK_END)
        base = f->size;
    else if (origin != SEEK_SET)
        return FLUID_FAILED;
    if (offset < -base || offset > f->size - base)
        return FLUID_FAILED;
    f->pos = base + offset;
    return FLUID_OK;
}

fluid_long_long_t memoryTell(void* handle)
{
    return static_cast<MemoryFile*>(handle)->pos;
}

int memoryClose(void* handle)
{
    delete static_cast<MemoryFile*>(handle);
    return FLUID_OK;
}

// FluidSynth reports load problems only through its log. While a load runs on a thread, its
// first error message is kept as the cause; other messages (a warning about the absent drum
// bank on every load, for one) are dropped rather than printed.
thread_local std::string* capturedError = nullptr;

void logToCapture(int, const char* message, void*)
{
    if (capturedError != nullptr && capturedError->empty())
        *capturedError = message;
}

void quietFluidLog()
{
    static std::once_flag once; // FluidSynth's log handlers are process-wide
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_PANIC, logToCapture, nullptr);
        fluid_set_log_function(FLUID_ERR, logToCapture, nullptr);
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    });
}

fluid_settings_t* newSettings(bool effects)
{
    fluid_settings_t* s = new_fluid_settings();
    if (s == nullptr)
        return nullptr;
    fluid_settings_setnum(s, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(s, "synth.polyphony", 64);
    fluid_settings_setint(s, "synth.reverb.active", effects ? 1 : 0);
    fluid_settings_setint(s, "synth.chorus.active", effects ? 1 : 0);
    fluid_settings_setint(s, "synth.cpu-cores", 1);
    fluid_settings_setint(s, "synth.dynamic-sample-loading", 0);
    // Each synthesiser is driven by one thread at a time, so FluidSynth's own locking is waste.
    fluid_settings_setint(s, "synth.threadsafe-api", 0);
    fluid_settings_setint(s, "synth.lock-memory", 0);
    return s;
}

std::string memoryName(const std::vector<std::uint8_t>& bytes)
{
    // Two live SoundFonts never share an address, so the name also keys the sample cache.
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.*s%zx:%zx", static_cast<int>(kNamePrefix.size()),
                  kNamePrefix.data(), reinterpret_cast<std::uintptr_t>(bytes.data()), bytes.size());
    return buf;
}

bool looksLikeSoundFont(const std::vector<std::uint8_t>& b)
{
    return b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
           std::memcmp(b.data() + 8, "sfbk", 4) == 0;
}

} // namespace

SoundFont::SoundFont(std::vector<std::uint8_t> bytes, fluid_settings_t* settings)
    : bytes_(std::move(bytes)), settings_(settings), name_(memoryName(bytes_))
{
}

SoundFont::~SoundFont()
{
    for (fluid_synth_t* s : idle_)
        delete_fluid_synth(s);
    delete_fluid_settings(settings_);
}

core::Result<std::shared_ptr<SoundFont>> SoundFont::Parse(std::vector<std::uint8_t> bytes,
                                                          Effects effects, const Progress& progress)
{
    quietFluidLog();
    if (!looksLikeSoundFont(bytes))
        return core::Error("not a SoundFont 2 file");
    fluid_settings_t* settings = newSettings(effects == Effects::On);
    if (settings == nullptr)
        return core::Error("cannot create synthesiser settings");
    std::shared_ptr<SoundFont> font(new SoundFont(std::move(bytes), settings));
    // The first synthesiser does the parsing; it then waits in the pool for the first note.
    ParseProgress told{progress ? &progress : nullptr, -1};
    parseProgress = &told;
    auto first = font->createSynth();
    parseProgress = nullptr;
    if (!first)
        return first.error();
    font->idle_.push_back(first.value());
    if (progress)
        progress(1.0);
    return font;
}

core::Result<fluid_synth_t*> SoundFont::createSynth()
{
    fluid_synth_t* synth = new_fluid_synth(settings_);
    if (synth == nullptr)
        return core::Error("cannot create synthesiser");
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings_);
    if (loader == nullptr) {
        delete_fluid_synth(synth);
        return core::Error("cannot create SoundFont loader");
    }
    fluid_sfloader_set_callbacks(loader, memoryOpen, memoryRead, memorySeek, memoryTell,
                                 memoryClose);
    fluid_synth_add_sfloader(synth, loader); // tried before the file loaders; owned by synth

    std::string error;
    capturedError = &error;
    const int id = fluid_synth_sfload(synth, name_.c_str(), 1);
    capturedError = nullptr;
    if (id == FLUID_FAILED) {
        delete_fluid_synth(synth);
        return core::Error(error.empty() ? std::string("invalid SoundFont 2 data") : error);
    }
    return synth;
}

fluid_synth_t* SoundFont::Acquire()
{
    {
        std::lock_guard lock(mu_);
        if (!idle_.empty()) {
            fluid_synth_t* s = idle_.back();
            idle_.pop_back();
            return s;
        }
    }
    auto fresh = createSynth();
    return fresh ? fresh.value() : nullptr;
}

void SoundFont::Release(fluid_synth_t* synth)
{
    if (synth == nullptr)
        return;
    // Power-on state again: voices off, controllers and programs reset, reverb and chorus
    // lines cleared. The system reset alone leaves the reverb's and chorus's modulators where
    // the last note left them, 40 dB below the note; setting the sample rate again restarts
    // them, which brings a reused synthesiser within 60-70 dB of a new one (about 9 µs in all).
    fluid_synth_system_reset(synth);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    fluid_synth_set_sample_rate(synth, static_cast<float>(kSampleRate));
#pragma GCC diagnostic pop
    {
        std::lock_guard lock(mu_);
        if (idle_.size() < kMaxIdle) {
            idle_.push_back(synth);
            return;
        }
    }
    delete_fluid_synth(synth);
}

void SoundFont::Prewarm(std::size_t count)
{
    while (idleCount() < count) {
        auto fresh = createSynth();
        if (!fresh)
            return;
        Release(fresh.value());
    }
}

std::size_t SoundFont::idleCount() const
{
    std::lock_guard lock(mu_);
    return idle_.size();
}

} // namespace corvanta::audio
