/*
 * Registers a gauge fixed at 1 whose labels carry the information, since the value of a Prometheus
 * sample is a number.
 */
#include "metrics/build_info.h"

#include <prometheus/gauge.h>

#include "core/version.h"

namespace tolvani {

void add_build_info(prometheus::Registry& registry) {
    prometheus::BuildGauge()
        .Name("tolvani_build_info")
        .Help("The version and commit of this build; always 1")
        .Register(registry)
        .Add({{"version", std::string(kVersion)}, {"commit", std::string(kCommit)}})
        .Set(1);
}

}  // namespace tolvani
