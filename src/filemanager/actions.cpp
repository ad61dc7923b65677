// The panel's file actions: device associations (F7), Save BASIC (F2),
// freezing a snapshot (F4), new media (F5) and deleting a file (F8, Del).
#include <cstring>
#include <string>

#include "filemanager/fm_internal.h"
#include "host/files.h"
#include "snapshot/snapshot.h"
#include "tape/tape.h"

namespace fm {
namespace {

constexpr uint16_t kBasicStartPointer = 0x2B;
constexpr uint16_t kBasicEndPointer = 0x2D;

uint16_t ram_word(const Machine& m, uint16_t addr) {
    return static_cast<uint16_t>(m.mem.ram[addr] | m.mem.ram[(addr + 1) & 0xFFFF] << 8);
}

// The name dialog for a new file (the caller adds the extension); false when it was
// cancelled or left empty (a name of just the dot is no file name).
bool ask_new_name(Machine& m, Host& host, const char* prefill, std::string& name) {
    char entered[kNameFieldChars + 2];
    const int length = ask_file_name(m, host, prefill, entered);
    name = entered;
    return length > 1;
}

// The row's image as a full path: current_path and the plain 8.3 name.
std::string row_path(const Machine& m, const DirEntry& row) {
    char name[13];
    row_plain_name(row, name);
    const DirectoryTable& t = m.directory_table;
    return std::string(t.current_path, t.current_path_length) + name;
}

bool write_all(HostFiles& hf, int file, const uint8_t* data, uint32_t count) {
    return count == 0 || files_write(hf, file, data, count) == static_cast<int32_t>(count);
}

}  // namespace

void action_save_basic(Machine& m, Host& host) {
    std::string name;
    if (!ask_new_name(m, host, nullptr, name)) return full_redraw(m, host);
    HostFiles& hf = host_files();
    const int file = files_create(hf, (name + "PRG").c_str());
    if (file == kNoHandle) return full_redraw(m, host);
    const uint16_t start = ram_word(m, kBasicStartPointer);
    const uint16_t end = ram_word(m, kBasicEndPointer);
    const uint8_t address[2] = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8)};
    write_all(hf, file, address, 2);
    // An end pointer below the start holds no program: the address alone.
    if (end > start) write_all(hf, file, m.mem.ram + start, static_cast<uint32_t>(end - start));
    files_close(hf, file);
    reread_and_redraw(m, host);
}

void action_freeze(Machine& m, Host& host) {
    // A highlighted snapshot offers its name.
    char prefill[kNameFieldChars + 1] = {};
    if (const DirEntry* row = highlighted_row(m); row && row->size > 0 && row->ext[0] == 'C' && row->ext[1] == '2')
        for (int i = 0; i < kNameFieldChars && row->name[i] != ' '; ++i) prefill[i] = row->name[i];
    std::string name;
    if (!ask_new_name(m, host, prefill, name)) return full_redraw(m, host);
    snapshot_freeze(m, host, (name + "C2F").c_str());
    reread_and_redraw(m, host);
}

void action_new_medium(Machine& m, Host& host) {
    char entered[kNameFieldChars + 2];
    const int length = ask_file_name(m, host, nullptr, entered);
    if (!length) return full_redraw(m, host);
    // The media dialog comes even after an empty name, which then creates nothing.
    const int media = ask_media_type(m, host);
    if (media < 0 || length == 1) return full_redraw(m, host);
    const std::string name = entered;
    HostFiles& hf = host_files();
    if (media == MEDIA_TAPE) {
        tape_create_empty_image((name + "CTF").c_str());
    } else {
        // An unformatted disk: 683 sectors of zeros, for the drive's N command.
        const int file = files_create(hf, (name + "D64").c_str());
        if (file != kNoHandle) {
            static const uint8_t kZeroSector[256] = {};
            for (uint16_t s = 0; s < kD64Sectors; ++s)
                if (!write_all(hf, file, kZeroSector, sizeof kZeroSector)) break;
            files_close(hf, file);
        }
    }
    reread_and_redraw(m, host);
}

void action_associate(Machine& m, Host& host) {
    const DirEntry* highlighted = highlighted_row(m);
    if (!highlighted) return;
    const DirEntry row = *highlighted;
    const int type = row_file_type(row);
    if (type == FILE_CTF) {
        if (!std::memcmp(row.device_mark, "**", 2)) tape_attach_image(m, row_path(m, row).c_str());
        else if (!std::memcmp(row.device_mark, "01", 2)) tape_detach_image(m);
        return reread_and_redraw(m, host);
    }
    if (type != FILE_D64) return;
    const char chosen = ask_device(m, host);
    const char current = row.device_mark[1];
    if (!chosen || chosen == current) return full_redraw(m, host);
    const std::string path = row_path(m, row);
    bool reread = true;
    if (current == '*') {
        // A new image for one unit; its files are closed and an image it
        // had is replaced.
        const int unit = chosen == '8' ? 0 : 1;
        const bool had_image = drive_has_image(m, unit);
        if (!drive_attach_image(m, unit, path.c_str()) && !had_image) reread = false;
    } else {
        // The image leaves its unit, and goes to the other one if chosen.
        // Detaching closes a unit's files; a unit that keeps its image keeps
        // its open files too.
        if (chosen == '*') {
            drive_detach_image(m, current == '8' ? 0 : 1);
        } else {
            drive_detach_image(m, 0);
            drive_detach_image(m, 1);
            drive_attach_image(m, chosen == '8' ? 0 : 1, path.c_str());
        }
    }
    update_pc_dir_unit(m);
    if (reread) reread_and_redraw(m, host);
    else full_redraw(m, host);
}

void action_delete(Machine& m, Host& host) {
    const DirEntry* row = highlighted_row(m);
    // Files only, and no image attached to a device.
    if (!row || row->size <= 0 || std::memcmp(row->device_mark, "**", 2) != 0) return;
    char name[13];
    row_plain_name(*row, name);
    if (!ask_delete(m, host) || !files_delete(host_files(), name)) return full_redraw(m, host);
    ListWindow& w = m.file_manager.panel;
    if (w.top > 0) --w.top;
    else if (w.row > 0) --w.row;
    reread_and_redraw(m, host);
}

}  // namespace fm
