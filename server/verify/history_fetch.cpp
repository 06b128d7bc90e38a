/*
 * Fetches a match's history with one blocking HTTP POST through libcurl and returns the text of
 * the answer's "payload", leaving that inner JSON unparsed. The body is gathered by a callback
 * during the transfer, and afterwards the HTTP status decides which field is read. Transport
 * errors, refusals and malformed answers each become a std::runtime_error with their own German
 * text.
 */
#include "verify/history_fetch.h"

#include <curl/curl.h>

#include <boost/json.hpp>
#include <memory>
#include <stdexcept>

namespace tolvani::verify {
namespace bj = boost::json;
namespace {

// libcurl may call this several times for one answer, with data that is not null-terminated.
// Returning any other number than the bytes received would abort the transfer.
std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

}  // namespace

std::string fetch_history(const std::string& base_url, const std::string& access_token,
                          const std::string& match_id, const std::string& ca_file) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        throw std::runtime_error("Die Anfrage an den Server ließ sich nicht anlegen.");
    }
    std::string url = base_url + "/v1/rpc/get_match_history";
    // The arguments are JSON inside a JSON string: match m1 gives
    // {"payload":"{\"matchId\":\"m1\"}"}.
    std::string request =
        bj::serialize(bj::object{{"payload", bj::serialize(bj::object{{"matchId", match_id}})}});
    std::string authorization = "Authorization: Bearer " + access_token;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    headers = curl_slist_append(headers, authorization.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(headers, curl_slist_free_all);
    std::string body;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // This option also makes the request a POST. libcurl keeps only the pointer, so `request` must
    // live until the transfer is done.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    if (!ca_file.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ca_file.c_str());
    }
    // CURLE_OK means only that an answer arrived; an HTTP error status passes this check and is
    // handled below.
    if (CURLcode failed = curl_easy_perform(curl.get()); failed != CURLE_OK) {
        throw std::runtime_error(std::string("Der Server ist nicht erreichbar: ") +
                                 curl_easy_strerror(failed));
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    boost::system::error_code error;
    bj::value answer = bj::parse(body, error);
    const bj::object* object = error ? nullptr : answer.if_object();
    // A body that is not a JSON object, such as a proxy's HTML error page, leaves `field` null and
    // ends in the error that names the status.
    const bj::value* field = object ? object->if_contains(status == 200 ? "payload" : "message") : nullptr;
    if (!field || !field->is_string()) {
        throw std::runtime_error("Der Server antwortet nicht wie erwartet (HTTP " + std::to_string(status) +
                                 ").");
    }
    if (status != 200) {
        throw std::runtime_error("Der Server lehnt ab: " + std::string(field->get_string()));
    }
    return std::string(field->get_string());
}

}  // namespace tolvani::verify
