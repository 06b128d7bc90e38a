#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>

// The outcome of a server operation: on failure a text ready to show.
struct CallResult {
    bool ok = false;
    QString error;
    // The decoded answer of a remote call; none when it was empty or not JSON.
    std::optional<QJsonValue> data;

    static CallResult success() { return {.ok = true}; }
    static CallResult failure(QString error) { return {.ok = false, .error = std::move(error)}; }
};
