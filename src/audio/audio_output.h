#pragma once

#include "core/error.h"

namespace corvanta::audio {

class Mixer;

// The device end of the engine: something that pulls mixed frames (44,100 Hz, stereo, 32-bit
// float) from a mixer. The program uses the sound card; tests capture the frames instead.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;

    // Starts pulling from `mixer`, which outlives the output; returns once the output is
    // ready. Called at most once after a success; may be retried after a failure.
    virtual core::Status Open(Mixer& mixer) = 0;
    // Stops pulling; after it returns `Mix` is no longer called. Harmless when not open.
    virtual void Close() = 0;
};

} // namespace corvanta::audio
