/*
 * Runs a shell command through a pipe, collecting its output before reaping it for the exit
 * status.
 */
#include "support/command_line.h"

#include <sys/wait.h>

#include <cstdio>

namespace tolvani::testing {

CommandResult run_command(const std::string& command_line) {
    CommandResult result;
    FILE* pipe = popen((command_line + " 2>&1").c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[512];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, read);
    }
    int status = pclose(pipe);
    // A shell ended by a signal has no exit code, hence -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tolvani::testing
