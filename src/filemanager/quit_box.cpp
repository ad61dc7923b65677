// The quit box: "QUIT? (Y/N)", asked by the right mouse button and SysRq
// before the emulator ends. It is a front end of its own (frontend_active
// set, keys to the host queue), so Y and N never reach the key matrix.
#include <memory>

#include "core/machine.h"
#include "filemanager/fm_internal.h"
#include "sound/sound.h"

namespace {

using namespace fm;

constexpr uint8_t kScanY = 0x15;
constexpr char kQuestion[] = "QUIT? (Y/N)";
constexpr int kBoxWidth = sizeof kQuestion - 1;
constexpr int kBoxRow = 11;
constexpr int kBoxCol = (kTextCols - (kBoxWidth + 3)) / 2;

// Draws the box over what the text screen holds and waits for the answer:
// true for Y or Enter. A click anywhere means no. The button that asked
// (held now) gives no click on its release.
bool ask(Machine& m, Host& host) {
    FileManagerState& fm = m.file_manager;
    const uint8_t held = fm.mouse_held;
    const bool stale = fm.mouse_stale;
    fm.mouse_held = 0;
    fm.mouse_stale = m.joysticks.mouse_present && host.mouse_buttons() != 0;
    draw_box(host.text, kBoxRow, kBoxCol, kBoxWidth, 1, kQuestion);
    host.text.cursor_visible = false;
    host.text.shown = true;
    const Input in = next_input(m, host);
    fm.mouse_held = held;
    fm.mouse_stale = stale;
    return in.is_key && (in.scan_code == kScanY || in.scan_code == kScanEnter);
}

// A yes ends the emulator; "aborted" when SysRq asked.
void answer(Machine& m, bool yes) {
    const bool abort = m.run.quit_request == kQuitAbort;
    m.run.quit_request = kQuitNone;
    m.run.quit_box_open = false;
    if (!yes) return;
    if (abort) m.aborted = true;
    jump_to_exit();
}

}  // namespace

void run_quit_box(Machine& m, Host& host) {
    if (m.run.quit_request == kQuitNone) m.run.quit_request = kQuitAsk;
    m.run.quit_box_open = true;
    save_emulator_screen(m, host);
    sound_write(m, 0x11, 0);
    text_set_mode(host.text, 25, true);
    const bool yes = ask(m, host);
    answer(m, yes);
    restore_emulator_screen(m, host);
    keyboard_release_all(m);
    host.text.shown = false;
    // The answering key's release would reach the machine (F10's would quit).
    while (!(m.keyboard.previous_code & 0x80) && m.keyboard.previous_code != 0) host.idle(m);
    m.keyboard.last_key = 0;
    HostKey key;
    while (host_key_pop(m, key)) {
    }
    // The slot's cycle left by finish_instruction runs before the next slot.
    step_one_cycle(m);
    m.loop_continuation = LoopContinuation::run_slot;
}

void serve_quit_request(Machine& m, Host& host) {
    if (m.run.quit_request == kQuitNone || m.run.quit_box_open || !m.frontend_active) return;
    m.run.quit_box_open = true;
    // The front end's screen comes back as it was.
    auto saved = std::make_unique<TextScreen>(host.text);
    const bool yes = ask(m, host);
    host.text = *saved;
    answer(m, yes);
}
