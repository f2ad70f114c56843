/*
 * Installs a plugin from a zip archive or from a folder into the plugins folder. The input is
 * first written into a temporary staging folder beside the plugin folder and then committed to the
 * target. Zip entry names are normalised and rejected when they would land outside the staging
 * folder or are stored as links. Files are copied through one buffered write loop in writeStream.
 * Any early return leaves the Staging destructor to remove what was written.
 */
#include "plugin/install.h"

#include "plugin/paths.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvanta::plugin {

namespace fs = std::filesystem;

namespace {

std::string systemError(const std::string& what, const std::string& path, int err)
{
    return what + " " + path + ": " + std::strerror(err);
}

core::Status makeFolders(const fs::path& dir)
{
    return plugin::makeFolders(dir.string());
}

// Writes everything `read` yields into `destination` (created or truncated, rw-r--r-- before the
// umask). `read` returns the bytes read, 0 at the end, or -1 with `error` set.
template <typename Read>
core::Status writeStream(const fs::path& destination, Read&& read, std::string& error)
{
    // Missing parent folders are made first, so entries can arrive in any order.
    if (auto st = makeFolders(destination.parent_path()); !st)
        return st;
    const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return core::Error(systemError("open", destination.string(), errno));
    std::vector<char> buf(64 * 1024);
    core::Status status;
    for (;;) {
        const long long n = read(buf.data(), buf.size());
        if (n < 0) {
            // `read` has already filled `error` with its own message.
            status = core::Error(error);
            break;
        }
        if (n == 0)
            break;
        const char* p = buf.data();
        long long left = n;
        while (left > 0) {
            const ssize_t w = ::write(fd, p, static_cast<std::size_t>(left));
            if (w < 0) {
                // A write interrupted by a signal is retried with the same bytes.
                if (errno == EINTR)
                    continue;
                status = core::Error(systemError("write", destination.string(), errno));
                // This leaves only the inner loop; the check below then ends the outer one.
                break;
            }
            p += w;
            left -= w;
        }
        // A failed status stops the outer loop as well.
        if (!status)
            break;
    }
    // A close failure is reported only when nothing failed earlier, so the first error is the one
    // returned.
    if (::close(fd) != 0 && status)
        status = core::Error(systemError("close", destination.string(), errno));
    return status;
}

// A folder beside the plugin folder (same file system, so the finished plugin can be renamed
// into place) that is removed again unless kept.
class Staging
{
public:
    explicit Staging(const fs::path& pluginDir) : parent_(pluginDir.parent_path()) {}
    ~Staging()
    {
        // After a successful rename into place the staging path no longer exists, and the removal
        // finds nothing.
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    core::Status create()
    {
        if (auto st = makeFolders(parent_); !st)
            return st;
        std::string tmpl = (parent_ / ".plugin-install-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in the string in place, so `tmpl` holds the created path.
        if (::mkdtemp(tmpl.data()) == nullptr)
            return core::Error(systemError("mkdir", tmpl, errno));
        path_ = tmpl;
        return {};
    }
    const fs::path& path() const { return path_; }

private:
    fs::path parent_;
    fs::path path_;
};

// Moves the staged plugin to `target`: a rename when the target is new, else every staged file
// copied over the target's (other files of the target stay).
core::Status commitStaged(const fs::path& staged, const fs::path& target)
{
    if (auto st = makeFolders(target.parent_path()); !st)
        return st;
    std::error_code ec;
    // symlink_status makes a link at the target count as present, even a dangling one.
    if (!fs::exists(fs::symlink_status(target, ec))) {
        fs::rename(staged, target, ec);
        // If the rename fails even for a new target, the copy below is used instead.
        if (!ec)
            return {};
    }
    for (auto it = fs::recursive_directory_iterator(staged, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Each staged path is mapped to the same relative place under the target.
        const fs::path dest = target / fs::relative(it->path(), staged);
        if (it->is_directory()) {
            if (auto st = makeFolders(dest); !st)
                return st;
        } else if (auto st = copyFileToPath(it->path().string(), dest.string()); !st) {
            return st;
        }
    }
    if (ec)
        return core::Error("read " + staged.string() + ": " + ec.message());
    return {};
}

bool isInside(const fs::path& inner, const fs::path& outer)
{
    // The trailing slash makes the test whole-component: "/p/ab" is not inside "/p/a", since
    // "/p/ab/" does not start with "/p/a/". A path counts as inside itself.
    const std::string a = inner.lexically_normal().string() + "/";
    const std::string b = outer.lexically_normal().string() + "/";
    return a.compare(0, b.size(), b) == 0;
}

struct ZipCloser
{
    // Closes the archive without writing anything back.
    void operator()(zip_t* z) const { zip_discard(z); }
};

// True for entries stored as symbolic links by Unix archivers.
bool isSymlink(zip_t* z, zip_uint64_t index)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(z, index, 0, &opsys, &attr) != 0)
        return false;
    // Unix archivers keep the file mode in the upper 16 bits of the external attributes.
    return opsys == ZIP_OPSYS_UNIX && ((attr >> 16) & S_IFMT) == S_IFLNK;
}

core::Status extractZipEntry(zip_t* z, zip_uint64_t index, const fs::path& destination)
{
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (f == nullptr)
        return core::Error(std::string("read zip entry: ") + zip_strerror(z));
    std::string error;
    auto read = [&](char* buf, std::size_t size) -> long long {
        const zip_int64_t n = zip_fread(f, buf, size);
        if (n < 0)
            error = std::string("read zip entry: ") + zip_file_strerror(f);
        return n;
    };
    core::Status st = writeStream(destination, read, error);
    if (zip_fclose(f) != 0 && st)
        st = core::Error(std::string("read zip entry: ") + zip_strerror(z));
    return st;
}

core::Status extractZipFiles(zip_t* z, const std::string& prefix, const fs::path& target)
{
    const fs::path root = target.lexically_normal();
    const zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (raw == nullptr)
            return core::Error(std::string("read zip entry: ") + zip_strerror(z));
        std::string name = raw;
        // Backslashes are read as separators before the common prefix is stripped.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) == 0)
            name.erase(0, prefix.size());
        // The entry for the prefix folder itself becomes empty and is skipped.
        if (name.empty())
            continue;
        // Names starting with "/" or a drive letter such as "C:" are rejected.
        const bool absolute = name.front() == '/' || (name.size() >= 2 && name[1] == ':');
        const fs::path dest = (root / name).lexically_normal();
        const bool directory = name.back() == '/';
        // isInside alone would accept the root itself, so a non-folder entry resolving to the root
        // is rejected separately. The whole install fails at the first unsafe entry.
        if (absolute || !isInside(dest, root) || (dest == root && !directory) ||
            isSymlink(z, static_cast<zip_uint64_t>(i)))
            return core::Error(std::string("zip contains unsafe path: ") + raw);
        if (directory) {
            if (auto st = makeFolders(dest); !st)
                return st;
        } else if (auto st = extractZipEntry(z, static_cast<zip_uint64_t>(i), dest); !st) {
            return st;
        }
    }
    return {};
}

} // namespace

