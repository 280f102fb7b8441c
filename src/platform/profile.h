// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profilenameset.h"

// The program's private INI file ("Movena.ini"). Section and key names are compared without
// regard to case. There is no cache: every read reads the file and every write rewrites it
// (atomically: temporary file, then rename), unless a Batch is open, in which case the file is
// read once and written once when the outermost Batch ends. A missing file reads as defaults
// everywhere; the first write creates it.
//
// Values travel as UTF-8 in the program. A file written on Windows (code page 1252, CR LF) is
// read as such and written back in its own encoding and line ends; a character that code page
// 1252 cannot hold is written there as '?'. The encoding the file was first read in holds for the
// life of the Profile, whatever lines are deleted and written meanwhile. A new file is UTF-8
// without a byte order mark, with LF line ends. Which encoding a file has is told in
// profiledocument.h.
//
// Blanks around names and values are not part of them. A line break in a value is written as a
// blank, so a value always stays one line. A file that cannot be read (as opposed to one that
// does not exist) reads as defaults and is never written over.
class Profile {
public:
    explicit Profile(std::string path);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::string& Path() const { return path_; }

    // Signed decimal; a missing key gives the default, a value that is not a number reads as 0.
    // As the Windows read does, the number is an optional sign and the digits that follow
    // ("12abc" reads as 12), wraps around past 32 bits, and an empty value gives the default.
    int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;

    // Sections read at once, answering as the reads above would: for many keys of many
    // sections (the loco definitions), one look into the file instead of one a key.
    class Section {
    public:
        // No such section, or one without keys: every read gives its default.
        bool Empty() const { return keys_.empty(); }
        int GetInt(std::string_view key, int defaultValue) const;
        std::string GetString(std::string_view key, std::string_view defaultValue) const;

    private:
        friend class Profile;
        const std::string* Find(std::string_view key) const;
        // Folded key names and trimmed values, sorted by name; keys of the same name keep their
        // file order, so the first of a name, which is the one that counts, comes first.
        std::vector<std::pair<std::string, std::string>> keys_;
    };
    // One Section for each name, in the order given.
    std::vector<Section> GetProfileSections(const ProfileNameSet& sections) const;
    // The names of the sections the file holds, folded (as names are compared), in file order.
    std::vector<std::string> GetProfileSectionNames() const;

    // False when the file could not be written (see TakeWriteFailure) or a name is not one the
    // file can hold (empty, or a line break, "]" in a section or "=" in a key).
    bool WriteProfileInt(std::string_view section, std::string_view key, int value);
    // A null value deletes the key; a null key deletes the whole section.
    bool WriteProfileString(std::string_view section, const char* key, const char* value);
    // The whole value, a NUL byte in it included, as a read gives it back.
    bool WriteProfileString(std::string_view section, const char* key, const std::string& value);
    // Writes these keys of one section in the order given, with the same result as one
    // WriteProfileString each; the section is looked up once. False when the file could not be
    // written or a name is not one the file can hold (such a key is left out).
    bool WriteProfileKeys(std::string_view section,
                          const std::vector<std::pair<std::string_view, std::string>>& values);
    // Deletes these keys of each of these sections, as one null-value write for each would; a
    // name that no section or key can have deletes nothing.
    bool DeleteProfileKeys(const ProfileNameSet& sections, const ProfileNameSet& keys);

    // Groups writes: while a Batch lives, writes go to memory; the outermost Batch writes the
    // file once when it ends. The file is then byte for byte what the single calls would give.
    // Reads inside a Batch see its writes. Batches nest. What another program writes to the file
    // while a Batch is open is written over when it ends.
    class Batch {
    public:
        explicit Batch(Profile& profile);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Ends this Batch now instead of at its end. For the outermost Batch the file is written
        // now; true when it was written or nothing needed writing, false when a write of the
        // Batch could not reach the file. An inner Batch returns true.
        bool Commit();

    private:
        Profile& profile_;
        bool committed_ = false;
    };

    // True when a write since construction (or since the last call) could not reach the file.
    bool TakeWriteFailure();

    // The file holds a secret from now on: its group and others lose their permissions at
    // once (when it exists) and with every write, the temporary file's included. False when an
    // existing file could not be tightened.
    bool KeepOwnerOnly();

private:
    struct State;
    template <typename Change>
    bool Apply(Change change);
    void BeginBatch();
    bool EndBatch();

    std::string path_;
    std::unique_ptr<State> state_;
};
