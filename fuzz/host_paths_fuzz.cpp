// Fuzzes the DOS path and name handling of the host file services: paths and
// patterns from the emulated machine against a small directory tree, and the
// 8.3 aliases of arbitrary host names.
//
// Input: first byte selects the operation, the rest is the text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/files.h"

namespace {

// Global because the exit handler in make_tree captures nothing, and because an empty value means
// the tree has not been built yet.
std::string g_root;
HostFiles g_files;

void make_tree() {
    char tmpl[] = "/tmp/hostpathsfuzzXXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    g_root = tmpl;
    std::atexit([] { std::filesystem::remove_all(g_root); });
    // Parents come first: mkdir makes one level at a time, and the files below need their
    // directories.
    for (const char* d : {"/GAMES", "/GAMES/Long Directory", "/.hidden"}) mkdir((g_root + d).c_str(), 0755);
    for (const char* f : {"/GAME.PRG", "/basic.rom", "/a long name.d64", "/GAMES/x.y.z", "/GAMES/Long Directory/DEEP.P00"})
        std::ofstream(g_root + f) << "data";
}

// Accepts one to eight base characters, optionally followed by a dot and one to three more.
// "GAME.PRG" has its dot at 4, so base is 4 and ext is 8 - 4 - 1 = 3; "GAME." and ".PRG" both
// fail.
bool valid_alias(const std::string& a) {
    size_t dot = a.find('.');
    size_t base = dot == std::string::npos ? a.size() : dot;
    size_t ext = dot == std::string::npos ? 0 : a.size() - dot - 1;
    if (base < 1 || base > 8 || ext > 3 || (dot != std::string::npos && ext == 0)) return false;
    if (dot != std::string::npos && a.find('.', dot + 1) != std::string::npos) return false;
    for (char c : a)
        if (c != '.' && !((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!#$%&'()-@^_`{}~", c)))
            return false;
    return true;
}

// Treats the text as a directory listing, one name per line. The set drops duplicates, since a
// real directory holds each name once.
void check_aliases(const std::string& text) {
    std::set<std::string> unique;
    size_t start = 0;
    // With <=, an empty piece after a final newline is still visited and then filtered out; start
    // ends at size + 1, which stops the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string n = text.substr(start, end - start);
        if (!n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos) unique.insert(n);
        start = end + 1;
    }
    std::vector<std::string> names(unique.begin(), unique.end());
    std::vector<std::string> a = files_alias_names(names);
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    std::vector<std::string> b = files_alias_names(reversed);
    std::set<std::string> seen;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!valid_alias(a[i]) || !seen.insert(a[i]).second) std::abort();
        // b was built from the reversed list, so its entry for names[i] sits at the mirrored
        // index: of three names, a[0] pairs with b[2].
        if (b[names.size() - 1 - i] != a[i]) std::abort();  // order of listing must not matter
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_root.empty()) make_tree();
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    // Paths end at the first NUL, as the C-string calls would see them; the alias check gets the
    // whole text.
    std::string path = text.substr(0, text.find('\0'));
    // Each input starts from the state files_init left (a copy: starting
    // again lists every directory above the tree).
    static const HostFiles started = [] {
        HostFiles hf;
        files_init(hf, g_root.c_str());
        return hf;
    }();
    // Undoes a directory change made by an earlier input, so results don't depend on input order.
    g_files = started;
    HostDirEntry e;
    std::string out;
    switch (data[0] % 5) {
    case 0:
        if (files_change_directory(g_files, path.c_str())) {
            if (!files_current_directory(g_files, kDriveC, out) || out.size() > kMaxDirBytes) std::abort();
            // The reported directory carries no drive or leading backslash; with both put back, it
            // must be accepted again.
            std::string back = "C:\\" + out;
            if (!files_change_directory(g_files, back.c_str())) std::abort();
        }
        break;
    case 1:
        if (files_find_first(g_files, path.c_str(), data[0], e) == FindResult::found) {
            do {
                // 8 + 1 + 3 characters at most.
                if (std::strlen(e.name) > 12) std::abort();
            } while (files_find_next(g_files, e) == FindResult::found);
        }
        break;
    case 2: {
        int h = files_open(g_files, path.c_str(), OpenMode::read_only);
        if (h != kNoHandle) {
            char buf[8];
            files_read(g_files, h, buf, sizeof buf);
            files_close(g_files, h);
        }
        break;
    }
    case 3:
        // Refusing the path is fine, but an accepted one must come out absolute.
        if (files_host_path(g_files, path.c_str(), out) && out.compare(0, 1, "/") != 0) std::abort();
        break;
    default:
        check_aliases(text);
        break;
    }
    return 0;
}
