/*
 * Keeps the Open Recent list and stores it in one preference string, newest first, with a line
 * break between paths. Load splits that string and passes the pieces to the constructor, which
 * drops empty paths and repeats and stops at kMaxEntries. Whatever was saved therefore comes back
 * within the list's rules.
 */
#include "shell/recent_files.h"

#include <algorithm>

namespace corvanta::shell {

RecentFiles::RecentFiles(const std::vector<std::string>& paths)
{
    for (const std::string& p : paths) {
        // The limit is checked before each path, so once the list holds kMaxEntries, any later
        // paths are ignored.
        if (entries_.size() == kMaxEntries)
            break;
        if (!p.empty() && std::find(entries_.begin(), entries_.end(), p) == entries_.end())
            entries_.push_back(p);
    }
}

void RecentFiles::Add(const std::string& path)
{
    if (path.empty())
        return;
    // Removing the path first means a path that is already listed moves to the top instead of
    // appearing twice.
    Remove(path);
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > kMaxEntries)
        entries_.resize(kMaxEntries);
}

bool RecentFiles::Remove(const std::string& path)
{
    const auto it = std::find(entries_.begin(), entries_.end(), path);
    if (it == entries_.end())
        return false;
    entries_.erase(it);
    return true;
}

std::vector<std::string> RecentFiles::Prune(const std::function<bool(const std::string&)>& exists)
{
    std::vector<std::string> gone;
    std::erase_if(entries_, [&](const std::string& p) {
        if (exists(p))
            return false;
        gone.push_back(p);
        return true;
    });
    return gone;
}

RecentFiles RecentFiles::Load(const core::Preferences& prefs)
{
    const std::string text = prefs.String(kKeyRecentFiles, "");
    std::vector<std::string> paths;
    std::size_t from = 0;
    // The <= makes the loop run once past the last line break. An empty string gives one empty
    // piece, and a trailing break gives a final empty piece; the constructor drops both.
    while (from <= text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos)
            to = text.size();
        paths.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    return RecentFiles(paths);
}

void RecentFiles::Save(core::Preferences& prefs) const
{
    std::string text;
    for (const std::string& p : entries_) {
        // A line break would split the entry in two when read back; such a path is not kept.
        if (p.find('\n') != std::string::npos)
            continue;
        if (!text.empty())
            text += '\n';
        text += p;
    }
    prefs.SetString(kKeyRecentFiles, text);
}

std::string missingFilesMessage(const std::vector<std::string>& missing)
{
    // No missing files gives an empty message.
    if (missing.empty())
        return {};
    std::string text = missing.size() == 1
                           ? "This file is no longer there and was removed from Open Recent:"
                           : "These files are no longer there and were removed from Open Recent:";
    for (const std::string& p : missing)
        text += "\n" + p;
    return text;
}

} // namespace corvanta::shell
