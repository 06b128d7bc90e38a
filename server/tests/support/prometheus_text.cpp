/*
 * Parses metrics in the Prometheus text format strictly and throws std::runtime_error, naming the
 * line or family, at the first breach it finds. The constructor goes line by line: TYPE comments
 * fill types_ and samples fill samples_, and a sample is accepted only after the TYPE of its
 * family. Once all lines are read, check_histograms() tests what no single line can show. After
 * that, type_of(), value() and sum() just look up what was stored.
 */
#include "support/prometheus_text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tolvani::testing {
namespace {

const std::set<std::string> kTypes = {"counter", "gauge", "histogram", "summary", "untyped"};

[[noreturn]] void fail(const std::string& what, const std::string& line) {
    throw std::runtime_error(what + ": " + line);
}

bool is_name_start(char c, bool colon_allowed) {
    // The cast is needed because isalpha is undefined for negative char values, which bytes above
    // 127 can be.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || (colon_allowed && c == ':');
}

// Reads a metric name (colons allowed) or a label name from `pos` on.
std::string read_name(const std::string& line, std::size_t& pos, bool metric) {
    // On return `pos` is just past the name. Digits may follow the first character but not be it:
    // "a1" is read whole, "1a" fails.
    std::size_t start = pos;
    if (pos >= line.size() || !is_name_start(line[pos], metric)) {
        fail("a name expected", line);
    }
    while (pos < line.size() &&
           (is_name_start(line[pos], metric) || std::isdigit(static_cast<unsigned char>(line[pos])))) {
        ++pos;
    }
    return line.substr(start, pos - start);
}

// Expects `pos` at the opening quote and leaves it after the closing one. Only the escapes for
// backslash, quote and newline are accepted.
std::string read_label_value(const std::string& line, std::size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') {
        fail("a quoted label value expected", line);
    }
    std::string value;
    for (++pos; pos < line.size() && line[pos] != '"'; ++pos) {
        if (line[pos] != '\\') {
            value += line[pos];
            continue;
        }
        // A backslash at the very end of the line leaves the loop here and is reported below as an
        // unterminated value.
        if (++pos >= line.size()) {
            break;
        }
        switch (line[pos]) {
            case '\\':
                value += '\\';
                break;
            case '"':
                value += '"';
                break;
            case 'n':
                value += '\n';
                break;
            default:
                fail("an unknown escape in a label value", line);
        }
    }
    if (pos >= line.size()) {
        fail("an unterminated label value", line);
    }
    ++pos;
    return value;
}

Labels read_labels(const std::string& line, std::size_t& pos) {
    Labels labels;
    // Labels are optional: without a brace the set is empty and `pos` stays, ready for
    // read_value().
    if (pos >= line.size() || line[pos] != '{') {
        return labels;
    }
    ++pos;
    while (pos < line.size() && line[pos] != '}') {
        std::string name = read_name(line, pos, false);
        if (pos >= line.size() || line[pos] != '=') {
            fail("'=' expected after a label name", line);
        }
        ++pos;
        if (!labels.emplace(name, read_label_value(line, pos)).second) {
            fail("a label given twice", line);
        }
        // A comma after the last pair is accepted, as in {a="1",}, where the loop then ends at the
        // brace.
        if (pos < line.size() && line[pos] == ',') {
            ++pos;
        }
    }
    if (pos >= line.size()) {
        fail("an unterminated label set", line);
    }
    ++pos;
    return labels;
}

// A sample value or bucket bound: a float, +Inf, -Inf or NaN.
std::optional<double> parse_number(const std::string& text) {
    if (text == "+Inf" || text == "-Inf") {
        return text[0] == '-' ? -INFINITY : INFINITY;
    }
    if (text == "NaN") {
        return NAN;
    }
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // The whole text must be used up: "1.5x" stops at the x and is refused. Empty text needs its
    // own test, since strtod stops at once on its terminator and would pass as 0.
    if (text.empty() || *end != '\0') {
        return std::nullopt;
    }
    return number;
}

double read_value(const std::string& line, std::size_t pos) {
    if (pos >= line.size() || line[pos] != ' ') {
        fail("a space expected before the value", line);
    }
    std::istringstream words(line.substr(pos + 1));
    std::string value;
    std::string timestamp;
    std::string extra;
    // For " 3 1700" the value is 3 and 1700 is read as the timestamp and dropped; a third word is
    // an error. A missing value leaves the string empty, which parse_number() refuses.
    words >> value >> timestamp >> extra;
    std::optional<double> number = parse_number(value);
    if (!number || !extra.empty()) {
        fail("a value (and an optional timestamp) expected", line);
    }
    return *number;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    // Strictly longer, so that a metric named just "_sum" is not cut down to an empty family name.
    return text.size() > suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

PrometheusText::PrometheusText(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            continue;
        }
        if (line[0] == '#') {
            read_comment(line);
        } else {
            read_sample(line);
        }
    }
    // Has to wait for the last line, as the buckets, _sum and _count of one series are separate
    // samples.
    check_histograms();
}

