// The one scratch directory of the tests: a fresh directory under /tmp that any user may
// write to (the permission tests drop to an unprivileged user), removed with everything in
// it when the object goes. Header-only, so that the screen tests use it too.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vexil::testing {

class scratch_dir {
   public:
    scratch_dir() {
        char tmpl[] = "/tmp/vexil-test-XXXXXX";
        const char* d = ::mkdtemp(tmpl);
        dir_ = d ? d : "";
        if (d) ::chmod(d, 0777);
    }
    ~scratch_dir() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    // The directory itself (empty when it could not be made).
    const std::string& dir() const { return dir_; }
    // The path of name inside the directory.
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    // Writes bytes into the file name inside the directory (mode 0644); returns its path.
    std::string make(const std::string& name, const std::string& bytes) const {
        std::string p = path(name);
        std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
        ::chmod(p.c_str(), 0644);
        return p;
    }
    // The bytes of the file at p; empty when it cannot be read.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

   private:
    std::string dir_;
};

}  // namespace vexil::testing
