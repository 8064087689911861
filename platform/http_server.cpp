// The one file that calls the HTTP library.
#include "platform/http_server.h"

#include <httplib.h>

#include <mutex>

namespace platform {

struct HttpServer {
  httplib::Server server;
  HttpHandler handler;
  std::mutex one_at_a_time;
};

HttpServer* http_listen(std::uint16_t port, std::size_t max_body, HttpHandler handler,
                        std::uint16_t& bound) {
  auto* s = new HttpServer;
  s->handler = handler;
  s->server.set_payload_max_length(max_body);
  // An idle browser connection holds a worker; a short wait lets a stop end promptly.
  s->server.set_keep_alive_timeout(1);
  s->server.set_read_timeout(5);
  s->server.set_write_timeout(5);
  // The port is ours alone: no other program may listen on it beside us and take its requests.
  // (The library's default asks Windows for both sharing and exclusive use, and Windows keeps
  // the sharing.)
  s->server.set_socket_options([](socket_t sock) {
    int yes = 1;
#ifdef _WIN32
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof yes);
#else
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
  });
  // Every method the page or a stranger might send goes to the handler, which decides; the body
  // is read (up to max_body) before it is called.
  const auto route = [s](const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string origin = req.get_header_value("Origin");
    const std::string auth = req.get_header_value("Authorization");
    const HttpRequest r{req.method, req.path, host, origin, auth, req.body};
    HttpAnswer a;
    {
      std::lock_guard<std::mutex> lock(s->one_at_a_time);
      a = s->handler.handle(s->handler.ctx, r);
    }
    res.status = a.status;
    for (const auto& [name, value] : a.headers)
      res.set_header(std::string(name), std::string(value));
    res.set_content(std::move(a.body), std::string(a.content_type));
    if (a.stop) s->server.stop();
  };
  const char* any = ".*";
  s->server.Get(any, route);
  s->server.Post(any, route);
  s->server.Put(any, route);
  s->server.Patch(any, route);
  s->server.Delete(any, route);
  s->server.Options(any, route);
  // The library's own error pages would say nothing the page can show; the status stays.
  s->server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      res.set_content(
          "{\"error\":\"the request was refused (HTTP " + std::to_string(res.status) + ")\"}",
          "application/json");
    }
  });
  int got = 0;
  if (port == 0) {
    got = s->server.bind_to_any_port("127.0.0.1");
  } else {
    got = s->server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (got <= 0 || got > 65535) {
    delete s;
    return nullptr;
  }
  bound = static_cast<std::uint16_t>(got);
  return s;
}

void http_serve(HttpServer* server) {
  server->server.listen_after_bind();
}

void http_stop(HttpServer* server) {
  server->server.stop();
}

void http_free(HttpServer* server) {
  delete server;
}

}  // namespace platform
