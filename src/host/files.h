// Host file services: the DOS-style file, directory and drive operations that
// every file-handling part of the emulator uses, on a POSIX file system.
//
// What the emulated side sees:
// - One drive, C: (drive index 2, A: = 0), standing for the file-system root:
//   "C:\" is "/". Drives A: and B: are letters without a drive; every other
//   drive fails. At start-up the current directory is the host's working
//   directory.
// - Every directory is seen through upper-case 8.3 names. A real name that is
//   already a valid 8.3 name maps to its upper-case form (game.prg and
//   GAME.PRG both read GAME.PRG). Every other name -- long, with several dots
//   or characters DOS does not allow, or clashing with another name once upper
//   case -- gets an alias NAME~N.EXT. Aliases are assigned over the sorted
//   real names, so they stay the same from one listing to the next while the
//   directory's contents stay the same. Each alias maps back to its real file.
// - Names are case-insensitive, and a base longer than 8 or an extension
//   longer than 3 characters is cut as DOS cuts it ("VERYLONGNAME.PRG" is
//   VERYLONG.PRG). Created files get the upper-case 8.3 name.
// - Entries whose real name starts with a dot are the host's hidden files:
//   they carry the hidden attribute, so searches skip them unless hidden
//   entries are asked for; they can still be opened by their alias.
// - Only regular files and directories exist (symbolic links are followed);
//   devices, pipes and sockets are invisible, so opening one can never block.
// - Read-only means no write permission (no write bit, or the user may not
//   write it). Read-only files cannot be opened for writing, created anew or
//   deleted, even by a user whose host rights would allow it.
// - A directory is representable while its path with drive and trailing
//   backslash ("C:\GAMES\VURA4\") fits in 67 bytes. Paths that reach beyond
//   that fail like any failed call; a file path may add one 8.3 name (with its
//   backslash) to such a directory.
// - Every failure is a result value; nothing throws, prompts or prints. The
//   cause of the last failure, and of the first failed write on each handle,
//   can be asked for (HostError), so that callers can report a full disk or a
//   read-only file as such.
// - A file may be written under a temporary name and put under its final name
//   only once it is complete (files_create_temporary, files_commit): a write
//   that fails leaves nothing under the final name. Temporary files are never
//   listed, never found and take no part in the 8.3 alias numbering.
//
// Not provided here: console text output and line input (the host's text
// screen does those).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kDriveC = 2;               // drive index of C: (A: = 0)
constexpr int kDriveLetterCount = 3;     // A:, B:, C:
constexpr int kMaxOpenFiles = 32;
constexpr int kNoHandle = -1;
constexpr unsigned kMaxPathBytes = 67;   // "C:\DIR\...\DIR\" at most
constexpr unsigned kMaxDirBytes = kMaxPathBytes - 4;  // without "C:\" and the final "\"
constexpr unsigned kMaxFilePathBytes = kMaxPathBytes + 12;  // a directory plus an 8.3 name

// DOS attribute bits.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
constexpr uint8_t kAttrAll = 0x3F;

enum class OpenMode : uint8_t { read_only, write_only, read_write };
enum class SeekFrom : uint8_t { start, current, end };
enum class FindResult : uint8_t { found, no_more, failed };

// One result of a search.
struct HostDirEntry {
    char name[13];        // 8.3 name with its dot (no dot without extension), NUL-terminated
    uint8_t attributes;   // kAttrDirectory, or kAttrArchive for a file; plus kAttrReadOnly, kAttrHidden
    uint32_t size;        // bytes; 0 for directories; 0xFFFFFFFF for files beyond 4 GB
};

struct HostFreeSpace {
    uint16_t sectors_per_cluster;
    uint16_t free_clusters;
    uint16_t bytes_per_sector;
};

// Why a host operation failed.
enum class HostError : uint8_t {
    none,
    disk_full,    // no space or quota left
    read_only,    // a read-only file, directory or file system; no permission
    io,           // any other cause (an I/O error, a vanished file, ...)
    exists,       // files_commit without replace: the final name is taken
};

struct HostOpenFile {
    int fd = -1;          // -1: slot free
    HostError error = HostError::none;  // the first failed write since the open
    std::string temp_path;  // host path of a temporary file, "" for others
};

