/*
 * Loads the token signing secret from its file, or makes the file when there is none. A new secret
 * is random, stored as hex text and synced to disk before it is returned, so that tokens signed
 * with it can still be verified after a restart. When another process makes the file between the
 * existence check and the exclusive open, its secret is read instead.
 */
#include "auth/token_secret.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/log.h"
#include "core/text.h"

namespace tolvani {
namespace fs = std::filesystem;
namespace {

// Random bytes in a new secret, and also the fewest characters accepted from a file; a file made
// here holds 64.
constexpr std::size_t kSecretBytes = 32;

std::string read_secret(const fs::path& path) {
    if ((fs::status(path).permissions() & (fs::perms::group_all | fs::perms::others_all)) !=
        fs::perms::none) {
        log::auth().warn("token secret file {} is readable by others; restrict it to its owner",
                         path.string());
    }
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    std::string secret = trim(content.str());
    // Tested after the read, so a failed open ends here too. The length is that of the trimmed
    // text, without the final newline.
    if (!file || secret.size() < kSecretBytes) {
        throw std::runtime_error("token secret file " + path.string() +
                                 " is unreadable or shorter than 32 characters");
    }
    return secret;
}

std::string create_secret(const fs::path& path) {
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path());
    }
    unsigned char bytes[kSecretBytes];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits a byte plus the terminating zero that sodium_bin2hex writes: 65 characters, of
    // which pop_back() drops the last.
    std::string secret(kSecretBytes * 2 + 1, '\0');
    sodium_bin2hex(secret.data(), secret.size(), bytes, sizeof bytes);
    secret.pop_back();

    // O_EXCL: two nodes starting on one data folder never overwrite each other's secret.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST) {
            return read_secret(path);
        }
        throw std::runtime_error("cannot create token secret file " + path.string());
    }
    std::string line = secret + "\n";
    bool written =
        ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written) {
        // Left in place, a partly written file would be taken for the secret on the next start.
        fs::remove(path);
        throw std::runtime_error("cannot write token secret file " + path.string());
    }
    log::auth().info("made a new token signing secret in {}", path.string());
    return secret;
}

}  // namespace

std::string load_or_create_token_secret(const fs::path& path) {
    return fs::exists(path) ? read_secret(path) : create_secret(path);
}

}  // namespace tolvani
