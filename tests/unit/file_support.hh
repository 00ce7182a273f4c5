// Helpers for the file tests: the scratch directory, whole-file reads and writes,
// and a switch to an unprivileged user so that permission checks bite even under root.
#pragma once

#include <string>

#include "scratch_dir.hh"

namespace vexil::testing {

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