// Failures the tests inject into the host file layer, in place of a full or
// broken disk. The emulation never sets them; writes check them once per
// call, which is never per emulated cycle.
struct HostFaults {
    int64_t write_budget = -1;  // bytes writes may still put out; -1: no limit
    int write_errno = 0;        // the errno of writes once the budget is spent
    int sync_errno = 0;         // files_sync and files_commit fail with this errno
    int create_errno = 0;       // files_create and files_create_temporary fail with this errno
    int open_errno = 0;         // files_open and files_change_directory fail with this errno
};

// The state of the file services: current directory, open handles and the
// current search. One instance serves the whole emulator.
struct HostFiles {
    std::vector<std::string> dir_real;  // current directory below "/", host names
    std::vector<std::string> dir_dos;   // the same directories as 8.3 names
    int current_drive = kDriveC;
    HostOpenFile open_files[kMaxOpenFiles];
    std::vector<HostDirEntry> found;    // results of the last find first
    std::vector<std::string> found_host;  // their host paths ("" for "." and "..")
    size_t found_next = 0;
    HostError last_error = HostError::none;  // cause of the last failed operation
    HostFaults faults;
    unsigned temp_counter = 0;          // numbers the temporary names of this run
};

// Sets the current directory to `start_dir` (an absolute host path; nullptr:
// the process's working directory), drive C:, no search, no injected
// failure; closes open files.
// Returns false when the directory cannot be shown within the path limit: the
// current directory is then its deepest ancestor that can.
bool files_init(HostFiles& hf, const char* start_dir = nullptr);

// The emulator's one instance, as DOS keeps one current directory and one
// handle table for the whole program. Set up by machine_start.
HostFiles& host_files();
void files_close_all(HostFiles& hf);

// name: an 8.3 name relative to the current directory, or a path ("C:\A\B.PRG",
// "..\B.PRG", "SUB\B.PRG"); "\" or "/" separate. Returns a handle or kNoHandle.
int files_open(HostFiles& hf, const char* name, OpenMode mode);
// Opens the file for reading and writing, cut to 0 bytes; a new file gets the
// upper-case 8.3 name. Fails for read-only files and directories.
int files_create(HostFiles& hf, const char* name);
// A new file to be written under a temporary name in the directory of `name`
// (an 8.3 name or a path, as for files_create; nothing of that name is
// touched now): open for reading and writing, or kNoHandle.
int files_create_temporary(HostFiles& hf, const char* name);
// Completes a temporary file: its data go out to the disk, then it takes
// `name`, an 8.3 name in the directory it was created in. With `replace` an
// existing file of that name is replaced (unless it is read-only or a
// directory); without, an existing one gives HostError::exists and the
// temporary file stays open, so that the caller may try another name or
// discard it. Any other failure, and a write that failed before, removes the
// temporary file and closes the handle, as success closes it.
HostError files_commit(HostFiles& hf, int handle, const char* name, bool replace);
// Closes a temporary file and removes it. files_close does the same.
void files_discard(HostFiles& hf, int handle);
// Writes the file's data out to the disk; none, or the cause of the first
// write that failed on the handle, or of this one.
HostError files_sync(HostFiles& hf, int handle);
// The cause of the first failed write on the handle since it was opened.
HostError files_error(const HostFiles& hf, int handle);
// The cause of the last failed operation (open, create, write, commit, ...).
HostError files_last_error(const HostFiles& hf);

// Bytes read (fewer at the end of the file), or -1 on failure.
int32_t files_read(HostFiles& hf, int handle, void* buf, uint32_t count);
// Bytes written, or -1 when nothing could be written. count 0 cuts the file at
// the current position (returns 0, or -1 when that fails).
int32_t files_write(HostFiles& hf, int handle, const void* buf, uint32_t count);
// The new position, or -1 (a position before the start or beyond 32 bits).
// A seek of 0 from the end gives the file size.
int64_t files_seek(HostFiles& hf, int handle, int64_t offset, SeekFrom from);
// A temporary file (files_create_temporary) is removed as by files_discard.
void files_close(HostFiles& hf, int handle);
bool files_delete(HostFiles& hf, const char* name);

// pattern: a path whose last part may hold "*" and "?" ("*.PRG", "C:*.???",
// "GAMES\*.*"), matched the DOS way on the 8.3 names: "?" also matches the
// padding of a shorter name, "*" fills the rest of its field, and a pattern
// without a dot matches only names without extension. Files are always
// included (read-only ones too); directories only with kAttrDirectory, hidden
// entries only with kAttrHidden. Outside the root, "." and ".." come first.
// no_more: the directory exists but nothing matches; failed: bad drive, path
// or pattern.
FindResult files_find_first(HostFiles& hf, const char* pattern, uint8_t attributes,
                            HostDirEntry& out);
