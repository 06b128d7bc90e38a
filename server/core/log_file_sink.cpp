#include "core/log_file_sink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tolvani::log {
namespace {

// Readable by the group, so that an operator's log reader may be given access.
int open_for_appending(const std::filesystem::path& path) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (descriptor < 0) {
        throw std::runtime_error("cannot open the log file " + path.string() + ": " + std::strerror(errno));
    }
    return descriptor;
}

}  // namespace

LogFileSink::LogFileSink(std::filesystem::path path)
    : path_(std::move(path)), descriptor_(open_for_appending(path_)) {}

LogFileSink::~LogFileSink() {
    ::close(descriptor_);
}

void LogFileSink::reopen() {
    int descriptor = open_for_appending(path_);
    std::lock_guard lock(mutex_);
    ::close(descriptor_);
    descriptor_ = descriptor;
}

// A line that cannot be written is lost: there is no other place to report it.
void LogFileSink::sink_it_(const spdlog::details::log_msg& message) {
    spdlog::memory_buf_t line;
    formatter_->format(message, line);
    const char* next = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t written = ::write(descriptor_, next, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace tolvani::log
