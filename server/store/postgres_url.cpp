#include "store/postgres_url.h"

#include <boost/url/parse.hpp>
#include <stdexcept>

namespace tolvani {
namespace {

// Quoted as libpq wants it, so that no value can add a key of its own.
std::string quoted(std::string_view value) {
    std::string text = "'";
    for (char c : value) {
        // A quote or backslash in the value gets a backslash before it: it's becomes 'it\'s'.
        if (c == '\'' || c == '\\') {
            text += '\\';
        }
        text += c;
    }
    return text + "'";
}

void append(std::string& conninfo, std::string_view key, std::string_view value) {
    // A part the URL lacks is left out, so that libpq applies its own default for it.
    if (value.empty()) {
        return;
    }
    if (!conninfo.empty()) {
        conninfo += ' ';
    }
    conninfo.append(key).append("=").append(quoted(value));
}

}  // namespace

std::string postgres_conninfo(std::string_view url) {
    if (!url.starts_with("postgresql://") && !url.starts_with("postgres://")) {
        return std::string(url);
    }
    auto parsed = boost::urls::parse_uri(url);
    if (!parsed) {
        // The text leaves out the URL, which may hold a password.
        throw std::runtime_error("the database URL is not a valid URL");
    }
    std::string conninfo;
    append(conninfo, "host", parsed->host_address());
    append(conninfo, "port", parsed->port());
    append(conninfo, "user", parsed->user());
    append(conninfo, "password", parsed->password());
    std::string database = parsed->path();
    append(conninfo, "dbname", database.starts_with('/') ? database.substr(1) : database);
    for (const auto& param : parsed->params()) {
        append(conninfo, param.key, param.value);
    }
    return conninfo;
}

}  // namespace tolvani