void PrometheusText::read_comment(const std::string& line) {
    std::istringstream words(line.substr(1));
    std::string keyword;
    std::string name;
    words >> keyword >> name;
    if (keyword != "HELP" && keyword != "TYPE") {
        return;  // a plain comment
    }
    std::size_t pos = 0;
    // The name must be consumed to its end, so "a-b" fails after "a"; a missing name already fails
    // inside read_name().
    if (read_name(name, pos, true).size() != name.size()) {
        fail("a malformed family name", line);
    }
    if (keyword == "HELP") {
        return;
    }
    std::string type;
    words >> type;
    if (!kTypes.contains(type)) {
        fail("an unknown type", line);
    }
    // Samples need an earlier TYPE, so this catches a TYPE repeated after its samples; a repeat
    // with no samples in between is caught by the emplace below.
    if (std::any_of(samples_.begin(), samples_.end(),
                    [&](const Sample& sample) { return family_of(sample.name) == name; })) {
        fail("a TYPE after samples of its family", line);
    }
    if (!types_.emplace(name, type).second) {
        fail("a family declared twice", line);
    }
}

void PrometheusText::read_sample(const std::string& line) {
    std::size_t pos = 0;
    Sample sample;
    sample.name = read_name(line, pos, true);
    sample.labels = read_labels(line, pos);
    sample.value = read_value(line, pos);
    if (types_.find(family_of(sample.name)) == types_.end()) {
        fail("a sample before the TYPE of its family", line);
    }
    samples_.push_back(std::move(sample));
}

// Removes a suffix only if what remains is declared as a histogram or summary. With a histogram
// "rpc_seconds", "rpc_seconds_bucket" belongs to "rpc_seconds", while a counter "jobs_count" with
// no such "jobs" keeps its full name.
std::string PrometheusText::family_of(const std::string& name) const {
    for (const char* suffix : {"_bucket", "_sum", "_count"}) {
        if (!ends_with(name, suffix)) {
            continue;
        }
        std::string base = name.substr(0, name.size() - std::string(suffix).size());
        auto declared = types_.find(base);
        if (declared != types_.end() && (declared->second == "histogram" || declared->second == "summary")) {
            return base;
        }
    }
    return name;
}

void PrometheusText::check_histograms() const {
    for (const auto& [family, type] : types_) {
        if (type != "histogram") {
            continue;
        }
        // Buckets by the labels of their series, in the order given.
        std::map<Labels, std::vector<std::pair<double, double>>> series;
        for (const Sample& sample : samples_) {
            if (sample.name != family + "_bucket") {
                continue;
            }
            Labels labels = sample.labels;
            auto le = labels.find("le");
            if (le == labels.end()) {
                fail("a bucket without le", family);
            }
            std::optional<double> bound = parse_number(le->second);
            if (!bound) {
                fail("a malformed le", family);
            }
            // Without le, the buckets of one series have equal labels and meet under one key,
            // which also matches the labels of its _sum and _count.
            labels.erase(le);
            series[labels].emplace_back(*bound, sample.value);
        }
        for (const auto& [labels, buckets] : series) {
            for (std::size_t i = 1; i < buckets.size(); ++i) {
                // Bounds must rise strictly, while counts may stay equal. Bounds 0.1, 0.5, +Inf
                // with counts 3, 7, 9 pass; with 3, 7, 5 the last pair fails.
                if (buckets[i].first <= buckets[i - 1].first || buckets[i].second < buckets[i - 1].second) {
                    fail("buckets not cumulative in ascending order", family);
                }
            }
            // back() is valid because a series exists only once a bucket was added to it. A
            // missing _count gives an empty optional, which equals no number, so it fails here
            // too.
            if (buckets.back().first != INFINITY ||
                value(family + "_count", labels) != buckets.back().second ||
                !value(family + "_sum", labels)) {
                fail("a histogram without +Inf equal to its _count, or without _sum", family);
            }
        }
    }
}

// Gives "" for a family without a TYPE line.
std::string PrometheusText::type_of(const std::string& family) const {
    auto declared = types_.find(family);
    return declared == types_.end() ? "" : declared->second;
}

// The labels must match exactly, with none left out, unlike in sum(); an absent sample gives
// nullopt and not 0.
std::optional<double> PrometheusText::value(const std::string& name, const Labels& labels) const {
    for (const Sample& sample : samples_) {
        if (sample.name == name && sample.labels == labels) {
            return sample.value;
        }
    }
    return std::nullopt;
}

// Adds up the samples that have at least the given labels. With 2 for method="get" and 3 for
// method="post", asking for method="get" gives 2 and an empty set gives 5. No match gives 0, so
// use value() to tell an absent sample from a zero one.
double PrometheusText::sum(const std::string& name, const Labels& labels) const {
    double total = 0;
    for (const Sample& sample : samples_) {
        if (sample.name != name) {
            continue;
        }
        bool included = std::all_of(labels.begin(), labels.end(), [&](const auto& label) {
            auto found = sample.labels.find(label.first);
            return found != sample.labels.end() && found->second == label.second;
        });
        if (included) {
            total += sample.value;
        }
    }
    return total;
}

}  // namespace tolvani::testing
