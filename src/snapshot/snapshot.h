// Snapshots: C2F files that freeze the machine so that it can continue later
// exactly where it stood.
//
// A C2F file holds the CPU registers and the processor port, the ROM bank
// select, host_config (sound and joystick modes), TIMER1's reload value, the
// lock state (PLAY, RECORD, shift lock), the 32 TED registers as the CPU reads
// them, and RAM $0002-$FFFF. It is taken and restored at an instruction
// boundary, so the CPU's continuation and temporaries are not stored.
//
// Layout, 65,586 bytes, words little-endian:
//     0  2  format version 1
//     2  1  slot_mode            3  2  PC
//     5  2  S, $01               7  2  X, 0          9  2  Y, 0
//    11  1  P                   12  1  A
//    13  1  port_ddr ($0000)    14  1  port_latch ($0001)
//    15  1  ROM bank select (low nibble of the last $FDD0-$FDDF write)
//    16  1  host_config         17  2  TIMER1_RELOAD  19  1  lock state
//    20 32  $FF00-$FF1F as read_byte returns them
//    52 65,534  RAM $0002-$FFFF
//
// Not held: cycle_count and the other statistics, the speed limit, the drives
// and the datasette with their images, the key matrix, the $FD10 and $FD30
// latches, RAM $0000/$0001 (the port stands there) and the TED's blink phase.
#pragma once
#include <cstddef>
#include <cstdint>

struct Machine;
class Host;
enum class HostError : uint8_t;

constexpr uint16_t kSnapshotVersion = 1;
constexpr uint32_t kSnapshotBytes = 2 + 18 + 32 + 65534;  // 65,586

// The file image of the machine as it stands. The CPU must stand at an
// instruction boundary (the caller ensures it, as snapshot_freeze does).
void snapshot_encode(Machine& m, uint8_t out[kSnapshotBytes]);

// Restores a file image. Refused, with the machine left untouched, unless it
// is exactly kSnapshotBytes long with version 1 and the CPU stands at an
// instruction boundary. Afterwards the CPU's next cycle is an opcode fetch at
// the restored PC.
bool snapshot_apply(Machine& m, Host& host, const uint8_t* data, size_t size);

// The file manager's freeze and restore: `name` is the file's DOS name
// ("GAME.C2F", or a path), reached through host_files(). Freezing creates or
// replaces the file, complete or not at all: a failure (its cause in `why`)
// leaves no partial file and an existing one as it was.
// Both fail (false) while the CPU stands inside an instruction -- the file
// panel opened by the datasette from a processor-port access -- because the
// step in progress would overwrite the continuation. Neither shows a message.
bool snapshot_freeze(Machine& m, Host& host, const char* name, HostError* why = nullptr);
bool snapshot_restore(Machine& m, Host& host, const char* name);
