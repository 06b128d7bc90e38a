/*
 * Builds a node's metrics in one Prometheus registry and renders them as text. Most series are
 * created once in the constructor and handed to the counting code as references, so counting an
 * event needs no lookup by name here. Sizes that are known elsewhere are pulled instead: sample()
 * stores a reader function, and scrape() runs the readers, collects the registry, appends the
 * process figures and serializes the lot. The registry owns the metric objects, so the references
 * handed out are good only as long as the Metrics object lives.
 */
#include "metrics/metrics.h"

#include <prometheus/text_serializer.h>

namespace tolvani {
namespace {

// gRPC status codes run from 0 to 16.
constexpr unsigned kStatusCodeRange = 17;

// From a free database thread at once to one the pool makes wait for seconds.
const prometheus::Histogram::BucketBoundaries kWaitBuckets = {
    0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5};
// Upper bounds, inclusive: a group of 5 writes counts under 8, one of 300 only under the implicit
// +Inf bucket.
const prometheus::Histogram::BucketBoundaries kGroupBuckets = {1, 2, 4, 8, 16, 32, 64, 128, 256};

// By SignInRefusal.
constexpr std::array<const char*, static_cast<std::size_t>(SignInRefusal::kCount)> kRefusalReasons = {
    "invalid_input", "unknown_email", "wrong_password", "username_taken", "wrong_server_key", "throttled"};

prometheus::Counter& counter(prometheus::Registry& registry, const std::string& name,
                             const std::string& help) {
    // Add with no labels gives the family's single unlabelled series; the registry owns it and the
    // reference stays valid with it.
    return prometheus::BuildCounter().Name(name).Help(help).Register(registry).Add({});
}

prometheus::Histogram& histogram(prometheus::Registry& registry, const std::string& name,
                                 const std::string& help,
                                 const prometheus::Histogram::BucketBoundaries& buckets) {
    return prometheus::BuildHistogram().Name(name).Help(help).Register(registry).Add({}, buckets);
}

// Creates the series of each reason up front, so that refused() only indexes an array and a reason
// that has not occurred yet is already exported as 0.
SignInMetrics sign_in_metrics(prometheus::Registry& registry) {
    auto& family = prometheus::BuildCounter()
                       .Name("tolvani_sign_in_refusals_total")
                       .Help("Sign-ins by e-mail refused, by reason")
                       .Register(registry);
    SignInMetrics metrics{};
    for (std::size_t reason = 0; reason < kRefusalReasons.size(); ++reason) {
        // The enum value is the index here and in refused(), so kRefusalReasons must keep the
        // order of SignInRefusal. The array is sized by kCount: a new enumerator without its text
        // would leave a null pointer here.
        metrics.refusals[reason] = &family.Add({{"reason", kRefusalReasons[reason]}});
    }
    return metrics;
}

}  // namespace

// Members are initialized in the order the class declares them, so registry_ must stay declared
// before the parts that register in it.
Metrics::Metrics()
    : database_{histogram(registry_, "tolvani_database_wait_seconds",
                          "Time database work waited for a database thread and its pooled connection",
                          kWaitBuckets),
                registry_},
      sockets_{
          counter(registry_, "tolvani_socket_messages_sent_total",
                  "Text messages written to realtime sockets: deliveries and answers"),
          counter(registry_, "tolvani_socket_messages_dropped_total",
                  "Text messages for realtime sockets never written: the socket closed or stopped reading")},
      moves_{counter(registry_, "tolvani_moves_applied_total", "Moves applied and stored"),
             CountersByCode(prometheus::BuildCounter()
                                .Name("tolvani_moves_refused_total")
                                .Help("Moves refused or not stored, by the status code of the answer")
                                .Register(registry_),
                            {}, "code", kStatusCodeRange)},
      sweeps_(counter(registry_, "tolvani_match_sweeps_total",
                      "Sweeps of the matches for timeouts and reminders completed")),
      sign_ins_(sign_in_metrics(registry_)) {}

// Asking again gives the same histogram: the registry merges families of equal name and labels by
// default.
prometheus::Histogram& DatabaseMetrics::commit_group_writes() const {
    return histogram(registry, "tolvani_sqlite_commit_group_writes",
                     "Writes committed together in one SQLite transaction", kGroupBuckets);
}

void Metrics::sample(const std::string& name, const std::string& help, std::function<double()> read) {
    prometheus::Gauge& gauge = prometheus::BuildGauge().Name(name).Help(help).Register(registry_).Add({});
    // The reader runs at every later scrape, so whatever it captures must live as long as this
    // object. No lock guards sampled_, hence the rule to add before scraping starts.
    sampled_.push_back({gauge, std::move(read)});
}

std::string Metrics::scrape() {
    for (const Sampled& sampled : sampled_) {
        // Set before Collect below, which copies the values: the other way round each scrape would
        // show the previous one's sizes.
        sampled.gauge.Set(sampled.read());
    }
    std::vector<prometheus::MetricFamily> families = registry_.Collect();
    // The process figures are not registered in registry_, so they are appended by hand.
    for (prometheus::MetricFamily& family : process_.Collect()) {
        families.push_back(std::move(family));
    }
    return prometheus::TextSerializer().Serialize(families);
}

}  // namespace tolvani
