#pragma once

#include <string>

namespace tolvani {

// A random version-4 UUID in its canonical text form, from the system's secure generator.
std::string random_uuid();

// A version-7 UUID: the time in milliseconds, then random bits. Ids made one after the other sort next to
// each other, so that an index of them grows at its end instead of rewriting a random page per insert.
std::string time_ordered_uuid();

// `length` random characters of a-z and 0-9.
std::string random_token(std::size_t length);

}  // namespace tolvani
