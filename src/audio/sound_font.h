#pragma once

#include "core/error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _fluid_hashtable_t fluid_settings_t;
typedef struct _fluid_synth_t fluid_synth_t;

namespace corvanta::audio {

// A parsed SoundFont 2 and a pool of synthesisers that hold it. Every note gets a synthesiser
// in its power-on state, with its own voices, reverb and chorus, as if it had been created for
// that note; but the SoundFont is parsed once per load rather than once per note: a returned
// synthesiser is reset and reused, and a new one shares the sample data already in memory.
// The file is read from memory through FluidSynth's loader callbacks, so none is needed on disk.
class SoundFont
{
public:
    // Whether each note's synthesiser runs its own reverb and chorus. A band of many
    // instruments plays dry: per-note effects would cost several times the notes themselves.
    enum class Effects { On, Off };

    // Called on the parsing thread with the share of the SoundFont read so far, each time it
    // grows by a percent, below 1 until the SoundFont is ready, and then with 1.
    using Progress = std::function<void(double share)>;

    // Parses `bytes`; on failure the error says why ("not a SoundFont 2 file", or FluidSynth's
    // own complaint).
    static core::Result<std::shared_ptr<SoundFont>> Parse(std::vector<std::uint8_t> bytes,
                                                          Effects effects = Effects::On,
                                                          const Progress& progress = {});
    ~SoundFont();
    SoundFont(const SoundFont&) = delete;
    SoundFont& operator=(const SoundFont&) = delete;

    // A synthesiser in its power-on state (44,100 Hz, 64 voices, reverb and chorus as chosen) with
    // this SoundFont loaded; null when one cannot be created. Hand it back with `Release`.
    fluid_synth_t* Acquire();
    // Takes back a synthesiser from `Acquire`. Its rendering must have ended on a 64-frame
    // block boundary, so that no frame of the old note is left in its block buffer.
    void Release(fluid_synth_t* synth);

    // Creates synthesisers until `count` wait in the pool, so the first notes of a chord do not
    // pay for creating theirs.
    void Prewarm(std::size_t count);

    // Synthesisers kept for reuse at most; more are deleted when returned.
    static constexpr std::size_t kMaxIdle = 64;
    std::size_t idleCount() const;

private:
    SoundFont(std::vector<std::uint8_t> bytes, fluid_settings_t* settings);
    core::Result<fluid_synth_t*> createSynth();

    const std::vector<std::uint8_t> bytes_;
    fluid_settings_t* const settings_;
    // The name FluidSynth is asked to open: it carries the address and size of `bytes_`, which
    // the loader callbacks decode, and keys FluidSynth's shared sample cache.
    const std::string name_;
    // Guards idle_. Held only to push or pop; synthesisers are created and reset outside it.
    mutable std::mutex mu_;
    std::vector<fluid_synth_t*> idle_;
};

} // namespace corvanta::audio
