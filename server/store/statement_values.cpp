/*
 * Lets one prepared statement run repeatedly with new values: next() hands out places in order,
 * creating them on the first run, and bind_to() ties the statement to them. Each later run calls
 * rewind(), adds its values, then check_complete().
 */
#include "store/statement_values.h"

#include <stdexcept>

namespace tolvani {

void StatementValues::bind_to(soci::statement& statement) {
    for (Value& value : values_) {
        if (value.kind == Kind::kText) {
            statement.exchange(soci::use(value.text, value.indicator));
        } else {
            statement.exchange(soci::use(value.number, value.indicator));
        }
    }
    bound_ = values_.size();
}

void StatementValues::check_complete() const {
    // Before the first binding there is no number to compare with, so the check passes.
    // Afterwards, 2 values given for 3 places throw, since the third would silently keep the value
    // of the run before.
    if (bound_ && (given_ != *bound_ || values_.size() != *bound_)) {
        throw std::logic_error("a statement was given another number of values than it is bound to");
    }
}

StatementValues::Value& StatementValues::next(Kind kind) {
    if (given_ == values_.size()) {
        values_.push_back({kind, {}, 0, soci::i_ok});
    }
    Value& place = values_[given_++];
    if (place.kind != kind) {
        throw std::logic_error("a statement was given a value of another kind than on its first run");
    }
    return place;
}

}  // namespace tolvani
