/*
 * Finds a file by comparing its blank-free name with the entries of the current directory, then
 * checks the length before reading, so a file of the wrong size leaves buf untouched.
 */
#include "host/rom_file.h"

#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <string>

namespace {

// "BASIC .ROM" -> "BASIC.ROM"
std::string strip_padding(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p)
        if (*p != ' ') out += *p;
    return out;
}

}  // namespace

bool read_exact_file(const char* name, uint8_t* buf, uint32_t size) {
    std::string wanted = strip_padding(name);
    std::string found;
    if (DIR* dir = opendir(".")) {
        while (dirent* e = readdir(dir)) {
            if (strcasecmp(e->d_name, wanted.c_str()) == 0) {
                found = e->d_name;
                // Without an exact match the search runs to the end, and the last name differing
                // only in case is used.
                if (found == wanted) break;  // an exact match wins over other cases
            }
        }
        closedir(dir);
    }
    if (found.empty()) return false;
    std::FILE* f = std::fopen(found.c_str(), "rb");
    if (!f) return false;
    bool ok = false;
    // Seeking to the end gives the length; the second seek is needed so that fread starts at the
    // first byte.
    if (std::fseek(f, 0, SEEK_END) == 0 && std::ftell(f) == static_cast<long>(size) &&
        std::fseek(f, 0, SEEK_SET) == 0)
        ok = std::fread(buf, 1, size, f) == size;
    std::fclose(f);
    return ok;
}
