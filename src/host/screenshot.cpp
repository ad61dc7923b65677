/*
 * Encodes the machine's picture in memory, writes it to a temporary file, then commits that under
 * the lowest free number. A directory scan rules out numbers in use in any letter case, and the
 * commit's refusal to replace covers files created after the scan.
 */
#include "host/screenshot.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "host/files.h"
#include "host/png.h"

namespace {

// Numbers already taken in dir, whatever the case of the names.
std::set<unsigned> taken_numbers(const std::string& dir) {
    std::set<unsigned> taken;
    DIR* d = opendir(dir.c_str());
    // An unreadable directory counts as empty; the commit still refuses names that exist.
    if (!d) return taken;
    while (const dirent* e = readdir(d)) {
        const char* name = e->d_name;
        if (strncasecmp(name, "TEDBOX", 6) != 0) continue;
        const char* p = name + 6;
        const char* digits = p;
        while (*p >= '0' && *p <= '9') ++p;
        // TEDBOX7.PNG is skipped for having one digit, while TEDBOX007.PNG passes and reserves 7.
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

bool save_numbered_screenshot(const std::string& dir, const Machine& m, std::string& name, bool full_picture) {
    const std::vector<uint8_t> png = full_picture ? encode_machine_full_png(m) : encode_machine_frame_png(m);
    if (png.empty()) return false;
    HostFiles& hf = host_files();
    // Number 0 never clashes with a final name, as the numbering below starts at 1.
    const int handle = files_create_temporary_host(hf, dir + "/" + screenshot_name(0));
    if (handle == kNoHandle) return false;
    if (files_write(hf, handle, png.data(), static_cast<uint32_t>(png.size())) != static_cast<int32_t>(png.size())) {
        files_discard(hf, handle);
        return false;
    }
    const std::set<unsigned> taken = taken_numbers(dir);
    for (unsigned n = 1; n < 100000; ++n) {
        if (taken.count(n)) continue;
        const std::string candidate = screenshot_name(n);
        // Never replacing: a file that appeared meanwhile keeps its number.
        const HostError e = files_commit_host(hf, handle, dir + "/" + candidate, false);
        if (e == HostError::none) {
            name = candidate;
            return true;
        }
        // Only a name clash leaves the handle usable for the next number.
        if (e != HostError::exists) return false;  // the commit removed the file
    }
    // Every number was refused, so the temporary file still exists and must be removed here.
    files_discard(hf, handle);
    return false;
}

std::string screenshot_directory() {
    std::string dir;
    // The parts "home" and "user" give "/home/user"; no parts means the root.
    for (const std::string& part : host_files().dir_real) dir += "/" + part;
    return dir.empty() ? "/" : dir;
}
