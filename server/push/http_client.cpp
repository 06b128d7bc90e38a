/*
 * Performs one blocking POST at a time through libcurl's multi interface, so that another thread
 * can interrupt the wait. Each post sets up the easy handle afresh, attaches it to the multi
 * handle, drives it until it is done or cancelled, and detaches it again. The cancel flag is not
 * reset, so a cancelled client stays unusable. Failures and cancellation come back as a reply with
 * status 0 rather than as exceptions.
 */
#include "push/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <stdexcept>

#include "core/log.h"

namespace tolvani {
namespace {

constexpr long kTimeoutSeconds = 10;
constexpr long kConnectTimeoutSeconds = 5;
// The longest wait for the transfer between two looks at it; cancel() wakes the wait earlier.
constexpr int kPollMilliseconds = 1000;

// Called for each piece of the body as it arrives; returning fewer bytes than were given would
// make libcurl abort the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

HttpClient::HttpClient() {
    init_curl_once();
    curl_ = curl_easy_init();
    multi_ = curl_multi_init();
    if (!curl_ || !multi_) {
        // The destructor does not run when the constructor throws, so whichever handle was created
        // is released here.
        curl_easy_cleanup(curl_);
        curl_multi_cleanup(multi_);
        throw std::runtime_error("libcurl could not be initialised");
    }
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(curl_);
    curl_multi_cleanup(multi_);
}

void HttpClient::cancel() {
    // The flag is set before the wake-up so that the woken loop sees it. A wake-up sent while
    // nothing is polling makes the next poll return at once.
    cancelled_ = true;
    curl_multi_wakeup(multi_);
}

HttpReply HttpClient::post(const std::string& url, const std::vector<std::string>& headers,
                           const std::string& body) {
    if (cancelled_) {
        return {};
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> header_list(nullptr, &curl_slist_free_all);
    for (const std::string& header : headers) {
        // Appending returns the head of the list; releasing it first keeps reset from freeing the
        // list it is about to own.
        header_list.reset(curl_slist_append(header_list.release(), header.c_str()));
    }
    HttpReply reply;
    // Clears the options of the previous call, whose body and header list are gone by now, but
    // keeps open connections.
    curl_easy_reset(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, header_list.get());
    // libcurl does not copy the body, which therefore must live until the transfer ends. The
    // explicit size lets it contain zero bytes.
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Several clients may run in different threads, and libcurl's timeouts must not rely on
    // signals there.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TCP_NODELAY, 1L);

    // The multi handle keeps the connections between calls, as the easy handle alone did.
    curl_multi_add_handle(multi_, curl_);
    CURLcode result = CURLE_OK;
    bool done = false;
    while (!done && !cancelled_) {
        int running = 0;
        if (CURLMcode code = curl_multi_perform(multi_, &running); code != CURLM_OK) {
            log::push().warn("request failed: {}", curl_multi_strerror(code));
            curl_multi_remove_handle(multi_, curl_);
            return {};
        }
        int queued = 0;
        // The result of the transfer arrives only as a message; the code returned by
        // curl_multi_perform concerns the multi handle itself.
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) {
                result = message->data.result;
                done = true;
            }
        }
        if (!done && !cancelled_) {
            curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
        }
    }
    // The handle must be detached before the next post can add it again.
    curl_multi_remove_handle(multi_, curl_);
    // A transfer that finished just before the cancellation still delivers its reply.
    if (!done) {
        return {};  // cancelled: whoever cancelled says so
    }
    if (result != CURLE_OK) {
        log::push().warn("request failed: {}", curl_easy_strerror(result));
        // A body received in part is dropped with the reply.
        return {};
    }
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

}  // namespace tolvani
