// Test helper: an HTTPS server on the loopback address with a certificate made
// at test time. Serves fixed bodies by path; everything else is 404.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

namespace plumo::desktop::testing {

class HttpsServer {
 public:
  HttpsServer();
  ~HttpsServer();
  void route(const std::string& path, std::string body);
  std::string url(const std::string& path) const;          // https://127.0.0.1:<port><path>
  const std::string& ca_file() const { return ca_file_; }  // the certificate, to trust it

 private:
  void serve();
  SSL_CTX* ctx_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::string dir_, ca_file_;
  std::mutex mutex_;
  std::map<std::string, std::string> routes_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace plumo::desktop::testing
