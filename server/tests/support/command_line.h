#pragma once

#include <string>

namespace tolvani::testing {

struct CommandResult {
    int status = -1;     // the exit status; -1 when the command did not exit by itself
    std::string output;  // standard output and standard error
};

// Runs a shell command line and waits for it to end.
CommandResult run_command(const std::string& command_line);

}  // namespace tolvani::testing
