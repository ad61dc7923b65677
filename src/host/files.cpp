// Host file services on POSIX: DOS paths and 8.3 names mapped onto the host's
// directories and files (see files.h for the model).
#include "host/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <string_view>

namespace {

// An 8.3 name in directory form: base padded to 8, extension to 3 characters.
using Fcb = std::array<char, 11>;

constexpr unsigned kBaseLen = 8;
constexpr unsigned kExtLen = 3;

// Files being written under a temporary name are called
// ".tedbox-partial-PID-N-NAME.EXT" (NAME.EXT the 8.3 name asked for, for a
// person who finds one left by a crash). Listings skip every real name with
// this prefix, so such a file is never shown, found or given an alias, and
// cannot shift the aliases of other names; no user file is likely to start
// with it.
constexpr std::string_view kTempPrefix = ".tedbox-partial-";

bool is_temporary_name(const char* real) { return std::strncmp(real, kTempPrefix.data(), kTempPrefix.size()) == 0; }

HostError error_of_errno(int e) {
    switch (e) {
    case ENOSPC:
    case EDQUOT: return HostError::disk_full;
    case EROFS:
    case EACCES:
    case EPERM: return HostError::read_only;
    case EEXIST: return HostError::exists;
    default: return HostError::io;
    }
}

Fcb blank_fcb() {
    Fcb f;
    f.fill(' ');
    return f;
}

bool is_dos_char(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// "GAME    PRG" -> "GAME.PRG"; "NOEXT      " -> "NOEXT".
std::string fcb_to_name(const Fcb& f) {
    std::string s;
    for (unsigned i = 0; i < kBaseLen && f[i] != ' '; ++i) s += f[i];
    if (f[kBaseLen] != ' ') {
        s += '.';
        for (unsigned i = kBaseLen; i < kBaseLen + kExtLen && f[i] != ' '; ++i) s += f[i];
    }
    return s;
}

// A name as the emulated machine writes it, in directory form: upper case,
// a base longer than 8 or an extension longer than 3 characters cut off as DOS
// does. With `wild`, "?" stays and "*" fills the rest of its field. Fails for
// an empty base, a second dot or a character DOS does not allow in names.
bool parse_dos_name(std::string_view in, bool wild, Fcb& out) {
    out = blank_fcb();
    unsigned field_start = 0, field_len = kBaseLen, n = 0;
    bool star = false, in_ext = false;
    for (char ch : in) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '.') {
            if (in_ext) return false;
            if (n == 0 && !star) return false;  // empty base
            in_ext = true;
            field_start = kBaseLen;
            field_len = kExtLen;
            n = 0;
            star = false;
            continue;
        }
        char put;
        if (wild && c == '*') {
            for (unsigned i = n; i < field_len; ++i) out[field_start + i] = '?';
            n = field_len;
            star = true;
            continue;
        } else if (wild && c == '?') {
            put = '?';
        } else if (is_dos_char(c)) {
            put = upper(ch);
        } else {
            return false;
        }
        if (n < field_len && !star) out[field_start + n] = put;
        ++n;
    }
    if (!in_ext && n == 0 && !star) return false;
    return true;
}

bool fcb_match(const Fcb& pattern, const Fcb& name) {
    for (unsigned i = 0; i < pattern.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

// The upper-case directory form of a real name that is already a valid 8.3
// name: base of 1-8 and, after at most one dot, an extension of 1-3 characters
// that DOS allows. Names that start with a dot never are.
bool direct_alias(const std::string& real, Fcb& out) {
    size_t dot = real.find('.');
    if (dot == 0) return false;
    if (dot != std::string::npos && real.find('.', dot + 1) != std::string::npos) return false;
    size_t base_len = dot == std::string::npos ? real.size() : dot;
    size_t ext_len = dot == std::string::npos ? 0 : real.size() - dot - 1;
    if (base_len < 1 || base_len > kBaseLen || ext_len > kExtLen) return false;
    if (dot != std::string::npos && ext_len == 0) return false;  // "NAME." is not NAME
    for (char c : real)
        if (c != '.' && !is_dos_char(static_cast<unsigned char>(c))) return false;
    out = blank_fcb();
    for (size_t i = 0; i < base_len; ++i) out[i] = upper(real[i]);
    for (size_t i = 0; i < ext_len; ++i) out[kBaseLen + i] = upper(real[dot + 1 + i]);
    return true;
}

// The characters of a real name part kept for its alias: DOS characters in
// upper case, blanks and dots dropped, every other character (a whole UTF-8
// sequence counting as one) replaced by "_".
std::string alias_chars(std::string_view part, size_t limit) {
    std::string s;
    for (char ch : part) {
        if (s.size() >= limit) break;
        auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == '.') continue;
        if (c >= 0x80 && c < 0xC0) continue;  // UTF-8 continuation byte
        s += is_dos_char(c) ? upper(ch) : '_';
    }
    return s;
}

// Base and extension that an alias NAME~N.EXT is made from: the extension is
// what follows the last dot; leading dots (hidden files) are ignored.
void alias_basis(const std::string& real, std::string& base, std::string& ext) {
    std::string_view s(real);
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    size_t dot = s.rfind('.');
    base = alias_chars(dot == std::string_view::npos ? s : s.substr(0, dot), kBaseLen);
    ext = dot == std::string_view::npos ? std::string() : alias_chars(s.substr(dot + 1), kExtLen);
    if (base.empty()) base = "_";
}

// The first NAME~N.EXT, N = first, first + 1, ..., that is not in `taken`.
// The base is cut so that base and "~N" fit in 8 characters.
Fcb numbered_alias(const std::string& base, const std::string& ext, const std::set<Fcb>& taken,
                   unsigned& n) {
    for (;; ++n) {
        std::string tail = "~" + std::to_string(n);
        std::string b = base.substr(0, std::min<size_t>(base.size(), kBaseLen - tail.size())) + tail;
        Fcb f = blank_fcb();
        std::copy(b.begin(), b.end(), f.begin());
        std::copy(ext.begin(), ext.end(), f.begin() + kBaseLen);
        if (!taken.count(f)) return f;
    }
}

// Aliases for the names of one directory, in the order of `real`. Valid 8.3
// names take their own upper-case form first (the first in byte order wins a
// clash of case); then the other visible names and last the hidden ones get
// numbered aliases, each group in byte order, so that hidden files never shift
// the aliases of visible ones.
std::vector<Fcb> assign_aliases(const std::vector<std::string>& real,
                                const std::map<std::string, Fcb>* remembered = nullptr) {
    std::vector<size_t> order(real.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return real[a] < real[b]; });
    std::vector<Fcb> alias(real.size());
    std::vector<bool> done(real.size(), false);
    std::set<Fcb> taken;
    // Next number to try per base and extension: every smaller one is taken,
    // so many names with one prefix do not each count up from 1.
    std::map<std::string, unsigned> next_number;
    for (size_t i : order) {
        Fcb f;
        if (direct_alias(real[i], f) && taken.insert(f).second) {
            alias[i] = f;
            done[i] = true;
        }
    }
    // Numbered aliases handed out by an earlier listing stay with their
    // names while those names exist (see remembered_aliases).
    if (remembered) {
        for (size_t i : order) {
            if (done[i]) continue;
            auto it = remembered->find(real[i]);
            if (it != remembered->end() && taken.insert(it->second).second) {
                alias[i] = it->second;
                done[i] = true;
            }
        }
    }
    for (int hidden_pass = 0; hidden_pass < 2; ++hidden_pass) {
        for (size_t i : order) {
            if (done[i] || (real[i][0] == '.') != (hidden_pass == 1)) continue;
            std::string base, ext;
            alias_basis(real[i], base, ext);
            unsigned& n = next_number.try_emplace(base + "." + ext, 1).first->second;
            alias[i] = numbered_alias(base, ext, taken, n);
            taken.insert(alias[i]);
            done[i] = true;
        }
    }
    return alias;
}

