/*
 * Stores each plugin's data files under its own folder and reads them back. writePluginData and
 * readPluginData both pass the requested name through dataFilePath, which checks it on the text
 * alone. They then pass it through checkLinks, which compares the resolved path with the resolved
 * data folder. Only after both checks is the file opened by openRegular and copied in full, with
 * EINTR retried.
 */
#include "plugin/plugin_data.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvanta::plugin {

namespace fs = std::filesystem;

namespace {

// The name in double quotes, with quotes, backslashes and control bytes escaped.
std::string quote(const std::string& s)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : s) {
        // Quotes and backslashes get a backslash, and control bytes and DEL become two hex digits,
        // so a newline shows as \x0a.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string errnoText(int err)
{
    return std::error_code(err, std::generic_category()).message();
}

core::Error fileError(const char* op, const fs::path& path, int err)
{
    return core::Error(std::string(op) + " " + path.string() + ": " + errnoText(err));
}

core::Error refused(const std::string& name, const std::string& why)
{
    return core::Error("plugin data: file name " + quote(name) + " refused: " + why);
}

// Whether `path` (already normal) lies strictly inside `base` (normal).
bool strictlyInside(const fs::path& path, const fs::path& base)
{
    // lexically_relative works on the text only. With base /d/p, /d/p/x gives "x" and is inside,
    // while /d/p itself gives "." and /d/q gives "../q", and both are refused.
    const fs::path rel = path.lexically_relative(base);
    if (rel.empty() || rel == ".")
        return false;
    return *rel.begin() != "..";
}

// The file's path inside the data folder, or why the name is refused.
core::Result<fs::path> dataFilePath(const std::string& dataDir, const std::string& pluginName,
                                    const std::string& name)
{
    // The plugin name must be usable as one folder name, so an empty name, ".", "..", or a name
    // holding a slash or NUL is refused.
    if (pluginName.empty() || pluginName == "." || pluginName == ".." ||
        pluginName.find('/') != std::string::npos || pluginName.find('\0') != std::string::npos)
        return refused(name, "the plugin name " + quote(pluginName) + " is not a folder name");
    if (name.find('\0') != std::string::npos)
        return refused(name, "it holds a NUL byte");
    const fs::path rel(name);
    if (rel.is_absolute() || rel.has_root_path())
        return refused(name, "it is an absolute path");
    const fs::path base = fs::path(dataDir).lexically_normal();
    // Normalising removes "." and ".." on the text, so "a/../b" is accepted as base/b, while
    // "../x" ends outside the folder and "." ends at the folder itself; both are refused.
    const fs::path file = (base / rel).lexically_normal();
    if (!strictlyInside(file, base))
        return refused(name, "it is outside the plugin's data folder");
    return file;
}

// Refuses a name that reaches outside the data folder through a symbolic link. Only possible
// once the folder exists; before that there is nothing to follow.
core::Status checkLinks(const std::string& dataDir, const std::string& name, const fs::path& file)
{
    std::error_code ec;
    const fs::path base = fs::canonical(dataDir, ec);
    // A data folder that does not exist yet cannot be resolved, so there is nothing to compare and
    // the name passes.
    if (ec)
        return {};
    // weakly_canonical resolves the existing part of the path through its links and appends the
    // rest as written, so a missing file below a linked folder is still checked.
    const fs::path target = fs::weakly_canonical(file, ec);
    if (ec)
        return {};
    if (!strictlyInside(target.lexically_normal(), base))
        return refused(name, "it leads outside the plugin's data folder through a link");
    return {};
}

// Creates `dir` and its missing parents with rwxr-xr-x.
core::Status makeDirs(const fs::path& dir)
{
    fs::path prefix;
    for (const auto& part : dir) {
        prefix /= part;
        // The root, "." and empty parts (from a trailing slash) are only appended to prefix, never
        // created.
        if (part == "/" || part == "." || part.empty())
            continue;
        if (::mkdir(prefix.c_str(), 0755) == 0)
            continue;
        const int err = errno;
        struct stat st
        {
        };
        // An EEXIST is accepted only when the existing entry is a folder; a regular file in the
        // way is reported as ENOTDIR.
        if (err == EEXIST && ::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return fileError("mkdir", prefix, err == EEXIST ? ENOTDIR : err);
    }
    return {};
}

// Opens `path` without blocking on special files and insists on a regular file; -1 with
// `err` set on failure.
int openRegular(const fs::path& path, int flags, int& err)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO; the mode 0644 applies only when O_CREAT
    // creates the file.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat fails, st stays zeroed and the error becomes EINVAL.
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string pluginDataDir(const std::string& configDir, const std::string& pluginName)
{
    const fs::path base(configDir.empty() ? std::string(".") : configDir);
    return (base / "corvanta" / "plugin-data" / pluginName).string();
}

core::Status writePluginData(const std::string& dataDir, const std::string& pluginName,
                             const std::string& name, const std::string& content)
{
    auto file = dataFilePath(dataDir, pluginName, name);
    if (!file)
        return file.error();
    // Only the data folder itself is created, not any subfolder inside the name, so writing "a/b"
    // fails to open unless a already exists.
    if (auto made = makeDirs(fs::path(dataDir)); !made)
        return core::wrap("plugin data dir", made.error());
    if (auto links = checkLinks(dataDir, name, *file); !links)
        return links;
    int err = 0;
    const int fd = openRegular(*file, O_WRONLY | O_CREAT | O_TRUNC, err);
    if (fd < 0)
        return fileError("open", *file, err);
    const char* p = content.data();
    std::size_t left = content.size();
    // write may store fewer bytes than asked, so the loop advances by n until all of content is
    // written.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fileError("write", *file, err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return fileError("close", *file, errno);
    return {};
}

core::Result<std::string> readPluginData(const std::string& dataDir, const std::string& pluginName,
                                         const std::string& name)
{
    auto file = dataFilePath(dataDir, pluginName, name);
    if (!file)
        return file.error();
    if (auto links = checkLinks(dataDir, name, *file); !links)
        return links.error();
    int err = 0;
    const int fd = openRegular(*file, O_RDONLY, err);
    // A file that does not exist reads as empty content, not as an error.
    if (fd < 0 && err == ENOENT)
        return std::string();
    if (fd < 0)
        return fileError("open", *file, err);
    std::string content;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return fileError("read", *file, err);
        }
        if (n == 0)
            break;
        content.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

} // namespace corvanta::plugin
