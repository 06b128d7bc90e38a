#pragma once

#include <prometheus/registry.h>

namespace tolvani {

// tolvani_build_info{version, commit} 1: which build a node runs, so that an upgrade can be confirmed.
void add_build_info(prometheus::Registry& registry);

}  // namespace tolvani
