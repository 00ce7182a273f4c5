// Scratch directories, whole-file helpers and the privilege switch of the file tests.
#include "file_support.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexil::testing {

// Writes and reads whole files in binary mode, so bytes pass unaltered, and lets a root process
// shed its ids for a scope.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    ::chmod(path.c_str(), 0644);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr uid_t NOBODY = 65534;

unprivileged::unprivileged() {
    if (::geteuid() != 0) return;
    // The group goes first, while still root; the saved ids stay 0 so the destructor can return,
    // user first.
    switched_ = ::setresgid(NOBODY, NOBODY, 0) == 0 && ::setresuid(NOBODY, NOBODY, 0) == 0;
}

unprivileged::~unprivileged() {
    if (!switched_) return;
    // Aborts because later tests would run under wrong ids.
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0) std::abort();
}

}  // namespace vexil::testing
