/*
 * Carries out or reads back the effect of a hot key and turns it into a short message.
 */
#include "host/hot_key_report.h"

#include "core/machine.h"
#include "host/screenshot.h"

std::string hot_key_report(Machine& m, HotAction action, bool& full_view) {
    switch (action) {
    case HotAction::screenshot: {
        std::string name;
        if (save_numbered_screenshot(screenshot_directory(), m, name, full_view)) return "SAVED " + name;
        return "SCREENSHOT NOT WRITTEN";
    }
    case HotAction::picture_view:
        // Flipped before the message is chosen, so the text names the new view.
        full_view = !full_view;
        return full_view ? "PICTURE WITH BORDERS" : "PICTURE 320 X 207";
    case HotAction::sound_mode:
        return std::string("SOUND: ") + sound_mode_name(m.host_config);
    // The machine has already toggled the flag, so this only reports it.
    case HotAction::tape_warp:
        return m.run.tape_warp ? "TAPE WARP ON" : "TAPE WARP OFF";
    default:
        return "";
    }
}
