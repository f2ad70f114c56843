/*
 * Keeps per-track mute and solo flags in two growable bit vectors behind one mutex, and every
 * public call holds the lock for its whole body. A track beyond a vector's length reads as off, so
 * the vectors only need to reach the highest track ever switched on.
 */
#include "playback/track_mix.h"

#include <algorithm>

namespace corvanta::playback {

// Grows the vector only to switch a flag on. Switching on track 5 in a vector of size 2 resizes it
// to 6, with the new places off. Switching off past the end changes nothing, since a missing place
// already reads as off.
void TrackMix::set(std::vector<bool>& v, std::size_t i, bool on)
{
    if (i >= v.size()) {
        if (!on)
            return;
        v.resize(i + 1, false);
    }
    v[i] = on;
}

void TrackMix::SetMuted(std::size_t track, bool muted)
{
    std::lock_guard lock(mu_);
    set(muted_, track, muted);
}

void TrackMix::SetSoloed(std::size_t track, bool soloed)
{
    std::lock_guard lock(mu_);
    set(soloed_, track, soloed);
}

bool TrackMix::Muted(std::size_t track) const
{
    std::lock_guard lock(mu_);
    return flag(muted_, track);
}

bool TrackMix::Soloed(std::size_t track) const
{
    std::lock_guard lock(mu_);
    return flag(soloed_, track);
}

bool TrackMix::Audible(std::size_t track) const
{
    std::lock_guard lock(mu_);
    // The mute is checked first, so a track that is both muted and soloed stays silent.
    if (flag(muted_, track))
        return false;
    const bool anySolo = std::find(soloed_.begin(), soloed_.end(), true) != soloed_.end();
    return !anySolo || flag(soloed_, track);
}

void TrackMix::Clear()
{
    std::lock_guard lock(mu_);
    muted_.clear();
    soloed_.clear();
}

std::vector<bool> TrackMix::MutedTracks(std::size_t tracks) const
{
    std::lock_guard lock(mu_);
    // Stored flags beyond `tracks` are left out, and missing ones come back as off; Restore takes
    // vectors of any length as they are.
    std::vector<bool> out(tracks, false);
    for (std::size_t i = 0; i < tracks; ++i)
        out[i] = flag(muted_, i);
    return out;
}

std::vector<bool> TrackMix::SoloedTracks(std::size_t tracks) const
{
    std::lock_guard lock(mu_);
    std::vector<bool> out(tracks, false);
    for (std::size_t i = 0; i < tracks; ++i)
        out[i] = flag(soloed_, i);
    return out;
}

void TrackMix::Restore(const std::vector<bool>& muted, const std::vector<bool>& soloed)
{
    std::lock_guard lock(mu_);
    muted_ = muted;
    soloed_ = soloed;
}

} // namespace corvanta::playback
