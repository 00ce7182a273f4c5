// A private scratch directory for a test, removed with everything in it when the test ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vexil::testing {

struct scratch_dir {
    std::string path;
    scratch_dir() {
        char tmpl[] = "/tmp/vexil-test-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~scratch_dir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    // The path of name inside the directory.
    std::string at(const std::string& name) const { return path + "/" + name; }
    // Writes bytes to the file name inside the directory; its path.
    std::string file(const std::string& name, const std::string& bytes) const {
        std::string p = at(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // What the file at p holds.
    static std::string slurp(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

}  // namespace vexil::testing