core::Status copyFileToPath(const std::string& source, const std::string& destination)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return core::Error(systemError("open", source, errno));
    std::string error;
    auto read = [&](char* buf, std::size_t size) -> long long {
        for (;;) {
            const ssize_t n = ::read(in, buf, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = systemError("read", source, errno);
            return n;
        }
    };
    core::Status st = writeStream(destination, read, error);
    ::close(in);
    return st;
}

core::Status doInstallZip(const std::string& zipPath, const std::string& pluginDir)
{
    int err = 0;
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(zipPath.c_str(), ZIP_RDONLY, &err));
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const std::string cause = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return core::Error("cannot open zip: " + cause);
    }

    // The archive's common top-level folder, if every entry lies below the same one.
    std::string root;
    bool common = true;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count && common; ++i) {
        const char* raw = zip_get_name(z.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        std::string name = raw ? raw : "";
        std::replace(name.begin(), name.end(), '\\', '/');
        const std::string part = name.substr(0, name.find('/'));
        if (!root.empty() && part != root)
            common = false;
        else
            root = part;
    }
    std::string folder;
    std::string prefix;
    if (common && !root.empty()) {
        folder = root;
        prefix = root + "/";
    } else {
        // With no common folder, the plugin is named after the archive with its last extension cut
        // off: "tuner.zip" gives "tuner".
        folder = fs::path(zipPath).filename().string();
        if (const auto dot = folder.rfind('.'); dot != std::string::npos)
            folder.erase(dot);
    }
    const fs::path target = (fs::path(pluginDir) / folder).lexically_normal();
    // The folder must resolve to a child of the plugins folder, not the folder itself or anything
    // outside it.
    if (folder.empty() || folder == "." || folder == ".." || !isInside(target, pluginDir) ||
        target == fs::path(pluginDir).lexically_normal())
        return core::Error("zip contains unsafe path: " + folder);

    // The staging folder lives in the plugins folder's parent, the same place the target's parent
    // resolves to.
    Staging staging{fs::path(pluginDir)};
    if (auto st = staging.create(); !st)
        return st;
    if (auto st = extractZipFiles(z.get(), prefix, staging.path()); !st)
        return st;
    return commitStaged(staging.path(), target);
}

core::Status doInstallDir(const std::string& sourceDir, const std::string& pluginDir)
{
    std::error_code ec;
    const fs::path source = fs::weakly_canonical(fs::absolute(sourceDir), ec);
    const fs::path plugins = fs::weakly_canonical(fs::absolute(pluginDir), ec);
    // Both paths are resolved through links first, so copying a folder into itself, or over the
    // folder it lies in, is caught either way.
    if (isInside(source, plugins))
        return core::Error("cannot install " + sourceDir +
                           ": the folder already lies in the plugin folder");
    if (isInside(plugins, source))
        return core::Error("cannot install " + sourceDir + ": the folder holds the plugin folder");
    if (!fs::is_directory(source, ec))
        return core::Error(systemError("open", sourceDir, ENOTDIR));
    const fs::path target = plugins / source.filename();

    Staging staging{plugins};
    if (auto st = staging.create(); !st)
        return st;
    std::vector<fs::path> entries;
    for (auto it = fs::recursive_directory_iterator(source, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        entries.push_back(it->path());
    if (ec)
        return core::Error("read " + sourceDir + ": " + ec.message());
    // recursive_directory_iterator yields entries in no fixed order. Sorting makes the copy order
    // the same each time, and a folder sorts before the paths beneath it.
    std::sort(entries.begin(), entries.end());
    for (const fs::path& p : entries) {
        const fs::path dest = staging.path() / fs::relative(p, source);
        // Links are followed to files; a link to anything else is left out.
        if (fs::is_directory(fs::symlink_status(p, ec))) {
            if (auto st = makeFolders(dest); !st)
                return st;
        } else if (fs::is_regular_file(fs::status(p, ec))) {
            if (auto st = copyFileToPath(p.string(), dest.string()); !st)
                return st;
        }
    }
    return commitStaged(staging.path(), target);
}

} // namespace corvanta::plugin
