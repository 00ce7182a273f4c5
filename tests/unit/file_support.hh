// Helpers for the file tests: a private scratch directory, whole-file reads and writes,
// and a switch to an unprivileged user so that permission checks bite even under root.
#pragma once

#include <string>

namespace vexil::testing {

// A fresh directory under /tmp, removed with everything in it when the object goes.
class scratch_dir {
   public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    // The path of name inside the directory.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Writes bytes into the file name inside the directory; returns its path.
    std::string make(const std::string& name, const std::string& bytes) const;

   private:
    std::string dir_;
};

// Writes bytes to path (mode 0644), replacing it.
void write_file(const std::string& path, const std::string& bytes);
// The bytes of path; empty when it cannot be read.
std::string read_file(const std::string& path);

// While alive, the process runs as an unprivileged user when it started as root (real and
// effective ids, so that access() sees it too); nothing changes for other users.
class unprivileged {
   public:
    unprivileged();
    ~unprivileged();
    unprivileged(const unprivileged&) = delete;
    unprivileged& operator=(const unprivileged&) = delete;

   private:
    bool switched_ = false;
};

}  // namespace vexil::testing
