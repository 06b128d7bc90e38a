#pragma once

namespace tolvani {

// `tolvani-server backup --to FILE [server options]`: copies the node's SQLite database to FILE while
// the server may be running. argv[0] is "backup". Gives the process's exit status.
int run_backup_command(int argc, const char* const* argv);

}  // namespace tolvani