// One entry of a host directory as the emulated machine sees it.
struct Entry {
    std::string real;
    Fcb alias;
    bool is_dir;
};

std::string host_path_of(const std::vector<std::string>& real) {
    if (real.empty()) return "/";
    std::string p;
    for (const std::string& r : real) p += "/" + r;
    return p;
}

std::string join_child(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The aliases given out so far, per host directory, for the whole run. DOS
// keeps a short name once it is given; here aliases are computed from the
// listing, so without this memory a long name created later (by another
// program) could take over NAME~1 from a name that a stored path (an attached
// image, a current directory) already refers to.
std::map<std::string, Fcb>& remembered_aliases(const std::string& host_dir) {
    static std::map<std::string, std::map<std::string, Fcb>> memory;
    return memory[host_dir];
}

// The latest listing of a few host directories: the names as read, in their
// order, with their kind, and the entries made of them. A listing that reads
// the same names in the same order takes those entries again: every name then
// keeps the alias it was given (remembered_aliases), so assigning them anew
// would give the same result. The drive lists its directory many times for
// one command, and assigning aliases in a large directory is the costly part.
struct CachedListing {
    std::string host_dir;
    std::vector<std::string> names;
    std::vector<bool> dirs;
    std::vector<Entry> entries;
};

CachedListing& cached_listing(const std::string& host_dir) {
    static CachedListing cache[4];
    static unsigned next = 0;
    for (CachedListing& c : cache)
        if (c.host_dir == host_dir) return c;
    CachedListing& c = cache[next++ % 4];
    c = CachedListing{};
    c.host_dir = host_dir;
    return c;
}

// Calls `each(name, d_type)` for the entries of a directory; false when it
// cannot be read. On Linux the entries are read straight into a buffer kept
// from call to call: opendir would check the directory with fstat and
// allocate a buffer of its own for every listing, and the drive lists its
// directory many times for one command.
template <typename Each>
bool read_directory_entries(const std::string& host_dir, Each each) {
#ifdef __linux__
    const int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    alignas(dirent64) static char buffer[32768];
    for (;;) {
        const ssize_t n = getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(fd);
            return n == 0;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            each(e->d_name, e->d_type);
            at += e->d_reclen;
        }
    }
#else
    DIR* d = opendir(host_dir.c_str());
    if (!d) return false;
    while (dirent* e = readdir(d)) each(e->d_name, e->d_type);
    closedir(d);
    return true;
#endif
}

