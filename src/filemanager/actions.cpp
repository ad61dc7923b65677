// The panel's file actions: device associations (F7), Save BASIC (F2),
// freezing a snapshot (F4), new media (F5) and deleting a file (F8, Del).
#include <cstring>
#include <string>
#include <vector>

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

// A new file's data under a temporary name in the current directory, to be
// given `name` by files_commit; kNoHandle with the cause in `why`. A failed
// write stays with the handle, and the commit reports it.
int write_temporary(HostFiles& hf, const std::string& name, const std::vector<uint8_t>& data, HostError& why) {
    const int file = files_create_temporary(hf, name.c_str());
    if (file == kNoHandle) {
        why = files_last_error(hf);
        return kNoHandle;
    }
    if (!data.empty()) files_write(hf, file, data.data(), static_cast<uint32_t>(data.size()));
    return file;
}

// A temporary file that is removed however the action ends (a front-end
// wait may leave the emulator from under it), unless it was committed.
struct TemporaryFile {
    HostFiles& hf;
    int handle;
    ~TemporaryFile() {
        if (handle != kNoHandle) files_discard(hf, handle);
    }
    HostError commit(const std::string& name, bool replace) {
        const HostError e = files_commit(hf, handle, name.c_str(), replace);
        // Any outcome but a taken name closes the handle.
        if (e != HostError::exists) handle = kNoHandle;
        return e;
    }
};

std::string cannot_write(const std::string& name, HostError why) {
    return "CANNOT WRITE " + name + ": " + failure_reason(why, FailedOp::write);
}

// Where an image of the current directory is attached ("IS ON DRIVE 8"), or nullptr.
const char* attached_device(const Machine& m, const std::string& name) {
    const DirectoryTable& t = m.directory_table;
    auto same = [&](const char* path, uint8_t name_position) {
        if (!path[name_position] || name_position != t.current_path_length ||
            std::memcmp(path, t.current_path, name_position) != 0)
            return false;
        char plain[13];
        files_plain_name(path + name_position, plain);
        return name == plain;
    };
    if (same(m.tape.image.path, m.tape.image.name_pos)) return "IS IN THE DATASETTE";
    if (same(m.drives[0].image.path, m.drives[0].image.name_position)) return "IS ON DRIVE 8";
    if (same(m.drives[1].image.path, m.drives[1].image.name_position)) return "IS ON DRIVE 9";
    return nullptr;
}

}  // namespace

void action_save_basic(Machine& m, Host& host) {
    std::string name;
    if (!ask_new_name(m, host, nullptr, name)) return full_redraw(m, host);
    const std::string file_name = name + "PRG";
    const uint16_t start = ram_word(m, kBasicStartPointer);
    const uint16_t end = ram_word(m, kBasicEndPointer);
    std::vector<uint8_t> data = {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8)};
    // An end pointer below the start holds no program: the address alone.
    if (end > start) data.insert(data.end(), m.mem.ram + start, m.mem.ram + end);
    // Written whole under a temporary name, then replacing a file of that
    // name: a full disk leaves no short program and an older one as it was.
    HostFiles& hf = host_files();
    HostError why = HostError::none;
    const int file = write_temporary(hf, file_name, data, why);
    if (file != kNoHandle) why = files_commit(hf, file, file_name.c_str(), true);
    if (why != HostError::none) return report_failure(m, host, cannot_write(file_name, why));
    reread_and_redraw(m, host);
}

void action_freeze(Machine& m, Host& host) {
    // A highlighted snapshot offers its name.
    char prefill[kNameFieldChars + 1] = {};
    if (const DirEntry* row = highlighted_row(m); row && row->size > 0 && row->ext[0] == 'C' && row->ext[1] == '2')
        for (int i = 0; i < kNameFieldChars && row->name[i] != ' '; ++i) prefill[i] = row->name[i];
    std::string name;
    if (!ask_new_name(m, host, prefill, name)) return full_redraw(m, host);
    const std::string file_name = name + "C2F";
    // From the datasette's request the CPU stands inside an instruction,
    // whose step in progress a snapshot cannot hold.
    if (!cpu_at_boundary(m.cpu))
        return report_failure(m, host, "NO SNAPSHOT WHILE THE DATASETTE WAITS FOR A TAPE");
    HostError why = HostError::none;
    if (!snapshot_freeze(m, host, file_name.c_str(), &why)) return report_failure(m, host, cannot_write(file_name, why));
    reread_and_redraw(m, host);
}

void action_new_medium(Machine& m, Host& host) {
    char entered[kNameFieldChars + 2];
    const int length = ask_file_name(m, host, nullptr, entered);
    if (!length) return full_redraw(m, host);
    // The media dialog comes even after an empty name, which then creates nothing.
    const int media = ask_media_type(m, host);
    if (media < 0 || length == 1) return full_redraw(m, host);
    const std::string file_name = std::string(entered) + (media == MEDIA_TAPE ? "CTF" : "D64");
    // A tape: the empty image's header (position 0, head at 1, one block
    // plus one). A disk: 683 sectors of zeros, unformatted, for the drive's
    // N command.
    const std::vector<uint8_t> data = media == MEDIA_TAPE ? std::vector<uint8_t>{0, 0, 1, 0, 1, 0}
                                                          : std::vector<uint8_t>(kD64Bytes, 0);
    // The image is written under a temporary name first and takes its name
    // only if none is there; a file of that name is replaced only when the
    // user says so, and never while it is attached to a device.
    HostFiles& hf = host_files();
    HostError why = HostError::none;
    TemporaryFile file{hf, write_temporary(hf, file_name, data, why)};
    if (file.handle != kNoHandle) {
        why = file.commit(file_name, false);
        if (why == HostError::exists) {
            if (const char* where = attached_device(m, file_name))
                return report_failure(m, host, file_name + " " + where + ": DETACH IT FIRST (F7)");
            if (!ask_replace(m, host, file_name)) return reread_and_redraw(m, host);
            why = file.commit(file_name, true);
        }
    }
    if (why != HostError::none) return report_failure(m, host, cannot_write(file_name, why));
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
    if (!ask_delete(m, host)) return full_redraw(m, host);
    if (!files_delete(host_files(), name))
        return report_failure(m, host,
                              std::string("CANNOT DELETE ") + name + ": " +
                                  failure_reason(files_last_error(host_files()), FailedOp::remove));
    ListWindow& w = m.file_manager.panel;
    if (w.top > 0) --w.top;
    else if (w.row > 0) --w.row;
    reread_and_redraw(m, host);
}

}  // namespace fm
