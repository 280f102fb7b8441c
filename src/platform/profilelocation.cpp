// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilelocation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr const char* ProgramSubfolder = "movena/";
constexpr const char* ImagesSubfolder = "images/";

bool IsAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

std::string WithSlash(std::string folder) {
    if (folder.back() != '/') folder += '/';
    return folder;
}

ProfileLocation LocationIn(const std::string& folder, const std::string& profileName,
                           bool nextToProgram) {
    return {folder, folder + profileName, folder + ImagesSubfolder, nextToProgram};
}

// The same folder, also when one of them is reached through a link (/bin and /usr/bin).
bool SameFolder(const std::string& a, const std::string& b) {
    if (WithSlash(a) == WithSlash(b)) return true;
    std::error_code error;
    const std::filesystem::path canonicalA = std::filesystem::canonical(a, error);
    if (error) return false;
    const std::filesystem::path canonicalB = std::filesystem::canonical(b, error);
    return !error && canonicalA == canonicalB;
}

bool InOwnGroups(gid_t group) {
    if (group == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int filled = ::getgroups(count, groups.data());
    for (int i = 0; i < filled; ++i) {
        if (groups[static_cast<std::size_t>(i)] == group) return true;
    }
    return false;
}

std::string HomeFromPasswordEntry() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

ProfileSurroundings ProfileSurroundings::OfThisProcess() {
    ProfileSurroundings surroundings;
    surroundings.fileExists = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0;
    };
    surroundings.folderWritable = FolderWritableByPermissions;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) surroundings.xdgConfigHome = xdg;
    const char* home = std::getenv("HOME");
    surroundings.home = home != nullptr && *home != '\0' ? home : HomeFromPasswordEntry();
#ifdef MOVENA_INSTALL_BINDIR
    surroundings.installFolder = MOVENA_INSTALL_BINDIR;
#endif
    return surroundings;
}

std::string ConfigFolderFor(const std::string& xdgConfigHome, const std::string& home) {
    // A relative value would depend on the folder the program was started from; the convention
    // is to ignore it.
    if (IsAbsolute(xdgConfigHome)) return WithSlash(xdgConfigHome) + ProgramSubfolder;
    if (IsAbsolute(home)) return WithSlash(home) + ".config/" + ProgramSubfolder;
    return {};
}

ProfileLocation ChooseProfileLocation(const std::string& programFolder,
                                      const std::string& profileName,
                                      const ProfileSurroundings& surroundings) {
    const bool installed = !programFolder.empty() && !surroundings.installFolder.empty() &&
                           SameFolder(programFolder, surroundings.installFolder);
    if (!programFolder.empty() && !installed &&
        (surroundings.fileExists(programFolder + profileName) ||
         surroundings.folderWritable(programFolder))) {
        return LocationIn(programFolder, profileName, true);
    }
    const std::string config = ConfigFolderFor(surroundings.xdgConfigHome, surroundings.home);
    if (config.empty()) return {};
    return LocationIn(config, profileName, false);
}

std::string ImagesFolderFor(const ProfileLocation& location, const std::string& setting) {
    if (setting.empty()) return location.imagesFolder;
    if (IsAbsolute(setting)) return WithSlash(setting);
    return WithSlash(location.folder + setting);
}

bool FolderWritableByPermissions(const std::string& folder) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    // Creating a file needs both write and search permission of the one class that applies.
    mode_t needed = S_IWOTH | S_IXOTH;
    if (status.st_uid == ::geteuid()) {
        needed = S_IWUSR | S_IXUSR;
    } else if (InOwnGroups(status.st_gid)) {
        needed = S_IWGRP | S_IXGRP;
    }
    if ((status.st_mode & needed) != needed) return false;
    struct statvfs fileSystem {};
    return ::statvfs(folder.c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) == 0;
}

bool MakePrivateFolder(const std::string& folder) {
    if (!IsAbsolute(folder)) return false;
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (folder.back() != '/' && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
