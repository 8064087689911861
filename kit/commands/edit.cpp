// glyphkit edit: the font in a browser. Serves the built-in page and its API on 127.0.0.1 until
// Ctrl-C or the page's Quit; every save goes through the one output helper.
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "common/message.h"
#include "kit/commands/commands.h"
#include "kit/commands/messages.h"
#include "kit/commands/report.h"
#include "kit/edit/messages.h"
#include "kit/edit/page.h"
#include "kit/edit/session.h"
#include "kit/files/inputs.h"
#include "kit/files/output.h"
#include "platform/browser.h"
#include "platform/http_server.h"
#include "platform/interrupt.h"

namespace kit {

namespace {

struct Files {
  std::string path;
  std::string map_path;  // a map file, never written over; empty for a built-in map
};

bool read_disk(void* ctx, std::vector<std::uint8_t>& out, std::string& error) {
  const auto* f = static_cast<const Files*>(ctx);
  platform::WholeFile file;
  if (read_whole_file(f->path, file) != WholeError::none) {
    error = common::fill_message(kCannotOpen, {f->path});
    return false;
  }
  out.assign(file.bytes.begin(), file.bytes.end());
  return true;
}

std::string write_disk(void* ctx, std::span<const std::uint8_t> bytes) {
  const auto* f = static_cast<const Files*>(ctx);
  const WriteError e = write_font_bytes(f->path, {f->map_path}, bytes);
  if (e == WriteError::none) return {};
  return common::fill_message(write_message(e), {f->path});
}

// 256 bits from the system's random source, in hex.
std::string fresh_token() {
  std::random_device device;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t v = device();
    for (int k = 0; k < 8; ++k) out.push_back(kHex[(v >> (4 * k)) & 15]);
  }
  return out;
}

// Sent with every answer: nothing cached, nothing sniffed, the page never framed, and it loads
// nothing but its own files. No CORS header: other sites may not read any answer.
constexpr std::pair<std::string_view, std::string_view> kHeaders[] = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
     "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
};

platform::HttpAnswer answer(void* ctx, const platform::HttpRequest& request) {
  auto* s = static_cast<edit::Session*>(ctx);
  const edit::Request r{request.method, request.path,          request.host,
                        request.origin, request.authorization, request.body};
  edit::Response response = edit::handle(*s, r);
  platform::HttpAnswer a;
  a.status = response.status;
  a.content_type = response.content_type;
  a.body = std::move(response.body);
  a.headers.assign(std::begin(kHeaders), std::end(kHeaders));
  a.stop = response.quit;
  return a;
}

struct Stopper {
  std::atomic<platform::HttpServer*> server{nullptr};
  std::atomic<bool> asked{false};
};

void stop_serving(void* ctx) {
  auto* stopper = static_cast<Stopper*>(ctx);
  stopper->asked = true;
  if (platform::HttpServer* s = stopper->server.load()) platform::http_stop(s);
}

}  // namespace

int run_edit(const Options& options) {
  Files files;
  files.path = options.positional[0];
  std::uint16_t port = 0;
  if (const auto text = option_value(options, "port")) {
    const auto v = parse_whole_number(*text, 0, 65535);
    if (!v) return usage_error("edit", common::fill_message(kBadNumber, {"--port", "0", "65535"}));
    port = static_cast<std::uint16_t>(*v);
  }
  const std::optional<std::string_view> map_spec = option_value(options, "map");
  edit::Session s;
  s.name = files.path;
  s.map_name = std::string(map_spec.value_or("unicode"));
  files.map_path = std::string(map_file(map_spec));
  std::string error;
  if (!load_map(s.map_name, s.map, error)) return fail(error);
  std::vector<std::uint8_t> bytes;
  if (!read_disk(&files, bytes, error)) return fail(error);
  if (const fon::LoadError e = edit::open_font(s, std::move(bytes)); e != fon::LoadError::none) {
    return fail(files.path + ": " + std::string(load_message(e)));
  }
  s.token = fresh_token();
  s.disk = {&files, read_disk, write_disk};
  s.page = edit::page_files();

  // Before any thread starts, so that Ctrl-C reaches the one that stops the server.
  Stopper stopper;
  platform::on_interrupt(stop_serving, &stopper);
  std::uint16_t bound = 0;
  platform::HttpServer* server = platform::http_listen(port, edit::kMaxBody, {&s, answer}, bound);
  if (server == nullptr) return fail(kEditCannotListen, std::to_string(port));
  s.port = bound;
  stopper.server = server;
  const std::string url = "http://127.0.0.1:" + std::to_string(bound) + "/#token=" + s.token;
  print(common::fill_message(kEditListening, {files.path, url}) + "\n");
  print(std::string(kEditStop) + "\n");
  finish(0);  // the address is read by whoever started us, before the first request
  if (!has_option(options, "no-browser")) platform::open_browser(url);
  if (!stopper.asked) platform::http_serve(server);
  platform::http_free(server);
  if (!s.changes.empty()) {
    print(std::to_string(s.changes.size()) +
          (s.changes.size() == 1 ? " changed glyph was" : " changed glyphs were") +
          " not saved.\n");
  }
  return 0;
}

}  // namespace kit
