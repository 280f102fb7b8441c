// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Reading and replacing the profile file on disk.

enum class ProfileFileRead { Read, Missing, Failed };

// Missing only when the file does not exist; a file that exists but cannot be read (or is not a
// regular file) is Failed, so that no caller mistakes it for an empty profile and writes over it.
ProfileFileRead ReadProfileFile(const std::string& path, std::string& bytes);

// Who may read a file that is replaced: whoever could before (a new file as the umask says), or
// its owner alone, for a file that holds a secret.
enum class FileAccess { AsBefore, OwnerOnly };

// Writes a temporary file next to the target, flushes it to disk and renames it over the target,
// so a crash leaves either the old file or the new one. The file keeps its permissions (and its
// owner where the process may set it), with OwnerOnly less the group's and others' bits; a
// symbolic link stays and its target is replaced. The temporary file is the owner's alone while
// the bytes go in. A file this process may not write (made read-only) is left as it is, as the
// write was refused.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           FileAccess access = FileAccess::AsBefore);

// Takes the group's and others' permissions off an existing file (the target of a symbolic
// link). False when it exists and they could not be taken off; a missing file is fine.
bool RestrictToOwner(const std::string& path);

// False when the file exists and ReplaceFileAtomically could not replace it: it is no regular
// file, or it or its folder may not be written. A missing file counts as writable.
bool ExistingFileWritable(const std::string& path);

// Removes the temporary files that ReplaceFileAtomically left next to the file when its process
// was killed during a write. The files of processes that still run are left alone; those with
// this process's number are not ours (it has written nothing yet) but an earlier holder's.
void RemoveStaleTemporaryFiles(const std::string& path);
