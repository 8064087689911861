// A small HTTP server on 127.0.0.1, behind which the library that speaks HTTP stays in one file.
// Every request, whatever its method or path, goes to the one handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct HttpRequest {
  std::string_view method;
  std::string_view path;
  std::string_view host;
  std::string_view origin;
  std::string_view authorization;
  std::string_view body;
};

struct HttpAnswer {
  int status = 200;
  std::string_view content_type;
  std::string body;
  std::vector<std::pair<std::string_view, std::string_view>> headers;
  bool stop = false;  // the server stops once this is sent
};

// Called on the server's threads, one at a time.
struct HttpHandler {
  void* ctx = nullptr;
  HttpAnswer (*handle)(void* ctx, const HttpRequest& request) = nullptr;
};

struct HttpServer;

// Listens on 127.0.0.1:port, a free port when 0; nullptr when it cannot. Bodies longer than
// max_body are refused before they are read.
HttpServer* http_listen(std::uint16_t port, std::size_t max_body, HttpHandler handler,
                        std::uint16_t& bound);
// Serves until http_stop or an answer that stops it; then waits for the requests being answered.
void http_serve(HttpServer* server);
// Safe from any thread, also before http_serve.
void http_stop(HttpServer* server);
void http_free(HttpServer* server);

}  // namespace platform
