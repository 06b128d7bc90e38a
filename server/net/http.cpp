#include "net/http.h"

#include <boost/url/parse_query.hpp>

#include "core/json.h"

namespace tolvani {

std::vector<std::string> RequestContext::query_values(std::string_view name) const {
    auto params = boost::urls::parse_query(query);
    if (!params) {
        throw ApiError(StatusCode::kInvalidArgument, "Die Adresse der Anfrage ist ungültig.");
    }
    std::vector<std::string> values;
    for (const auto& param : *params) {
        if (param.key.decode() == name) {
            values.push_back(param.value.decode());
        }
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
    response.prepare_payload();
    return response;
}

Response error_response(const Request& request, const ApiError& error) {
    boost::json::object body{{"code", static_cast<int>(error.code())}, {"message", error.message()}};
    return json_response(request, static_cast<http::status>(http_status_for(error.code())), body);
}

}  // namespace tolvani
