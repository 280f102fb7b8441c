// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

// Where the profile and the loco pictures lie.
//
// A copied folder, a build or the demo keeps everything next to the program: the profile there
// is used when the folder holds one or when the user may write to the folder. An installed
// program keeps it in the user's configuration folder: $XDG_CONFIG_HOME/movena/, or
// ~/.config/movena/ when that variable is unset, empty or not an absolute path. A program counts
// as installed when it runs from the folder the build installs it to, whoever runs it (root may
// write to /usr/bin, but the profile does not belong there), or when it cannot keep its profile
// beside itself. The pictures lie in "images/" beside the profile unless the profile names
// another folder.

// What the choice looks at, so that tests can set each part.
struct ProfileSurroundings {
    // True when a file of that path exists.
    std::function<bool(const std::string& path)> fileExists;
    // True when the user may create files in the folder.
    std::function<bool(const std::string& folder)> folderWritable;
    std::string xdgConfigHome;  // the variable's value; empty when unset
    std::string home;           // the user's home folder; empty when unknown
    // Where an install puts the program, ending with '/'; empty when unknown.
    std::string installFolder;

    // This process: the real file system, its environment, the password entry for a home folder
    // when HOME is unset, and the install folder the build was configured with.
    static ProfileSurroundings OfThisProcess();
};

struct ProfileLocation {
    std::string folder;        // ends with '/'; empty when no folder can be named
    std::string profilePath;   // folder + the profile's name
    std::string imagesFolder;  // folder + "images/"
    bool nextToProgram = false;
};

// Chooses the profile's folder for a program in programFolder (ending with '/'). The result is
// empty when the program folder is unusable and no configuration folder can be named either.
ProfileLocation ChooseProfileLocation(const std::string& programFolder,
                                      const std::string& profileName,
                                      const ProfileSurroundings& surroundings);

// The pictures' folder, ending with '/': the location's own unless the profile's setting names
// another; a relative setting counts from the profile's folder.
std::string ImagesFolderFor(const ProfileLocation& location, const std::string& setting);

// The user's configuration folder for this program, ending with '/': $XDG_CONFIG_HOME/movena/
// or home/.config/movena/. Empty when neither is usable.
std::string ConfigFolderFor(const std::string& xdgConfigHome, const std::string& home);

// Whether the folder's permission bits let this process's user create files in it, and it does
// not lie on a read-only file system. Unlike access(W_OK) this grants root no exception: a folder
// whose write bits are taken away counts as read-only whoever looks at it. Access control lists
// are not looked at.
bool FolderWritableByPermissions(const std::string& folder);

// Creates the folder and any missing parents, new ones readable by the user alone. True when the
// folder exists afterwards.
bool MakePrivateFolder(const std::string& folder);
