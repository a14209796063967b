/*
 * Runs a small HTTPS server for tests on a background thread. The constructor makes a self-signed
 * certificate, writes it to a scratch folder for clients to trust, binds a port and only then
 * starts serve(). That loop takes one connection at a time, answers one request and closes. Routes
 * may be added while it runs, because route() and the lookup share a mutex.
 */
#include "desktop/testing/https_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace plumo::desktop::testing {
namespace {

// Subject and issuer are the same certificate because it signs itself. X509_add_ext() stores a
// copy, so the extension made here is still ours to free.
void add_ext(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

HttpsServer::HttpsServer() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // X.509 versions count from zero: 2 means v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from a minute ago until an hour from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // Host checks compare this list with the host in the address, and url() uses the IP form.
  add_ext(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  add_ext(cert, NID_basic_constraints, "critical,CA:TRUE");
  X509_sign(cert, key, EVP_sha256());

  // mkdtemp() writes the final name into this array, so it must be writable.
  char dir[] = "/tmp/plumo-https-XXXXXX";
  dir_ = mkdtemp(dir);
  ca_file_ = dir_ + "/cert.pem";
  FILE* f = std::fopen(ca_file_.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);

  ctx_ = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx_, cert);
  SSL_CTX_use_PrivateKey(ctx_, key);
  // The context holds its own references to the certificate and key, so ours can go.
  X509_free(cert);
  EVP_PKEY_free(key);

  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener_, 16) != 0)
    throw std::runtime_error("cannot listen on the loopback address");
  // The port was left at zero, so the system picked a free one; url() needs the real number.
  socklen_t len = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer() {
  // The loop wakes at least every 50 ms while idle and sees the flag. The listener and context are
  // released only after the join, since the thread uses both.
  stop_ = true;
  thread_.join();
  close(listener_);
  SSL_CTX_free(ctx_);
  std::filesystem::remove_all(dir_);
}

void HttpsServer::route(const std::string& path, std::string body) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(body);
}

std::string HttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpsServer::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A client that goes silent, even during the handshake, fails a read after five seconds
    // instead of blocking the loop for good.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, n);
      }
      // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so two characters from 4 give "/a".
      // Without a space the path stays empty.
      std::string path;
      auto sp = request.find(' ');
      if (sp != std::string::npos)
        path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
      std::string response;
      {
        std::lock_guard lock(mutex_);
        auto it = routes_.find(path);
        if (it == routes_.end()) {
          response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
          response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
                     "\r\nConnection: close\r\n\r\n" + it->second;
        }
      }
      SSL_write(ssl, response.data(), static_cast<int>(response.size()));
      SSL_shutdown(ssl);
    }
    // SSL_set_fd() leaves the descriptor with the caller, so it is closed separately.
    SSL_free(ssl);
    close(fd);
  }
}

}  // namespace plumo::desktop::testing
