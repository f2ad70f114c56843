#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace corvanta::playback {

// Which tracks sound: each may be muted or soloed. While any track is soloed only the soloed
// ones sound (a muted soloed track stays silent); otherwise every track but the muted ones.
// Changed on the UI thread, read by the sequencer for every note; all operations may be called
// from any thread.
class TrackMix
{
public:
    void SetMuted(std::size_t track, bool muted);
    void SetSoloed(std::size_t track, bool soloed);
    bool Muted(std::size_t track) const;
    bool Soloed(std::size_t track) const;
    // Whether the track's notes are sounded.
    bool Audible(std::size_t track) const;
    // Every track sounds again.
    void Clear();

    // The flags of the first `tracks` tracks, for storing; and the same back.
    std::vector<bool> MutedTracks(std::size_t tracks) const;
    std::vector<bool> SoloedTracks(std::size_t tracks) const;
    void Restore(const std::vector<bool>& muted, const std::vector<bool>& soloed);

private:
    static bool flag(const std::vector<bool>& v, std::size_t i) { return i < v.size() && v[i]; }
    static void set(std::vector<bool>& v, std::size_t i, bool on);

    // Guards muted_ and soloed_; held only to read or write them.
    mutable std::mutex mu_;
    std::vector<bool> muted_;
    std::vector<bool> soloed_;
};

} // namespace corvanta::playback
