/*
 * Reads files under a byte bound and writes files all or nothing. ReadFileBounded stats the path,
 * refuses anything but a regular file, and reads at most one byte past the bound, so a longer file
 * is told apart without being read whole. ReadImageFile maps those statuses onto image statuses.
 * WriteFileWhole refuses an existing target that is not a regular file. Otherwise it writes into a
 * mkstemp file beside the target, gives it the usual new-file permissions, syncs and closes it,
 * and renames it over the target. The platform-specific steps live in the unnamed namespace.
 */
#include "image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include <cerrno>
#include <cstring>
#include <fstream>

namespace firmware {

FileContents ReadFileBounded(const std::string& path, std::size_t maxBytes)
{
    // Status stays Unreadable on every early return below unless a branch sets it.
    FileContents result;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        // Only a missing entry or a missing folder on the way counts as Missing. Any other stat
        // error leaves Unreadable.
        if (errno == ENOENT || errno == ENOTDIR)
            result.Status = FileReadStatus::Missing;
        return result;
    }
    if (!S_ISREG(info.st_mode))
        return result;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return result;
    // The buffer holds one byte more than allowed. With maxBytes 262144, a file of 262145 or more
    // bytes fills all 262145 slots and is refused as TooLarge, and the read never takes more than
    // that.
    Bytes data(maxBytes + 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A short read sets eof and fail, which is the normal end of a small file, so only bad()
    // counts as a read error.
    if (in.bad())
        return result;
    // gcount is the number of bytes actually read, so a short file shrinks the buffer to its own
    // size.
    data.resize(static_cast<std::size_t>(in.gcount()));
    if (data.size() > maxBytes) {
        result.Status = FileReadStatus::TooLarge;
    } else {
        result.Status = FileReadStatus::Ok;
        result.Data = std::move(data);
    }
    return result;
}

ImageFile ReadImageFile(const std::string& path)
{
    ImageFile result;
    FileContents file = ReadFileBounded(path, kMaxImageBytes);
    // Missing and Unreadable both keep the default Unreadable. An empty regular file gets its own
    // status.
    if (file.Status == FileReadStatus::TooLarge) {
        result.Status = ImageFileStatus::TooLarge;
    } else if (file.Status == FileReadStatus::Ok && file.Data.empty()) {
        result.Status = ImageFileStatus::Empty;
    } else if (file.Status == FileReadStatus::Ok) {
        result.Status = ImageFileStatus::Ok;
        result.Image = std::move(file.Data);
    }
    return result;
}

namespace {
std::string SystemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

// Loops because write may take fewer bytes than asked. An interrupted call is retried, and a
// zero-byte write counts as failure so the loop cannot spin.
bool WriteAll(int fd, const Bytes& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

#if defined(_WIN32)
// Windows files carry no mode bits to set; a rename does not replace a file.
bool GiveNewFilePermissions(int) { return true; }
bool Sync(int fd) { return _commit(fd) == 0; }
bool Replace(const std::string& from, const std::string& to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
// mkstemp makes the file private; give it the permissions a new file gets.
bool GiveNewFilePermissions(int fd)
{
    // umask can only be read by setting it, so it is set to 0 and restored at once. With umask 022
    // the file gets 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return fchmod(fd, 0666 & ~mask) == 0;
}
bool Sync(int fd) { return fsync(fd) == 0; }
bool Replace(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }
#endif
}  // namespace

bool WriteFileWhole(const std::string& path, const Bytes& bytes, std::string& error)
{
    // The rename below would put a plain file in place of a device, a named
    // pipe or a folder (as root even /dev/null): only a file is replaced.
    struct stat existing {};
    // stat follows symbolic links, so a link to a device is refused too. A path that does not
    // exist yet passes this check.
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    // mkstemp fills in the six X's of this buffer in place, so temporary holds the real name after
    // the call.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = SystemError("cannot create a file beside " + path);
        return false;
    }
    // The && chain short-circuits: a failed step skips the rest, and the descriptor is still
    // closed below.
    bool ok = GiveNewFilePermissions(fd) && WriteAll(fd, bytes) && Sync(fd);
    if (!ok)
        error = SystemError("cannot write " + temporary);
    // A close error counts only when nothing failed before, so the first error message is the one
    // kept.
    if (close(fd) != 0 && ok) {
        ok = false;
        error = SystemError("cannot write " + temporary);
    }
    if (ok && !Replace(temporary, path)) {
        ok = false;
        error = SystemError("cannot replace " + path);
    }
    // Any failure after mkstemp removes the temporary file, leaving path and its folder as they
    // were.
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

}  // namespace firmware