// The regular files and directories of a host directory with their aliases,
// sorted by real name; nullptr when it cannot be read. The directory is read
// every time; while its names come in the order and kinds of the listing
// before, they are only compared with that listing, and its entries are
// returned as they are: each name keeps the alias it was given
// (remembered_aliases), so assigning them anew would give the same result.
// The drive opens every file of a listing it has just made, each open lists
// the directory again, and building and copying the entries was the costly
// part. The entries stay valid until the next listing.
const std::vector<Entry>* list_directory(const std::string& host_dir) {
    CachedListing& cached = cached_listing(host_dir);
    std::vector<std::string> names;
    std::vector<bool> dirs;
    size_t same = 0;  // names read so far that match the cached listing
    bool differs = false;
    const bool listed = read_directory_entries(host_dir, [&](const char* entry_name, unsigned char type) {
        if ((entry_name[0] == '.' && (entry_name[1] == 0 || (entry_name[1] == '.' && entry_name[2] == 0))) ||
            is_temporary_name(entry_name))
            return;
        bool is_dir;
        if (type == DT_REG) {
            is_dir = false;
        } else if (type == DT_DIR) {
            is_dir = true;
        } else {
            struct stat st;
            if (stat(join_child(host_dir, entry_name).c_str(), &st) != 0) return;
            if (S_ISREG(st.st_mode)) is_dir = false;
            else if (S_ISDIR(st.st_mode)) is_dir = true;
            else return;  // device, pipe, socket, broken link
        }
        if (!differs) {
            if (same < cached.names.size() && cached.dirs[same] == is_dir && cached.names[same] == entry_name) {
                ++same;
                return;
            }
            differs = true;
            names.assign(cached.names.begin(), cached.names.begin() + static_cast<std::ptrdiff_t>(same));
            dirs.assign(cached.dirs.begin(), cached.dirs.begin() + static_cast<std::ptrdiff_t>(same));
        }
        names.emplace_back(entry_name);
        dirs.push_back(is_dir);
    });
    if (!listed) return nullptr;
    if (!differs) {
        if (same == cached.names.size()) return &cached.entries;
        // Names of the listing before are gone from its end.
        names.assign(cached.names.begin(), cached.names.begin() + static_cast<std::ptrdiff_t>(same));
        dirs.assign(cached.dirs.begin(), cached.dirs.begin() + static_cast<std::ptrdiff_t>(same));
    }
    std::map<std::string, Fcb>& memory = remembered_aliases(host_dir);
    std::vector<Fcb> aliases = assign_aliases(names, &memory);
    for (size_t i = 0; i < names.size(); ++i) memory[names[i]] = aliases[i];
    std::vector<Entry>& out = cached.entries;
    out.clear();
    out.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) out.push_back({names[i], aliases[i], dirs[i]});
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.real < b.real; });
    cached.names = std::move(names);
    cached.dirs = std::move(dirs);
    return &out;
}

const Entry* find_entry(const std::vector<Entry>& entries, const Fcb& name) {
    for (const Entry& e : entries)
        if (e.alias == name) return &e;
    return nullptr;
}

// A directory of the host and its DOS path.
struct DirPath {
    std::vector<std::string> real;
    std::vector<std::string> dos;
};

unsigned dos_path_length(const std::vector<std::string>& dos) {
    unsigned n = 0;
    for (const std::string& s : dos) n += static_cast<unsigned>(s.size()) + 1;
    return n ? n - 1 : 0;
}

// A DOS path split into drive, whether it starts at the root, and its parts.
struct ParsedPath {
    int drive;
    bool absolute;
    std::vector<std::string> parts;
};

bool parse_path(const HostFiles& hf, const char* path, ParsedPath& out) {
    std::string_view s(path);
    out.drive = hf.current_drive;
    if (s.size() >= 2 && s[1] == ':') {
        char letter = upper(s[0]);
        if (letter < 'A' || letter > 'Z') return false;
        out.drive = letter - 'A';
        s.remove_prefix(2);
    }
    out.absolute = !s.empty() && is_separator(s.front());
    if (out.absolute) s.remove_prefix(1);
    out.parts.clear();
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i == s.size() || is_separator(s[i])) {
            out.parts.emplace_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    if (out.parts.size() == 1 && out.parts[0].empty()) out.parts.clear();
    return out.drive == kDriveC;
}

// Follows `count` directory parts of a parsed path from the root or the
// current directory. "." stays, ".." goes up (not above the root), every other
// part must name a directory by its 8.3 name. An absolute path that begins
// with directories of the current one's path takes them as a relative path
// does, from the current directory, without listing each directory from the
// root again (the drive names every image by its absolute path).
bool walk(const HostFiles& hf, const ParsedPath& p, size_t count, DirPath& out) {
    out.real = p.absolute ? std::vector<std::string>() : hf.dir_real;
    out.dos = p.absolute ? std::vector<std::string>() : hf.dir_dos;
    size_t i = 0;
    if (p.absolute) {
        Fcb name;
        while (i < count && i < hf.dir_dos.size() && parse_dos_name(p.parts[i], false, name) &&
               fcb_to_name(name) == hf.dir_dos[i]) {
            out.real.push_back(hf.dir_real[i]);
            out.dos.push_back(hf.dir_dos[i]);
            ++i;
        }
    }
    for (; i < count; ++i) {
        const std::string& part = p.parts[i];
        if (part == ".") continue;
        if (part == "..") {
            if (out.real.empty()) return false;
            out.real.pop_back();
            out.dos.pop_back();
            continue;
        }
        Fcb name;
        if (!parse_dos_name(part, false, name)) return false;
        const std::vector<Entry>* entries = list_directory(host_path_of(out.real));
        if (!entries) return false;
        const Entry* e = find_entry(*entries, name);
        if (!e || !e->is_dir) return false;
        out.real.push_back(e->real);
        out.dos.push_back(fcb_to_name(e->alias));
    }
    return dos_path_length(out.dos) <= kMaxDirBytes;
}

// A path to a file (or a search pattern): the directory it lies in and its
// last part in directory form.
bool resolve_leaf(const HostFiles& hf, const char* path, bool wild, DirPath& dir, Fcb& leaf) {
    if (std::strlen(path) > kMaxFilePathBytes) return false;
    ParsedPath p;
    if (!parse_path(hf, path, p) || p.parts.empty()) return false;
    const std::string& last = p.parts.back();
    if (last == "." || last == ".." || !parse_dos_name(last, wild, leaf)) return false;
    return walk(hf, p, p.parts.size() - 1, dir);
}

