#pragma once

#include "core/preferences.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::shell {

// Preference key of File > Open Recent: the paths, most recent first, one per line.
inline constexpr std::string_view kKeyRecentFiles = "recent_files";

// The files opened last, most recent first, without repeats, at most kMaxEntries. UI thread only.
class RecentFiles
{
public:
    static constexpr std::size_t kMaxEntries = 10;

    RecentFiles() = default;
    // Keeps the first kMaxEntries distinct, non-empty paths of `paths`.
    explicit RecentFiles(const std::vector<std::string>& paths);

    const std::vector<std::string>& Entries() const { return entries_; }

    // A file was opened: it moves to the top, and the oldest entry beyond the limit goes.
    void Add(const std::string& path);
    // Takes a path off the list; false when it was not on it.
    bool Remove(const std::string& path);
    // Takes off every path `exists` says is gone; returns them in list order.
    std::vector<std::string> Prune(const std::function<bool(const std::string&)>& exists);

    static RecentFiles Load(const core::Preferences& prefs);
    void Save(core::Preferences& prefs) const;

private:
    std::vector<std::string> entries_;
};

// The message that says which files were taken off the list because they are gone.
std::string missingFilesMessage(const std::vector<std::string>& missing);

} // namespace corvanta::shell
