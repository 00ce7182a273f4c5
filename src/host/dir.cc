// Directory enumeration for file-name completion and the directory list, and the clock.
// One enumeration is open at a time; its directory handle is closed when the next starts.
#include "host/dir.hh"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <memory>

namespace vexil {

namespace {

struct dir_closer {
    void operator()(DIR* d) const { closedir(d); }
};
std::unique_ptr<DIR, dir_closer> dirptr;  // the open enumeration; one at a time
char path[NFILEN];                        // the directory part of the name being completed
char rbuf[NFILEN];                        // the last entry returned: path + entry name
size_t nameptr;                           // where entry names go in rbuf

}  // namespace

const char* getffile(const char* name) {
    std::strncpy(path, name, NFILEN - 1);
    path[NFILEN - 1] = 0;
    char* slash = std::strrchr(path, '/');
    if (slash)
        slash[1] = 0;
    else
        path[0] = 0;
    dirptr.reset(opendir(path[0] ? path : "./"));
    if (!dirptr) return nullptr;
    std::strcpy(rbuf, path);
    nameptr = std::strlen(rbuf);
    return getnfile();
}

const char* getnfile() {
    if (!dirptr) return nullptr;
    while (dirent* dp = readdir(dirptr.get())) {
        size_t len = std::strlen(dp->d_name);
        // Room for the name, a '/' and the terminator; a longer path is not offered.
        if (nameptr + len + 2 > sizeof rbuf) continue;
        std::memcpy(rbuf + nameptr, dp->d_name, len + 1);
        struct stat st;
        if (stat(rbuf, &st) != 0) continue;
        // FIFOs and character devices are no files to edit; sockets and block devices
        // share a type bit with regular files and directories and are kept.
        if ((st.st_mode & 0xC000) == 0) continue;
        if (S_ISDIR(st.st_mode)) std::strcpy(rbuf + nameptr + len, "/");
        return rbuf;
    }
    return nullptr;
}

const char* timeset() {
    static char text[32];  // ctime_r asks for at least 26 bytes
    std::time_t now = std::time(nullptr);
    if (!ctime_r(&now, text)) text[0] = 0;
    text[24] = 0;  // drop the newline
    return text;
}

}  // namespace vexil
