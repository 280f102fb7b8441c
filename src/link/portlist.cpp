// SPDX-License-Identifier: GPL-3.0-or-later
#include "portlist.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// ttyUSB2 before ttyUSB10: names compared with their trailing numbers as numbers.
bool NumberOrder(const std::string& a, const std::string& b) {
    auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])) != 0) {
            --digits;
        }
        const std::string tail = name.substr(digits);
        return std::make_pair(name.substr(0, digits),
                              tail.empty() ? -1L : std::stol(tail.substr(0, 9)));
    };
    return split(a) < split(b);
}

// The entries of folder whose names begin with prefix, in number order; none when the folder
// cannot be read.
std::vector<std::string> Entries(const fs::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), NumberOrder);
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back((folder / name).string());
    return paths;
}

}  // namespace

std::vector<std::string> ListStationPorts(const std::string& deviceFolder,
                                          const std::string& profileDevice) {
    const fs::path dev(deviceFolder);
    std::vector<std::string> ports = Entries(dev / "serial" / "by-id", "");
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const std::vector<std::string> more = Entries(dev, prefix);
        ports.insert(ports.end(), more.begin(), more.end());
    }
    if (!profileDevice.empty() &&
        std::find(ports.begin(), ports.end(), profileDevice) == ports.end()) {
        ports.push_back(profileDevice);
    }
    return ports;
}

bool SamePort(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code error;
    const fs::path first = fs::weakly_canonical(a, error);
    if (error) return false;
    const fs::path second = fs::weakly_canonical(b, error);
    return !error && first == second;
}
