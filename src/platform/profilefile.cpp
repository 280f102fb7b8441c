// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilefile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "programfolder.h"

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string ResolveLink(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

std::string FolderOrCurrent(const std::string& path) {
    const std::string folder = FolderOfPath(path);
    return folder.empty() ? std::string(".") : folder;
}

// The mark between a file's name and the number of the process that wrote the temporary file.
constexpr std::string_view TemporaryMark = ".tmp-";

std::string TemporaryName(const std::string& target, unsigned serial) {
    // Appended piece by piece: the chain of operator+ trips a false -Wrestrict of GCC 12 at -O3.
    std::string name = target;
    name += TemporaryMark;
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(serial);
    return name;
}

constexpr mode_t GroupAndOthers = S_IRWXG | S_IRWXO;

// The mode a new file gets: 0666 less the umask. Read from the kernel's view of this process, as
// setting the umask to learn it would change it for every thread meanwhile.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) != 0) continue;
        const unsigned long mask = std::strtoul(line.c_str() + 6, nullptr, 8);
        return static_cast<mode_t>(0666 & ~mask);
    }
    return 0644;
}

void SyncFolderOf(const std::string& path) {
    // Makes the rename itself durable; a file system that cannot do this still has the file.
    const std::string folder = FolderOrCurrent(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

ProfileFileRead ReadProfileFile(const std::string& path, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK keeps a FIFO in the profile's place from blocking the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT ? ProfileFileRead::Missing : ProfileFileRead::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ProfileFileRead::Failed;
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            bytes.clear();
            return ProfileFileRead::Failed;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ProfileFileRead::Read;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, FileAccess access) {
    const std::string target = ResolveLink(path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return false;
    // The rename would replace a read-only file all the same; that is not what its owner meant.
    if (existed && ::access(target.c_str(), W_OK) != 0) return false;

    static std::atomic<unsigned> serial{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(target, serial++);
        // The owner's alone from the start: a descriptor opened while the file was wider would
        // read whatever goes in later. Its final mode is set below, once the bytes are in.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;

    bool ok = WriteAll(fd, bytes);
    if (ok && existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only a privileged process may give the file away; it then stays ours.
    }
    mode_t mode = existed ? old.st_mode & 07777 : NewFileMode();
    if (access == FileAccess::OwnerOnly) mode &= ~GroupAndOthers;
    ok = ok && ::fchmod(fd, mode) == 0;
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolderOf(target);
    return true;
}

bool RestrictToOwner(const std::string& path) {
    const std::string target = ResolveLink(path);
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return errno == ENOENT;
    if ((info.st_mode & GroupAndOthers) == 0) return true;
    return ::chmod(target.c_str(), info.st_mode & 07777 & ~GroupAndOthers) == 0;
}

bool ExistingFileWritable(const std::string& path) {
    const std::string target = ResolveLink(path);
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) return false;
    // Replacing means a new file in the folder and a rename there.
    return ::access(target.c_str(), W_OK) == 0 &&
           ::access(FolderOrCurrent(target).c_str(), W_OK | X_OK) == 0;
}

void RemoveStaleTemporaryFiles(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string target = ResolveLink(path);
    const std::string prefix = fs::path(target).filename().string() + std::string(TemporaryMark);
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(FolderOrCurrent(target), error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // <name>.tmp-<process>-<serial>
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        pid_t process = 0;
        const auto [end, parsed] = std::from_chars(first, last, process);
        if (parsed != std::errc() || end == last || *end != '-' || process <= 0) continue;
        const bool running = process != ::getpid() && (::kill(process, 0) == 0 || errno == EPERM);
        if (running || !entry.is_regular_file(error)) continue;
        fs::remove(entry.path(), error);
    }
}