FindResult files_find_next(HostFiles& hf, HostDirEntry& out);
// Opens result `index` (0: the one files_find_first returned) of the last
// search as files_open would open it by its name, with the same checks and
// failures, but by the host name it was listed under: its directory is not
// listed again and its path not resolved again. kNoHandle for a directory
// and an index beyond the results. A caller that reads the files it has just
// listed opens each of them this way.
int files_open_found(HostFiles& hf, size_t index, OpenMode mode);

int files_current_drive(const HostFiles& hf);
// Only C: can be selected; the current drive stays on failure.
bool files_select_drive(HostFiles& hf, int drive);
// The number of drive letters (A: to C:).
int files_drive_count(const HostFiles& hf);

// The current directory of `drive` without drive and leading backslash
// ("GAMES\VURA4"; "" at the root).
bool files_current_directory(const HostFiles& hf, int drive, std::string& out);
// path: relative, with "..", or absolute ("\GAMES", "C:\GAMES"); a trailing
// backslash is allowed. Fails (leaving the current directory) for a path over
// 67 bytes, a missing or unreadable directory, or one that cannot be shown
// within the path limit.
bool files_change_directory(HostFiles& hf, const char* path);

// Free space of the file system that holds the current directory, in DOS
// units: 512-byte sectors, the smallest cluster of 1 to 64 sectors whose count
// fits in 16 bits, the count clamped to 65535 beyond that (about 2 GB).
bool files_free_space(const HostFiles& hf, int drive, HostFreeSpace& out);
// Removable medium: never. Fails for a drive that does not exist.
bool files_drive_removable(const HostFiles& hf, int drive, bool& removable);
// The drive letter a physical drive currently answers to: always itself, or
// -1 for a drive that does not exist.
int files_drive_owner(const HostFiles& hf, int drive);

// "BASIC .ROM" -> "BASIC.ROM": an 8.3 name whose fields are padded with blanks,
// as the plain name. out must hold 13 bytes.
void files_plain_name(const char* padded, char* out);
// Opens the file of a blank-padded 8.3 name in the current directory.
int files_open_padded(HostFiles& hf, const char* padded, OpenMode mode);

// The host path of an existing file or directory given by its DOS name.
bool files_host_path(const HostFiles& hf, const char* name, std::string& out);

// The 8.3 names of the entries of one directory, given their real names (any
// order, no "." or ".."); the result is in the order of `real_names`.
std::vector<std::string> files_alias_names(const std::vector<std::string>& real_names);

// --- Files named by host paths: the runners' own inputs and outputs ---
// These take host paths (long names, any directory) and share the checks of
// the DOS view: only regular files are opened, and without waiting, so a
// directory, a FIFO, a device or a socket is refused with a reason instead of
// blocking or failing later. `why`, when given, receives the reason of a
// failure as a short lower-case phrase ("is a directory", "the disk is full").

// The reason of a failure as such a phrase.
const char* host_error_text(HostError e);
// Opens an existing regular file (symbolic links followed).
int files_open_host(HostFiles& hf, const std::string& path, OpenMode mode, std::string* why = nullptr);
// Reads a whole regular file of at most max_bytes.
bool files_read_host(HostFiles& hf, const std::string& path, std::vector<uint8_t>& out, uint32_t max_bytes,
                     std::string* why = nullptr);
// A file to be written for `path` under a temporary name in its directory
// (hidden, as for files_create_temporary); nothing of that name is touched
// now. Refused for a directory, an existing file that is not a regular one
// and a directory without write permission (read-only for everyone, as in
// the DOS view).
int files_create_temporary_host(HostFiles& hf, const std::string& path, std::string* why = nullptr);
// Completes it as files_commit does: synced, then put under `path` (the file
// a symbolic link there points to). With `replace` an existing regular file
// is replaced; without, an existing name gives HostError::exists and the
// temporary file stays open. Every other failure removes it.
HostError files_commit_host(HostFiles& hf, int handle, const std::string& path, bool replace,
                            std::string* why = nullptr);
// The whole of `data` as the file `path`, complete or not at all: an
// existing file stays as it was when anything fails.
bool files_write_host_atomic(HostFiles& hf, const std::string& path, const uint8_t* data, size_t size,
                             std::string* why = nullptr);