// An existing entry named by a DOS path, with its host path.
bool resolve_existing(const HostFiles& hf, const char* path, Entry& found, std::string& host) {
    DirPath dir;
    Fcb leaf;
    if (!resolve_leaf(hf, path, false, dir, leaf)) return false;
    std::string host_dir = host_path_of(dir.real);
    const std::vector<Entry>* entries = list_directory(host_dir);
    if (!entries) return false;
    const Entry* e = find_entry(*entries, leaf);
    if (!e) return false;
    found = *e;
    host = join_child(host_dir, e->real);
    return true;
}

bool is_read_only(const struct stat& st, const std::string& host) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return faccessat(AT_FDCWD, host.c_str(), W_OK, AT_EACCESS) != 0;
}

int free_slot(const HostFiles& hf) {
    for (int i = 0; i < kMaxOpenFiles; ++i)
        if (hf.open_files[i].fd < 0) return i;
    return kNoHandle;
}

int fd_of(const HostFiles& hf, int handle) {
    if (handle < 0 || handle >= kMaxOpenFiles) return -1;
    return hf.open_files[handle].fd;
}

// Opens a regular file. O_NONBLOCK keeps an open from waiting on a pipe that
// took the file's place since the listing; it is dropped again once the file
// is known to be regular.
int open_regular(HostFiles& hf, const std::string& host, int flags, bool must_create) {
    int slot = free_slot(hf);
    hf.last_error = HostError::io;
    if (slot == kNoHandle) return kNoHandle;
    int extra = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (must_create ? O_CREAT | O_EXCL : 0);
    int fd = open(host.c_str(), flags | extra, 0666);
    if (fd < 0) {
        hf.last_error = error_of_errno(errno);
        return kNoHandle;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kNoHandle;
    }
    fcntl(fd, F_SETFL, flags);  // no status flag but O_NONBLOCK was set
    hf.open_files[slot] = HostOpenFile{};
    hf.open_files[slot].fd = fd;
    hf.last_error = HostError::none;
    return slot;
}

// Records a failure: the cause of the last failed operation and, for a
// write, the handle's first.
HostError fail(HostFiles& hf, HostError e, int handle = kNoHandle) {
    hf.last_error = e;
    if (handle >= 0 && handle < kMaxOpenFiles && hf.open_files[handle].error == HostError::none)
        hf.open_files[handle].error = e;
    return e;
}

// Moves a temporary file onto `target` unless that exists. Where the file
// system cannot rename without replacing, a hard link does the same.
int rename_no_replace(const std::string& from, const std::string& target) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
    if (link(from.c_str(), target.c_str()) != 0) return -1;
    unlink(from.c_str());
    return 0;
}

// The alias of one path component when its parent cannot be listed.
std::string lone_alias(const std::string& real) {
    return fcb_to_name(assign_aliases({real})[0]);
}

}  // namespace

std::vector<std::string> files_alias_names(const std::vector<std::string>& real_names) {
    std::vector<Fcb> aliases = assign_aliases(real_names);
    std::vector<std::string> out;
    out.reserve(aliases.size());
    for (const Fcb& f : aliases) out.push_back(fcb_to_name(f));
    return out;
}

bool files_init(HostFiles& hf, const char* start_dir) {
    files_close_all(hf);
    hf.faults = HostFaults{};
    hf.last_error = HostError::none;
    hf.current_drive = kDriveC;
    hf.found.clear();
    hf.found_host.clear();
    hf.found_next = 0;
    hf.dir_real.clear();
    hf.dir_dos.clear();
    std::string start;
    if (start_dir) {
        start = start_dir;
    } else {
        char buf[PATH_MAX];
        if (!getcwd(buf, sizeof buf)) return false;
        start = buf;
    }
    size_t pos = 0;
    while (pos < start.size()) {
        size_t end = start.find('/', pos);
        if (end == std::string::npos) end = start.size();
        std::string part = start.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!hf.dir_real.empty()) {
                hf.dir_real.pop_back();
                hf.dir_dos.pop_back();
            }
            continue;
        }
        std::string alias;
        if (const std::vector<Entry>* entries = list_directory(host_path_of(hf.dir_real))) {
            for (const Entry& e : *entries)
                if (e.real == part) alias = fcb_to_name(e.alias);
        }
        if (alias.empty()) alias = lone_alias(part);
        hf.dir_real.push_back(part);
        hf.dir_dos.push_back(alias);
    }
    bool fits = true;
    while (dos_path_length(hf.dir_dos) > kMaxDirBytes) {
        hf.dir_real.pop_back();
        hf.dir_dos.pop_back();
        fits = false;
    }
    return fits;
}

void files_close_all(HostFiles& hf) {
    for (int i = 0; i < kMaxOpenFiles; ++i) files_close(hf, i);
}

namespace {

// Opens the regular file at `host` that a DOS name was resolved to.
int open_existing(HostFiles& hf, const std::string& host, OpenMode mode) {
    if (hf.faults.open_errno) {
        fail(hf, error_of_errno(hf.faults.open_errno));
        return kNoHandle;
    }
    int flags = O_RDONLY;
    if (mode != OpenMode::read_only) {
        struct stat st;
        if (stat(host.c_str(), &st) != 0 || is_read_only(st, host)) {
            fail(hf, HostError::read_only);
            return kNoHandle;
        }
        flags = mode == OpenMode::write_only ? O_WRONLY : O_RDWR;
    }
    return open_regular(hf, host, flags, false);
}

}  // namespace

