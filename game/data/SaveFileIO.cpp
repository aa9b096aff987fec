/*
 * Reads, replaces and sets aside save files through POSIX calls, so that a crash leaves a whole
 * file under the real name. ReplaceAtomically puts the process id into the name of its temporary
 * file, and RemoveStaleTemporaries later uses that id to tell abandoned files from those still
 * being written. Descriptors are held by Fd, which closes them on each way out, and failures of
 * the main steps become IOError with the system's reason.
 */
#include "SaveFileIO.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SaveFileIO {
namespace {

std::string Reason(const std::string& what, const std::filesystem::path& file, int error) {
    return what + " " + file.string() + ": " + std::strerror(error);
}

// Sole owner of a descriptor. Copying is disabled because two destructors would close the same
// number.
class Fd {
public:
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd; }
    // Closing can report a write error of its own, so it is checked where it matters.
    int Close() {
        const int result = ::close(fd);
        // Cleared even when close fails, so the destructor does not close a number that may by
        // then belong to another file.
        fd = -1;
        return result;
    }

private:
    int fd;
};

// A rename changes the folder's entry, so the folder needs its own flush. An empty path means the
// current folder.
void SyncFolder(const std::filesystem::path& folder) {
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened for syncing still got the rename; only its durability
    // across a power cut is weaker, so this is not an error.
    if (dir.Get() >= 0) ::fsync(dir.Get());
}

} // namespace

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file, size_t limit) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) throw IOError(Reason("cannot open", file, errno));
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) throw IOError(Reason("cannot inspect", file, errno));
    // Checked on the open descriptor, so the answer is about the very file that is read.
    if (!S_ISREG(info.st_mode)) throw IOError("not a regular file: " + file.string());
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOError(Reason("cannot read", file, errno));
        }
        if (n == 0) break;
        // Read one byte past the limit at most, so the caller can tell "too large" apart.
        if (bytes.size() + static_cast<size_t>(n) > limit + 1) {
            // With a limit of 10000, the first 8192 bytes fit; a second full chunk would make
            // 16384, so only 1809 are added, giving 10001.
            bytes.insert(bytes.end(), chunk, chunk + (limit + 1 - bytes.size()));
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void ReplaceAtomically(const std::filesystem::path& file, const std::string& bytes) {
    // Kept in the same folder because rename cannot cross file systems.
    const std::filesystem::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (fd.Get() < 0) throw IOError(Reason("cannot create", temp, errno));
    auto fail = [&](const std::string& what, int error) {
        // The message is built before closing and unlinking, and the error number is passed in, as
        // both calls may change errno.
        const std::string message = Reason(what, temp, error);
        fd.Close();
        ::unlink(temp.c_str());
        throw IOError(message);
    };
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", errno);
        }
        // write may take only part of the data, so the loop goes on from where it stopped.
        written += static_cast<size_t>(n);
    }
    // Must come before the rename; otherwise a power cut could leave the new name on data that had
    // not reached the disk.
    if (::fsync(fd.Get()) != 0) fail("cannot flush", errno);
    if (fd.Close() != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw IOError(Reason("cannot close", temp, error));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        throw IOError(Reason("cannot replace", file, error));
    }
    SyncFolder(file.parent_path());
}

int RemoveStaleTemporaries(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) return 0;
    int removed = 0;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Only a plain number counts as a process id. Nine digits at most keep the value within a
        // 32-bit range, so stol cannot overflow.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Signal 0 only asks whether the process exists. ESRCH means it is gone; other errors,
        // such as lacking permission, leave the file in place.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (std::filesystem::remove(entry.path(), error)) ++removed;
    }
    return removed;
}

std::filesystem::path MoveAside(const std::filesystem::path& file) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::filesystem::path target = file.string() + ".bad-" + stamp;
    // rename would silently overwrite an existing target. A second bad file within the same second
    // therefore gets "-1", the next "-2".
    for (int n = 1; std::filesystem::exists(target); ++n)
        target = file.string() + ".bad-" + stamp + "-" + std::to_string(n);
    if (::rename(file.c_str(), target.c_str()) != 0) throw IOError(Reason("cannot move aside", file, errno));
    SyncFolder(file.parent_path());
    return target;
}

} // namespace SaveFileIO
