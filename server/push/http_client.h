#pragma once

#include <atomic>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;

namespace tolvani {

struct HttpReply {
    long status = 0;  // 0 when no answer came
    std::string body;
};

// Blocking HTTPS POSTs over one libcurl handle, which keeps its connections open between calls. Used
// from one thread at a time, but for cancel().
class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply post(const std::string& url, const std::vector<std::string>& headers, const std::string& body);

    // From any thread: ends the request in flight at once, and every later one before it starts; their
    // replies have status 0.
    void cancel();

  private:
    CURL* curl_;
    CURLM* multi_;  // waits for the one transfer of curl_, so that cancel() can wake it
    std::atomic<bool> cancelled_{false};
};

}  // namespace tolvani