int files_open(HostFiles& hf, const char* name, OpenMode mode) {
    Entry e;
    std::string host;
    hf.last_error = HostError::io;
    if (!resolve_existing(hf, name, e, host) || e.is_dir) return kNoHandle;
    return open_existing(hf, host, mode);
}

int files_open_found(HostFiles& hf, size_t index, OpenMode mode) {
    hf.last_error = HostError::io;
    if (index >= hf.found.size() || (hf.found[index].attributes & kAttrDirectory)) return kNoHandle;
    return open_existing(hf, hf.found_host[index], mode);
}

namespace {

// The directory and 8.3 name of a file to be created; an injected failure
// of creation stops it here.
bool resolve_new(HostFiles& hf, const char* name, DirPath& dir, Fcb& leaf) {
    hf.last_error = HostError::io;
    if (!resolve_leaf(hf, name, false, dir, leaf)) return false;
    if (hf.faults.create_errno) {
        fail(hf, error_of_errno(hf.faults.create_errno));
        return false;
    }
    return true;
}

}  // namespace

int files_create(HostFiles& hf, const char* name) {
    DirPath dir;
    Fcb leaf;
    if (!resolve_new(hf, name, dir, leaf)) return kNoHandle;
    std::string host_dir = host_path_of(dir.real);
    const std::vector<Entry>* entries = list_directory(host_dir);
    if (!entries) return kNoHandle;
    if (const Entry* e = find_entry(*entries, leaf)) {
        if (e->is_dir) return kNoHandle;
        std::string host = join_child(host_dir, e->real);
        struct stat st;
        if (stat(host.c_str(), &st) != 0) return kNoHandle;
        if (is_read_only(st, host)) {
            fail(hf, HostError::read_only);
            return kNoHandle;
        }
        return open_regular(hf, host, O_RDWR | O_TRUNC, false);
    }
    return open_regular(hf, join_child(host_dir, fcb_to_name(leaf)), O_RDWR, true);
}

int files_create_temporary(HostFiles& hf, const char* name) {
    DirPath dir;
    Fcb leaf;
    if (!resolve_new(hf, name, dir, leaf)) return kNoHandle;
    const std::string host_dir = host_path_of(dir.real);
    // A directory without write permission is read-only for everyone, as a
    // read-only file is (a privileged user could still write there).
    struct stat st;
    if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kNoHandle;
    if (is_read_only(st, host_dir)) {
        fail(hf, HostError::read_only);
        return kNoHandle;
    }
    const std::string temp = join_child(host_dir, std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
                                                      std::to_string(++hf.temp_counter) + "-" + fcb_to_name(leaf));
    const int handle = open_regular(hf, temp, O_RDWR, true);
    if (handle != kNoHandle) hf.open_files[handle].temp_path = temp;
    return handle;
}

HostError files_commit(HostFiles& hf, int handle, const char* name, bool replace) {
    const int fd = fd_of(hf, handle);
    if (fd < 0 || hf.open_files[handle].temp_path.empty()) return fail(hf, HostError::io);
    const std::string temp = hf.open_files[handle].temp_path;
    auto give_up = [&](HostError e) {
        files_discard(hf, handle);
        return fail(hf, e);
    };
    const HostError synced = files_sync(hf, handle);
    if (synced != HostError::none) return give_up(synced);
    const std::string host_dir = temp.substr(0, temp.rfind('/') == 0 ? 1 : temp.rfind('/'));
    Fcb leaf;
    const std::vector<Entry>* entries = parse_dos_name(name, false, leaf) ? list_directory(host_dir) : nullptr;
    if (!entries) return give_up(HostError::io);
    if (const Entry* e = find_entry(*entries, leaf)) {
        if (!replace) return fail(hf, HostError::exists);
        const std::string target = join_child(host_dir, e->real);
        struct stat st;
        if (e->is_dir || stat(target.c_str(), &st) != 0) return give_up(HostError::io);
        if (is_read_only(st, target)) return give_up(HostError::read_only);
        if (rename(temp.c_str(), target.c_str()) != 0) return give_up(error_of_errno(errno));
    } else if (rename_no_replace(temp, join_child(host_dir, fcb_to_name(leaf))) != 0) {
        const HostError why = error_of_errno(errno);
        if (why == HostError::exists) return fail(hf, why);  // another program took the name just now
        return give_up(why);
    }
    close(fd);
    hf.open_files[handle] = HostOpenFile{};
    hf.last_error = HostError::none;
    return HostError::none;
}

void files_discard(HostFiles& hf, int handle) {
    if (fd_of(hf, handle) < 0) return;
    HostOpenFile& f = hf.open_files[handle];
    close(f.fd);
    if (!f.temp_path.empty()) unlink(f.temp_path.c_str());
    f = HostOpenFile{};
}

HostError files_sync(HostFiles& hf, int handle) {
    const int fd = fd_of(hf, handle);
    if (fd < 0) return fail(hf, HostError::io);
    if (hf.open_files[handle].error != HostError::none) return fail(hf, hf.open_files[handle].error);
    if (hf.faults.sync_errno) return fail(hf, error_of_errno(hf.faults.sync_errno), handle);
    // A file system that keeps data back (a network or a delayed-allocation
    // one) may report a full disk only here. Files that cannot be synced
    // (EINVAL) have nothing kept back.
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return fail(hf, error_of_errno(errno), handle);
    return HostError::none;
}

HostError files_error(const HostFiles& hf, int handle) {
    return fd_of(hf, handle) < 0 ? HostError::io : hf.open_files[handle].error;
}

