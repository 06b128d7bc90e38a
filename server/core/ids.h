#pragma once

#include <string>

namespace tolvani {

// A random version-4 UUID in its canonical text form, from the system's secure generator.
std::string random_uuid();

// `length` random characters of a-z and 0-9.
std::string random_token(std::size_t length);

}  // namespace tolvani
