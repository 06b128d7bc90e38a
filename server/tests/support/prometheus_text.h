#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvani::testing {

using Labels = std::map<std::string, std::string>;

struct Sample {
    std::string name;
    Labels labels;
    double value = 0;
};

// A scrape in the Prometheus text format (0.0.4), checked as it is read: names and labels well-formed,
// every sample after the # TYPE of its family, no family declared twice, and each histogram's buckets
// cumulative up to +Inf, which equals its _count. Throws std::runtime_error naming the bad line.
class PrometheusText {
  public:
    explicit PrometheusText(const std::string& text);

    const std::vector<Sample>& samples() const { return samples_; }
    // "counter", "gauge", "histogram", …; empty for a family never declared.
    std::string type_of(const std::string& family) const;
    // The value of the sample with exactly these labels; none when there is none.
    std::optional<double> value(const std::string& name, const Labels& labels = {}) const;
    // The sum over the samples of `name` whose labels include `labels`.
    double sum(const std::string& name, const Labels& labels = {}) const;

  private:
    void read_comment(const std::string& line);
    void read_sample(const std::string& line);
    std::string family_of(const std::string& name) const;
    void check_histograms() const;

    std::map<std::string, std::string> types_;
    std::vector<Sample> samples_;
};

}  // namespace tolvani::testing