HostError files_last_error(const HostFiles& hf) { return hf.last_error; }

int32_t files_read(HostFiles& hf, int handle, void* buf, uint32_t count) {
    int fd = fd_of(hf, handle);
    if (fd < 0) return -1;
    uint32_t want = std::min<uint32_t>(count, INT32_MAX);
    uint32_t done = 0;
    auto* p = static_cast<uint8_t*>(buf);
    while (done < want) {
        ssize_t n = read(fd, p + done, want - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done ? static_cast<int32_t>(done) : -1;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    return static_cast<int32_t>(done);
}

int32_t files_write(HostFiles& hf, int handle, const void* buf, uint32_t count) {
    int fd = fd_of(hf, handle);
    if (fd < 0) {
        fail(hf, HostError::io);
        return -1;
    }
    if (count == 0) {
        // Only a handle open for writing may cut the file.
        int fl = fcntl(fd, F_GETFL);
        if (fl < 0 || (fl & O_ACCMODE) == O_RDONLY) {
            fail(hf, HostError::read_only, handle);
            return -1;
        }
        off_t pos = lseek(fd, 0, SEEK_CUR);
        if (pos < 0 || ftruncate(fd, pos) != 0) {
            fail(hf, error_of_errno(errno), handle);
            return -1;
        }
        return 0;
    }
    uint32_t want = std::min<uint32_t>(count, INT32_MAX);
    // An injected failure: the bytes the budget allows go out, then the write fails.
    int64_t& budget = hf.faults.write_budget;
    const bool limited = budget >= 0 && budget < want;
    if (limited) want = static_cast<uint32_t>(budget);
    uint32_t done = 0;
    auto* p = static_cast<const uint8_t*>(buf);
    while (done < want) {
        ssize_t n = write(fd, p + done, want - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            fail(hf, n < 0 ? error_of_errno(errno) : HostError::io, handle);
            return done ? static_cast<int32_t>(done) : -1;
        }
        done += static_cast<uint32_t>(n);
    }
    if (budget >= 0) budget -= done;
    if (limited) {
        fail(hf, error_of_errno(hf.faults.write_errno ? hf.faults.write_errno : ENOSPC), handle);
        return done ? static_cast<int32_t>(done) : -1;
    }
    return static_cast<int32_t>(done);
}

int64_t files_seek(HostFiles& hf, int handle, int64_t offset, SeekFrom from) {
    int fd = fd_of(hf, handle);
    if (fd < 0) return -1;
    int64_t base = 0;
    if (from == SeekFrom::current) {
        base = lseek(fd, 0, SEEK_CUR);
    } else if (from == SeekFrom::end) {
        struct stat st;
        base = fstat(fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) return -1;
    int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(UINT32_MAX)) return -1;
    return lseek(fd, static_cast<off_t>(target), SEEK_SET) == target ? target : -1;
}

void files_close(HostFiles& hf, int handle) {
    if (fd_of(hf, handle) < 0) return;
    if (!hf.open_files[handle].temp_path.empty()) {
        files_discard(hf, handle);
        return;
    }
    close(hf.open_files[handle].fd);
    hf.open_files[handle] = HostOpenFile{};
}

bool files_delete(HostFiles& hf, const char* name) {
    Entry e;
    std::string host;
    hf.last_error = HostError::io;
    if (!resolve_existing(hf, name, e, host) || e.is_dir) return false;
    struct stat st;
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (is_read_only(st, host)) {
        fail(hf, HostError::read_only);
        return false;
    }
    if (unlink(host.c_str()) != 0) {
        fail(hf, error_of_errno(errno));
        return false;
    }
    hf.last_error = HostError::none;
    return true;
}

FindResult files_find_first(HostFiles& hf, const char* pattern, uint8_t attributes,
                            HostDirEntry& out) {
    hf.found.clear();
    hf.found_host.clear();
    hf.found_next = 0;
    DirPath dir;
    Fcb pat;
    if (!resolve_leaf(hf, pattern, true, dir, pat)) return FindResult::failed;
    std::string host_dir = host_path_of(dir.real);
    const std::vector<Entry>* entries = list_directory(host_dir);
    if (!entries) return FindResult::failed;
    auto add = [&](const Fcb& alias, uint8_t attr, uint32_t size, std::string host) {
        HostDirEntry r{};
        std::string n = fcb_to_name(alias);
        std::memcpy(r.name, n.c_str(), n.size() + 1);
        r.attributes = attr;
        r.size = size;
        hf.found.push_back(r);
        hf.found_host.push_back(std::move(host));
    };
    bool want_dirs = attributes & kAttrDirectory;
    bool want_hidden = attributes & kAttrHidden;
    if (want_dirs && !dir.real.empty()) {
        Fcb dot = blank_fcb(), dotdot = blank_fcb();
        dot[0] = dotdot[0] = dotdot[1] = '.';
        if (fcb_match(pat, dot)) add(dot, kAttrDirectory, 0, "");
        if (fcb_match(pat, dotdot)) add(dotdot, kAttrDirectory, 0, "");
    }
    for (const Entry& e : *entries) {
        bool hidden = e.real[0] == '.';
        if ((e.is_dir && !want_dirs) || (hidden && !want_hidden) || !fcb_match(pat, e.alias)) continue;
        std::string host = join_child(host_dir, e.real);
        struct stat st;
        if (stat(host.c_str(), &st) != 0) continue;
        uint8_t attr = hidden ? kAttrHidden : 0;
        uint32_t size = 0;
        if (e.is_dir) {
            attr |= kAttrDirectory;
        } else {
            attr |= kAttrArchive;
            if (is_read_only(st, host)) attr |= kAttrReadOnly;
            size = st.st_size > static_cast<off_t>(UINT32_MAX) ? UINT32_MAX
                                                               : static_cast<uint32_t>(st.st_size);
        }
        add(e.alias, attr, size, std::move(host));
    }
    return files_find_next(hf, out);
}

FindResult files_find_next(HostFiles& hf, HostDirEntry& out) {
    if (hf.found_next >= hf.found.size()) return FindResult::no_more;
    out = hf.found[hf.found_next++];
    return FindResult::found;
}

int files_current_drive(const HostFiles& hf) { return hf.current_drive; }

bool files_select_drive(HostFiles& hf, int drive) {
    if (drive != kDriveC) return false;
    hf.current_drive = drive;
    // A current directory that another program removed gives way to its
    // nearest ancestor that is still there: selecting the drive (Enter on
    // its row in the file panel) then leads out of it, where DOS would keep
    // a path that no longer lists anything, not even "..".
    while (!hf.dir_real.empty()) {
        if (DIR* d = opendir(host_path_of(hf.dir_real).c_str())) {
            closedir(d);
            break;
        }
        hf.dir_real.pop_back();
        hf.dir_dos.pop_back();
    }
    return true;
}

int files_drive_count(const HostFiles&) { return kDriveLetterCount; }

bool files_current_directory(const HostFiles& hf, int drive, std::string& out) {
    if (drive != kDriveC) return false;
    out.clear();
    for (size_t i = 0; i < hf.dir_dos.size(); ++i) {
        if (i) out += '\\';
        out += hf.dir_dos[i];
    }
    return true;
}

bool files_change_directory(HostFiles& hf, const char* path) {
    hf.last_error = HostError::io;
    if (std::strlen(path) > kMaxPathBytes) return false;
    ParsedPath p;
    if (!parse_path(hf, path, p)) return false;
    if (!p.absolute && p.parts.empty()) return false;
    if (!p.parts.empty() && p.parts.back().empty()) p.parts.pop_back();  // trailing backslash
    DirPath dir;
    if (!walk(hf, p, p.parts.size(), dir)) return false;
    if (hf.faults.open_errno) {
        fail(hf, error_of_errno(hf.faults.open_errno));
        return false;
    }
    if (DIR* d = opendir(host_path_of(dir.real).c_str())) {
        closedir(d);
    } else {
        fail(hf, error_of_errno(errno));
        return false;
    }
    hf.last_error = HostError::none;
    hf.dir_real = std::move(dir.real);
    hf.dir_dos = std::move(dir.dos);
    return true;
}

bool files_free_space(const HostFiles& hf, int drive, HostFreeSpace& out) {
    if (drive != kDriveC) return false;
    // Drive C: is there whatever became of its current directory: the space
    // is that of the nearest directory on the way to the root that exists.
    struct statvfs vfs;
    std::vector<std::string> dir = hf.dir_real;
    while (statvfs(host_path_of(dir).c_str(), &vfs) != 0) {
        if (dir.empty()) return false;
        dir.pop_back();
    }
    constexpr uint64_t kSector = 512, kMaxCount = 0xFFFF;
    uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    uint64_t blocks = vfs.f_bavail;
    uint64_t free_bytes = (unit && blocks > UINT64_MAX / unit) ? UINT64_MAX : blocks * unit;
    uint64_t spc = 1;
    while (spc < 64 && free_bytes / (kSector * spc) > kMaxCount) spc *= 2;
    out.bytes_per_sector = static_cast<uint16_t>(kSector);
    out.sectors_per_cluster = static_cast<uint16_t>(spc);
    out.free_clusters = static_cast<uint16_t>(std::min(free_bytes / (kSector * spc), kMaxCount));
    return true;
}

bool files_drive_removable(const HostFiles&, int drive, bool& removable) {
    if (drive != kDriveC) return false;
    removable = false;
    return true;
}

int files_drive_owner(const HostFiles&, int drive) { return drive == kDriveC ? drive : -1; }

void files_plain_name(const char* padded, char* out) {
    std::string base, ext;
    const char* dot = std::strchr(padded, '.');
    for (const char* p = padded; *p && p != dot; ++p)
        if (*p != ' ') base += *p;
    if (dot)
        for (const char* p = dot + 1; *p; ++p)
            if (*p != ' ') ext += *p;
    std::string plain = ext.empty() ? base : base + "." + ext;
    plain.resize(std::min<size_t>(plain.size(), 12));
    std::memcpy(out, plain.c_str(), plain.size() + 1);
}

int files_open_padded(HostFiles& hf, const char* padded, OpenMode mode) {
    char plain[13];
    files_plain_name(padded, plain);
    return files_open(hf, plain, mode);
}

bool files_host_path(const HostFiles& hf, const char* name, std::string& out) {
    Entry e;
    return resolve_existing(hf, name, e, out);
}

HostFiles& host_files() {
    static HostFiles instance;
    return instance;
}

// --- Files named by host paths ---

namespace {

std::string host_parent(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string host_leaf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void set_why(std::string* why, const std::string& text) {
    if (why) *why = text;
}

// What stands at `path` when it is not a regular file, or "".
const char* not_regular_reason(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return "is a directory";
    if (!S_ISREG(st.st_mode)) return "is not a regular file (a device, pipe or socket)";
    return "";
}

// The file a commit puts its data under: for a symbolic link to an existing
// file, that file (the link stays); otherwise the path itself.
std::string commit_target(const std::string& path) {
    struct stat lst;
    if (lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return path;
}

}  // namespace

const char* host_error_text(HostError e) {
    switch (e) {
    case HostError::none: return "no error";
    case HostError::disk_full: return "the disk is full";
    case HostError::read_only: return "write-protected or no permission";
    case HostError::exists: return "the name is taken";
    case HostError::io: break;
    }
    return "input/output error";
}

int files_open_host(HostFiles& hf, const std::string& path, OpenMode mode, std::string* why) {
    hf.last_error = HostError::io;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        set_why(why, std::strerror(errno));
        fail(hf, error_of_errno(errno));
        return kNoHandle;
    }
    if (const char* reason = not_regular_reason(st); *reason) {
        set_why(why, reason);
        return kNoHandle;
    }
    const int flags = mode == OpenMode::read_only ? O_RDONLY : mode == OpenMode::write_only ? O_WRONLY : O_RDWR;
    const int handle = open_regular(hf, path, flags, false);
    if (handle == kNoHandle) {
        const int e = errno;
        // Replaced by something else since the stat, or not openable.
        if (stat(path.c_str(), &st) == 0 && *not_regular_reason(st)) set_why(why, not_regular_reason(st));
        else set_why(why, std::strerror(e));
    }
    return handle;
}

bool files_read_host(HostFiles& hf, const std::string& path, std::vector<uint8_t>& out, uint32_t max_bytes,
                     std::string* why) {
    out.clear();
    const int handle = files_open_host(hf, path, OpenMode::read_only, why);
    if (handle == kNoHandle) return false;
    const int64_t size = files_seek(hf, handle, 0, SeekFrom::end);
    bool ok = size >= 0 && size <= max_bytes && files_seek(hf, handle, 0, SeekFrom::start) == 0;
    if (!ok) {
        set_why(why, size > max_bytes ? "is too large" : "cannot be read");
    } else {
        out.resize(static_cast<size_t>(size));
        const int32_t n = size ? files_read(hf, handle, out.data(), static_cast<uint32_t>(size)) : 0;
        ok = n == size;
        if (!ok) set_why(why, "cannot be read");
    }
    files_close(hf, handle);
    if (!ok) out.clear();
    return ok;
}

int files_create_temporary_host(HostFiles& hf, const std::string& path, std::string* why) {
    hf.last_error = HostError::io;
    const std::string target = commit_target(path);
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && *not_regular_reason(st)) {
        set_why(why, not_regular_reason(st));
        return kNoHandle;
    }
    const std::string dir = host_parent(target);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        set_why(why, "its directory does not exist");
        return kNoHandle;
    }
    if (hf.faults.create_errno) {
        fail(hf, error_of_errno(hf.faults.create_errno));
        set_why(why, host_error_text(hf.last_error));
        return kNoHandle;
    }
    if (is_read_only(st, dir)) {
        fail(hf, HostError::read_only);
        set_why(why, "its directory is write-protected");
        return kNoHandle;
    }
    // The final name in the temporary one, cut so the whole stays a valid name.
    const std::string temp = join_child(dir, std::string(kTempPrefix) + std::to_string(getpid()) + "-" +
                                                 std::to_string(++hf.temp_counter) + "-" +
                                                 host_leaf(target).substr(0, 128));
    const int handle = open_regular(hf, temp, O_RDWR, true);
    if (handle == kNoHandle) {
        set_why(why, host_error_text(hf.last_error));
        return kNoHandle;
    }
    hf.open_files[handle].temp_path = temp;
    return handle;
}

HostError files_commit_host(HostFiles& hf, int handle, const std::string& path, bool replace, std::string* why) {
    const int fd = fd_of(hf, handle);
    if (fd < 0 || hf.open_files[handle].temp_path.empty()) return fail(hf, HostError::io);
    const std::string temp = hf.open_files[handle].temp_path;
    auto give_up = [&](HostError e, const char* reason = nullptr) {
        files_discard(hf, handle);
        set_why(why, reason ? reason : host_error_text(e));
        return fail(hf, e);
    };
    const HostError synced = files_sync(hf, handle);
    if (synced != HostError::none) return give_up(synced);
    const std::string target = commit_target(path);
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!replace) {
            set_why(why, host_error_text(HostError::exists));
            return fail(hf, HostError::exists);
        }
        if (*not_regular_reason(st)) return give_up(HostError::io, not_regular_reason(st));
        if (is_read_only(st, target)) return give_up(HostError::read_only);
        if (rename(temp.c_str(), target.c_str()) != 0) return give_up(error_of_errno(errno));
    } else if (rename_no_replace(temp, target) != 0) {
        const HostError e = error_of_errno(errno);
        if (e == HostError::exists && !replace) {
            set_why(why, host_error_text(e));
            return fail(hf, e);  // another program took the name just now
        }
        return give_up(e);
    }
    close(fd);
    hf.open_files[handle] = HostOpenFile{};
    hf.last_error = HostError::none;
    return HostError::none;
}

bool files_write_host_atomic(HostFiles& hf, const std::string& path, const uint8_t* data, size_t size,
                             std::string* why) {
    const int handle = files_create_temporary_host(hf, path, why);
    if (handle == kNoHandle) return false;
    constexpr size_t kChunk = 1 << 20;
    for (size_t done = 0; done < size;) {
        const uint32_t n = static_cast<uint32_t>(std::min(kChunk, size - done));
        if (files_write(hf, handle, data + done, n) != static_cast<int32_t>(n)) {
            // The handle keeps the cause; the commit reports it and removes the file.
            break;
        }
        done += n;
    }
    return files_commit_host(hf, handle, path, true, why) == HostError::none;
}
