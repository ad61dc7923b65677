#include "host/screenshot.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "host/files.h"
#include "host/png.h"

namespace {

// Numbers already taken in dir, whatever the case of the names.
std::set<unsigned> taken_numbers(const std::string& dir) {
    std::set<unsigned> taken;
    DIR* d = opendir(dir.c_str());
    if (!d) return taken;
    while (const dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (strncasecmp(name, "TEDBOX", 6) != 0) continue;
        const char* p = name + 6;
        const char* digits = p;
        while (*p >= '0' && *p <= '9') ++p;
        if (p - digits < 2 || strcasecmp(p, ".PNG") != 0) continue;
        taken.insert(static_cast<unsigned>(std::strtoul(digits, nullptr, 10)));
    }
    closedir(d);
    return taken;
}

}  // namespace

std::string screenshot_name(unsigned n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "TEDBOX%02u.PNG", n);
    return buf;
}

bool save_numbered_screenshot(const std::string& dir, const Machine& m, std::string& name) {
    std::string temp = dir + "/.tedbox-shot-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    close(fd);
    if (!write_machine_frame_png(temp.c_str(), m)) {
        unlink(temp.c_str());
        return false;
    }
    const std::set<unsigned> taken = taken_numbers(dir);
    bool saved = false;
    for (unsigned n = 1; n < 100000 && !saved; ++n) {
        if (taken.count(n)) continue;
        const std::string candidate = screenshot_name(n);
        // link never replaces: a file that appeared meanwhile keeps its number.
        if (link(temp.c_str(), (dir + "/" + candidate).c_str()) == 0) {
            name = candidate;
            saved = true;
        } else if (errno != EEXIST) {
            break;
        }
    }
    unlink(temp.c_str());
    return saved;
}

std::string screenshot_directory() {
    std::string dir;
    for (const std::string& part : host_files().dir_real) dir += "/" + part;
    return dir.empty() ? "/" : dir;
}
