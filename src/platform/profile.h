#pragma once

#include <string>
#include <string_view>

// The program's private INI file ("Movena.ini"). Section and key names are compared without
// regard to case. There is no cache: every read reads the file and every write rewrites it
// (atomically: temporary file, then rename), unless a Batch is open, in which case the file is
// read once and written once when the outermost Batch ends. A missing file reads as defaults
// everywhere; the first write creates it.
//
// Values travel as UTF-8 in the program. A file written on Windows (code page 1252, CR LF) is
// read as such and written back in its own encoding and line ends.
class Profile {
public:
    explicit Profile(std::string path);
    ~Profile();
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::string& Path() const { return path_; }

    // Signed decimal; a missing key gives the default, a value that is not a number reads as 0.
    int GetProfileInt(std::string_view section, std::string_view key, int defaultValue) const;
    std::string GetProfileString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const;

    bool WriteProfileInt(std::string_view section, std::string_view key, int value);
    // A null value deletes the key; a null key deletes the whole section.
    bool WriteProfileString(std::string_view section, const char* key, const char* value);

    // Groups writes: while a Batch lives, writes go to memory; the outermost Batch writes the
    // file once when it ends. The file is then byte for byte what the single calls would give.
    class Batch {
    public:
        explicit Batch(Profile& profile);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // Writes now instead of at the end; true when the file was written.
        bool Commit();

    private:
        Profile& profile_;
        bool committed_ = false;
    };

    // True when a write since construction (or since the last call) could not reach the file.
    bool TakeWriteFailure();

private:
    struct State;
    std::string path_;
    State* state_;
};
