// Scratch directories, whole-file helpers and the privilege switch of the file tests.
#include "file_support.hh"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vexil::testing {

scratch_dir::scratch_dir() {
    char tmpl[] = "/tmp/vexil-test-XXXXXX";
    char* d = ::mkdtemp(tmpl);
    dir_ = d ? d : "/tmp";
    ::chmod(dir_.c_str(), 0777);  // the unprivileged user may make files here
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    if (dir_ != "/tmp") std::filesystem::remove_all(dir_, ec);
}

std::string scratch_dir::make(const std::string& name, const std::string& bytes) const {
    std::string p = path(name);
    write_file(p, bytes);
    return p;
}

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
    switched_ = ::setresgid(NOBODY, NOBODY, 0) == 0 && ::setresuid(NOBODY, NOBODY, 0) == 0;
}

unprivileged::~unprivileged() {
    if (!switched_) return;
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0) std::abort();
}

}  // namespace vexil::testing
