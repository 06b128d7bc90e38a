#pragma once

#include <string>
#include <vector>

typedef void CURL;

namespace tolvani {

struct HttpReply {
    long status = 0;  // 0 when no answer came
    std::string body;
};

// Blocking HTTPS POSTs over one libcurl handle, which keeps its connections open between calls. Used
// from one thread at a time.
class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply post(const std::string& url, const std::vector<std::string>& headers, const std::string& body);

  private:
    CURL* curl_;
};

}  // namespace tolvani
