// DirectoryTable: reading the current PC directory into rows, sorted by
// group and name, with each file's Commodore information and the marks of
// the images attached to the devices.
#include "filemanager/directory_table.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "host/files.h"

namespace {

constexpr uint8_t kPad = 0xA0;

struct FileTypeRow {
    const char* pattern;        // matched against the extension
    bool digit_rule;            // third extension character must be 0-9
    const char* type_letters;   // info bytes 18-20, or nullptr
};

constexpr FileTypeRow kFileTypeTable[kFileTypes] = {
    {"C2F", false, nullptr}, {"CTF", false, nullptr}, {"D64", false, nullptr},
    {"PRG", false, "PRG"},   {"P0?", true, "PRG"},    {"S0?", true, "SEQ"},
    {"U0?", true, "USR"},    {"R0?", true, "REL"},    {"D0?", true, "DEL"},
};

// "NAME.EXT" (or "NAME") into the space-padded name and extension fields.
void split_name(const char* dos, DirEntry& row) {
    std::memset(row.name, ' ', sizeof row.name);
    std::memset(row.ext, ' ', sizeof row.ext);
    const char* dot = std::strchr(dos, '.');
    if (dos[0] == '.') dot = nullptr;  // ".."
    size_t n = dot ? static_cast<size_t>(dot - dos) : std::strlen(dos);
    std::memcpy(row.name, dos, n < 8 ? n : 8);
    if (dot) {
        size_t e = std::strlen(dot + 1);
        std::memcpy(row.ext, dot + 1, e < 3 ? e : 3);
    }
}

// Reads `count` bytes at `offset` of result `found` of the listing just made;
// false when the file cannot be opened or is too short.
bool read_file_bytes(size_t found, uint32_t offset, uint8_t* out, uint32_t count) {
    HostFiles& hf = host_files();
    const int h = files_open_found(hf, found, OpenMode::read_only);
    if (h < 0) return false;
    bool ok = files_seek(hf, h, offset, SeekFrom::start) == offset &&
              files_read(hf, h, out, count) == static_cast<int32_t>(count);
    files_close(hf, h);
    return ok;
}

// Trailing zero bytes of a 16-byte name become $A0, the end-of-name padding.
void pad_trailing_zeros(uint8_t* name16) {
    for (int i = 15; i >= 0 && name16[i] == 0; --i) name16[i] = kPad;
}

// `found`: the row's file in the listing just made.
void fill_info(DirEntry& row, FileType type, bool read_only, size_t found) {
    std::memset(row.info, ' ', kInfoBytes);
    const FileTypeRow& t = kFileTypeTable[type];
    if (type == FILE_D64) {
        uint8_t info[kInfoBytes];
        if (read_file_bytes(found, kD64InfoOffset, info, kInfoBytes)) {
            pad_trailing_zeros(info);
            std::memcpy(row.info, info, kInfoBytes);
        }
        return;
    }
    if (!t.type_letters) return;
    if (type != FILE_PRG) {
        uint8_t name[16];
        if (!read_file_bytes(found, kHeaderNameOffset, name, 16)) return;
        pad_trailing_zeros(name);
        std::memcpy(row.info, name, 16);
    }
    std::memcpy(row.info + 18, t.type_letters, 3);
    row.info[21] = read_only ? '<' : ' ';
}

// Appends the row and moves it in front of the first row from `group_start`
// whose name is greater (bytewise, unsigned); equal names keep their order.
void insert_sorted(DirectoryTable& t, const DirEntry& row, uint16_t group_start) {
    if (t.count >= kDirectoryRows) return;  // the table is full: dropped
    uint16_t at = group_start;
    while (at < t.count && std::memcmp(t.rows[at].name, row.name, 8) <= 0) ++at;
    for (uint16_t i = t.count; i > at; --i) t.rows[i] = t.rows[i - 1];
    t.rows[at] = row;
    ++t.count;
}

// The extension's third character must be a digit for the header files.
bool digit_rule_holds(const DirEntry& row) { return row.ext[2] >= '0' && row.ext[2] <= '9'; }

// The type whose pattern the row's extension matches (a "?" also matches the
// padding of a shorter extension, as in a search), or -1 for none.
int file_type_of(const DirEntry& row) {
    for (int type = 0; type < kFileTypes; ++type) {
        const FileTypeRow& ft = kFileTypeTable[type];
        bool match = true;
        for (int i = 0; i < 3 && match; ++i) match = ft.pattern[i] == '?' || ft.pattern[i] == row.ext[i];
        if (match) return ft.digit_rule && !digit_rule_holds(row) ? -1 : type;
    }
    return -1;
}

// Marks the first file row that is the image of an association: its
// directory equals current_path, its name and extension the stored ones (the
// name padded to 8 characters or not).
void mark_association(DirectoryTable& t, const char* path, uint8_t name_position, const char* mark) {
    if (!path[name_position]) return;
    if (name_position != t.current_path_length || std::memcmp(path, t.current_path, name_position) != 0) return;
    DirEntry wanted;
    char plain[13] = {};
    files_plain_name(path + name_position, plain);
    split_name(plain, wanted);
    for (uint16_t r = t.drive_count; r < t.count; ++r) {
        DirEntry& row = t.rows[r];
        if (row.size <= 0 || std::memcmp(row.name, wanted.name, 8) != 0 || std::memcmp(row.ext, wanted.ext, 3) != 0)
            continue;
        std::memcpy(row.device_mark, mark, 2);
        return;
    }
}

void mark_devices(Machine& m) {
    DirectoryTable& t = m.directory_table;
    mark_association(t, m.tape.image.path, m.tape.image.name_pos, "01");
    mark_association(t, m.drives[0].image.path, m.drives[0].image.name_position, "08");
    mark_association(t, m.drives[1].image.path, m.drives[1].image.name_position, "09");
}

}  // namespace

