// PLACEHOLDER file manager: returns at once.
#include "core/machine.h"
#include "filemanager/filemanager.h"

void file_manager_power_on(Machine& m) { m.file_manager = FileManagerState{}; }
void run_file_manager(Machine&, Host&) {}
