/*
 * Keeps a per-thread view of the current log fields, which scopes replace and put back in reverse
 * order.
 */
#include "core/log_fields.h"

namespace tolvani::log {
namespace {

thread_local std::span<const Field> current;

}  // namespace

std::span<const Field> current_fields() {
    return current;
}

FieldScope::FieldScope(std::initializer_list<Field> fields)
    : FieldScope(std::span<const Field>(fields.begin(), fields.size())) {}

// The outer view is saved before it is replaced. Inner fields hide the outer ones, not add to
// them, and the array must outlive the scope, which copies nothing.
FieldScope::FieldScope(std::span<const Field> fields) : outer_(current) {
    current = fields;
}

FieldScope::~FieldScope() {
    current = outer_;
}

}  // namespace tolvani::log