void directory_table_power_on(Machine& m) {
    DirectoryTable& t = m.directory_table;
    t.count = 0;
    t.drive_count = 0;
    t.overflow = false;
    t.drives_built = false;
    std::memcpy(t.current_path, "C:\\", 4);
    t.current_path_length = 3;
}

void update_current_path(Machine& m) {
    DirectoryTable& t = m.directory_table;
    HostFiles& hf = host_files();
    const int drive = files_current_drive(hf);
    std::string dir;
    files_current_directory(hf, drive, dir);
    std::string path = std::string(1, static_cast<char>('A' + drive)) + ":\\" + dir;
    if (path.back() != '\\') path += '\\';
    if (path.size() > kCurrentPathBytes) path.resize(kCurrentPathBytes);
    std::memcpy(t.current_path, path.c_str(), path.size() + 1);
    t.current_path_length = static_cast<uint8_t>(path.size());
}

void build_drive_rows(Machine& m) {
    DirectoryTable& t = m.directory_table;
    HostFiles& hf = host_files();
    t.count = 0;
    const int letters = files_drive_count(hf);
    for (int d = 0; d < letters && t.count < kDirectoryRows; ++d) {
        const int owner = files_drive_owner(hf, d);
        if (owner >= 0 && owner != d) continue;  // answers to another letter now
        bool removable = false;
        if (!(files_drive_removable(hf, d, removable) && removable)) {
            char probe[] = "A:*.???";
            probe[0] = static_cast<char>('A' + d);
            HostDirEntry e;
            if (files_find_first(hf, probe, kAttrAll, e) == FindResult::failed) continue;
        }
        DirEntry& row = t.rows[t.count++];
        std::memcpy(row.name, "[A:]    ", 8);
        row.name[1] = static_cast<char>('A' + d);
        std::memset(row.ext, ' ', 3);
        std::memset(row.device_mark, ' ', 2);
        std::memset(row.info, ' ', kInfoBytes);
        row.size = -1;
    }
    t.drive_count = t.count;
    t.drives_built = true;
}

void read_directory(Machine& m) {
    DirectoryTable& t = m.directory_table;
    HostFiles& hf = host_files();
    if (!t.drives_built) build_drive_rows(m);
    update_current_path(m);
    t.count = t.drive_count;
    t.overflow = false;
    // One listing serves the directory rows and every file group: the files
    // of each group are taken in the order the listing returns them, so the
    // rows kept when the table fills and the order of equal names are those
    // of a search per group. The information is read from the files as the
    // listing found them, without resolving their names again.
    struct Listed {
        HostDirEntry entry;
        size_t found;  // its place among the results of the listing
    };
    std::vector<Listed> files[kFileTypes];
    HostDirEntry e;
    size_t found = 0;
    for (FindResult r = files_find_first(hf, "*.*", kAttrReadOnly | kAttrDirectory | kAttrArchive, e);
         r == FindResult::found; r = files_find_next(hf, e), ++found) {
        if (e.attributes & kAttrDirectory) {
            if (!std::strcmp(e.name, ".")) continue;
            DirEntry row;
            split_name(e.name, row);
            std::memcpy(row.device_mark, "**", 2);
            std::memset(row.info, ' ', kInfoBytes);
            row.size = 0;
            insert_sorted(t, row, t.drive_count);
            continue;
        }
        if (e.size == 0) continue;
        DirEntry row;
        split_name(e.name, row);
        const int type = file_type_of(row);
        if (type >= 0) files[type].push_back({e, found});
    }
    for (uint8_t type = 0; type < kFileTypes; ++type) {
        const uint16_t group_start = t.count;
        for (const Listed& listed : files[type]) {
            if (t.count >= kDirectoryRows) break;  // dropped: no need to read its information
            const HostDirEntry& f = listed.entry;
            DirEntry row;
            split_name(f.name, row);
            std::memcpy(row.device_mark, "**", 2);
            row.size = f.size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(f.size);
            fill_info(row, static_cast<FileType>(type), f.attributes & kAttrReadOnly, listed.found);
            insert_sorted(t, row, group_start);
        }
    }
    t.overflow = t.count >= kDirectoryRows;
    mark_devices(m);
}

void row_plain_name(const DirEntry& row, char* out) {
    char padded[13];
    std::memcpy(padded, row.name, 8);
    padded[8] = '.';
    std::memcpy(padded + 9, row.ext, 3);
    padded[12] = 0;
    files_plain_name(padded, out);
}

bool is_c64_file_row(const DirEntry& row) {
    if (row.size <= 0) return false;
    if (!std::memcmp(row.ext, "PRG", 3)) return true;
    return row.ext[1] == '0' && std::strchr("PSUDR", row.ext[0]) && row.ext[0] != 0;
}

bool is_header_file_row(const DirEntry& row) {
    return is_c64_file_row(row) && std::memcmp(row.ext, "PRG", 3) != 0;
}
