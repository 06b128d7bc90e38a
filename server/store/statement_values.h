#pragma once

#include <soci/soci.h>

#include <concepts>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace tolvani {

// The parameter values of a statement that is prepared once and run many times. A statement's binder
// (MatchUpdate::bind and the like) adds them in order, through the same calls as PostgresParams; the
// first run binds the statement to these places, and every later run only assigns them anew.
class StatementValues {
  public:
    void add(const std::string& value) { add(value, soci::i_ok); }
    void add(const std::string& value, soci::indicator indicator) {
        Value& place = next(Kind::kText);
        place.text = value;
        place.indicator = indicator;
    }
    void add(std::integral auto value) {
        Value& place = next(Kind::kNumber);
        place.number = static_cast<long long>(value);
        place.indicator = soci::i_ok;
    }

    // Before a run's values: the next add() assigns the first place.
    void rewind() { given_ = 0; }
    // Binds each place to `statement`, in order. The places stay where they are as long as this lives.
    void bind_to(soci::statement& statement);
    // Throws std::logic_error unless this run gave as many values as there are bound places.
    void check_complete() const;

  private:
    enum class Kind { kText, kNumber };
    struct Value {
        Kind kind;
        std::string text;
        long long number = 0;
        soci::indicator indicator = soci::i_ok;
    };

    // The place of the next value; a new one on the first run. Throws std::logic_error when a later run
    // gives a value of another kind there.
    Value& next(Kind kind);

    std::deque<Value> values_;  // a deque, as SOCI keeps the addresses of bound values
    std::size_t given_ = 0;
    std::optional<std::size_t> bound_;
};

}  // namespace tolvani
