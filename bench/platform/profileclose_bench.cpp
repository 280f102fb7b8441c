// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the document's close sequence on a profile that holds 99 full loco definitions:
// 99 x 17 deletions, then 99 x 17 writes, each a write-through call, once call by call and once
// inside one Profile::Batch. Checks that both give the same bytes and prints medians. Also
// measures the document's load (every definition key read) both ways.
//
//   bench-profile [--folder DIR] [--runs N]
//
// The folder defaults to a new one in the current folder, so the disk measured is the one the
// program would run from (a temporary folder may live in memory, where a flush costs nothing).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "profile.h"

namespace {

std::string Formatted(const char* pattern, int n) {
    char text[32];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

void CloseSequence(Profile& profile) {
    for (int address = 1; address <= 99; ++address) {
        const std::string section = Formatted("LocDef_%02d", address);
        profile.WriteProfileString(section, "Name", nullptr);
        profile.WriteProfileString(section, "Bitmap", nullptr);
        for (int step = 0; step <= 14; ++step) {
            profile.WriteProfileString(section, Formatted("SpeedStep_%d", step).c_str(), nullptr);
        }
    }
    for (int address = 1; address <= 99; ++address) {
        const std::string section = Formatted("LocDef_%02d", address);
        const std::string name = "Lok " + std::to_string(address) + " Glückauf";
        profile.WriteProfileString(section, "Name", name.c_str());
        profile.WriteProfileString(section, "Bitmap", Formatted("lok%02d", address).c_str());
        for (int step = 0; step <= 14; ++step) {
            profile.WriteProfileInt(section, Formatted("SpeedStep_%d", step), step * 8);
        }
    }
}

// The document's load: every definition key of the 99 addresses read, call by call.
long LoadSequence(const Profile& profile) {
    long sum = 0;
    for (int address = 1; address <= 99; ++address) {
        const std::string section = Formatted("LocDef_%02d", address);
        sum += static_cast<long>(profile.GetProfileString(section, "Name", "").size());
        sum += static_cast<long>(profile.GetProfileString(section, "Bitmap", "").size());
        for (int step = 0; step <= 14; ++step) {
            sum += profile.GetProfileInt(section, Formatted("SpeedStep_%d", step), step);
        }
    }
    return sum;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CopyFile(const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Body>
double MillisecondsOf(Body body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--folder") == 0) folder = argv[i + 1];
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    bool ownFolder = false;
    if (folder.empty()) {
        std::string pattern = "bench-profile-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        folder = std::filesystem::absolute(pattern).string();
        ownFolder = true;
    }

    // The start: the profile as a previous close left it.
    const std::string start = folder + "/start.ini";
    {
        Profile profile(start);
        profile.WriteProfileInt("System", "CommNr", 1);
        Profile::Batch batch(profile);
        CloseSequence(profile);
    }
    const std::string single = folder + "/single.ini";
    const std::string batched = folder + "/batched.ini";

    std::vector<double> singleTimes;
    std::vector<double> batchTimes;
    std::vector<double> singleLoadTimes;
    std::vector<double> batchLoadTimes;
    long loadSums[2] = {0, 0};
    bool identical = true;
    for (int run = 0; run < runs; ++run) {
        CopyFile(start, single);
        CopyFile(start, batched);
        singleTimes.push_back(MillisecondsOf([&] {
            Profile profile(single);
            CloseSequence(profile);
        }));
        batchTimes.push_back(MillisecondsOf([&] {
            Profile profile(batched);
            Profile::Batch batch(profile);
            CloseSequence(profile);
        }));
        singleLoadTimes.push_back(MillisecondsOf([&] {
            Profile profile(start);
            loadSums[0] = LoadSequence(profile);
        }));
        batchLoadTimes.push_back(MillisecondsOf([&] {
            Profile profile(start);
            Profile::Batch batch(profile);
            loadSums[1] = LoadSequence(profile);
        }));
        identical = identical && loadSums[0] == loadSums[1] &&
                    ReadAll(single) == ReadAll(batched) && ReadAll(single) == ReadAll(start);
    }

    const double singleMedian = Median(singleTimes);
    const double batchMedian = Median(batchTimes);
    std::printf("profile close sequence: 99 x 17 deletions + 99 x 17 writes, %zu bytes, %d runs\n",
                static_cast<std::size_t>(std::filesystem::file_size(batched)), runs);
    std::printf("  folder:        %s\n", folder.c_str());
    std::printf("  call by call:  median %10.1f ms\n", singleMedian);
    std::printf("  one Batch:     median %10.1f ms   (target under 100 ms)\n", batchMedian);
    std::printf("  ratio:         %10.0f x\n", singleMedian / batchMedian);
    std::printf("  load of the 99 definitions (99 x 17 reads):\n");
    std::printf("  call by call:  median %10.1f ms\n", Median(singleLoadTimes));
    std::printf("  one Batch:     median %10.1f ms\n", Median(batchLoadTimes));
    std::printf("  files byte-identical, loads equal: %s\n", identical ? "yes" : "NO");

    if (ownFolder) std::filesystem::remove_all(folder);
    return identical ? 0 : 1;
}
