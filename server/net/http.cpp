/*
 * Helpers between raw HTTP messages and handlers: they read query values and JSON bodies from a
 * request and build JSON answers. Input that does not parse is reported by exception, and
 * error_response() turns an ApiError into an answer.
 */
#include "net/http.h"

#include <boost/url/parse.hpp>
#include <boost/url/url_view.hpp>

#include "core/json.h"
#include "core/text.h"

namespace tolvani {

std::vector<std::string> RequestContext::query_values(std::string_view name) const {
    std::string_view target = request.target();
    auto url = boost::urls::parse_origin_form(boost::core::string_view(target.data(), target.size()));
    if (!url) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Adresse der Anfrage ist ungültig.");
    }
    std::vector<std::string> values;
    // params() undoes percent-escapes, so the name is compared and the value checked in decoded
    // form. "?id=a&id=b" gives both values in order; an absent name gives an empty list.
    for (auto param : url->params()) {
        if (param.key != name) {
            continue;
        }
        // Checked here, so that no database sees bytes it cannot store (PostgreSQL refuses them).
        if (!is_clean_text(param.value)) {
            throw ApiError(StatusCode::kInvalidArgument, "Die Adresse der Anfrage ist ungültig.");
        }
        values.push_back(param.value);
    }
    return values;
}

boost::json::object RequestContext::json_body() const {
    return request.body().empty() ? boost::json::object() : json::parse_object(request.body());
}

Response json_response(const Request& request, http::status status, const boost::json::value& body) {
    Response response(status, request.version());
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.keep_alive(request.keep_alive());
    response.body() = boost::json::serialize(body);
    // Must follow the body: it sets Content-Length from the body's size.
    response.prepare_payload();
    return response;
}

// The body repeats the numeric status code, since several codes may share one HTTP status.
Response error_response(const Request& request, const ApiError& error) {
    boost::json::object body{{"code", static_cast<int>(error.code())}, {"message", error.message()}};
    return json_response(request, static_cast<http::status>(http_status_for(error.code())), body);
}

}  // namespace tolvani
