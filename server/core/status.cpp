/*
 * Maps the protocol's status codes to HTTP statuses and builds the two ready-made errors for
 * faults on the server's side.
 */
#include "core/status.h"

namespace tolvani {

// Several codes share one HTTP status: kAlreadyExists and kAborted both give 409, so the status
// alone does not tell them apart.
unsigned http_status_for(StatusCode code) {
    switch (code) {
        case StatusCode::kInvalidArgument:
        case StatusCode::kFailedPrecondition:
            return 400;
        case StatusCode::kUnauthenticated:
            return 401;
        case StatusCode::kPermissionDenied:
            return 403;
        case StatusCode::kNotFound:
            return 404;
        case StatusCode::kUnimplemented:
            return 405;
        case StatusCode::kAlreadyExists:
        case StatusCode::kAborted:
            return 409;
        case StatusCode::kResourceExhausted:
            return 429;
        case StatusCode::kUnavailable:
            return 503;
        case StatusCode::kInternal:
            return 500;
    }
    // Reached only by a value that is no enumerator, such as a number cast to StatusCode; it
    // counts as an internal error.
    return 500;
}

ApiError internal_error() {
    return ApiError(StatusCode::kInternal,
                    "Auf dem Server ist ein Fehler aufgetreten. Bitte versuche es später noch einmal.");
}

ApiError storage_unavailable() {
    return ApiError(StatusCode::kUnavailable,
                    "Der Server kann gerade nichts speichern. Bitte versuche es später noch einmal.");
}

}  // namespace tolvani
