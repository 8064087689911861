// glyphkit edit's session: the font as opened (its bytes, held once) plus the glyphs changed in
// the page, and the JSON API the page talks to it through. Requests come in as plain values and
// answers go out as plain values, so everything here, the security checks among it, runs in a
// test without sockets; the file system is reached only through the Disk the command gives.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonfile/fon.h"
#include "fonfile/load.h"
#include "kit/text/charmap.h"

namespace kit::edit {

// No request body is longer: the largest glyph the page sends is far below it.
inline constexpr std::size_t kMaxBody = 1u << 20;
// The widest glyph the editor takes.
inline constexpr std::int32_t kMaxWidth = 4096;
// The most glyphs one range request answers with.
inline constexpr std::uint32_t kMaxRange = 4096;

struct Request {
  std::string_view method;  // "GET", "PUT", "POST", ...
  std::string_view path;    // without the query
  std::string_view host;    // the Host header; empty when absent
  std::string_view origin;  // the Origin header; empty when absent
  std::string_view authorization;
  std::string_view body;
};

struct Response {
  int status = 200;
  std::string_view content_type = "application/json";
  std::string body;
  bool quit = false;  // the server stops once this is sent
};

// What the session asks of the file it edits; the command gives it, tests give fakes.
struct Disk {
  void* ctx = nullptr;
  // The file's bytes as they are now; false with the line to show when it cannot be read.
  bool (*read)(void* ctx, std::vector<std::uint8_t>& out, std::string& error) = nullptr;
  // Writes bytes in its place; empty when done, else the line that says why not.
  std::string (*write)(void* ctx, std::span<const std::uint8_t> bytes) = nullptr;
};

// A glyph as the page sets it: one byte a pixel, 1 for ink, row by row.
struct EditedGlyph {
  std::int32_t width = 0;
  std::vector<std::uint8_t> ink;
};

// One file of the built-in page.
struct PageFile {
  std::string_view path;  // "/", "/edit.js", ...
  std::string_view content_type;
  std::string_view body;
};

struct Session {
  std::string token;
  std::uint16_t port = 0;
  std::string name;      // the font's path, as shown
  std::string map_name;  // the --map given, "unicode" by default
  CharMap map;
  Disk disk;
  std::span<const PageFile> page;
  // The file as opened or last saved, and the font in it.
  std::vector<std::uint8_t> bytes;
  fon::FontView font;
  std::map<std::uint32_t, EditedGlyph> changes;
};

// Takes the file's bytes as the session's font, dropping every change; on a load error the
// session is left as it was.
[[nodiscard]] fon::LoadError open_font(Session& s, std::vector<std::uint8_t> bytes);

// Answers one request. Not safe to call from two threads at once.
Response handle(Session& s, const Request& r);

// True when the two tokens are equal, in a time that depends only on the expected one's length.
bool same_token(std::string_view given, std::string_view expected);

// The file with the changes put in: the bytes as they were except for the changed glyphs. False
// with the line to show when the changes cannot be laid into this font.
[[nodiscard]] bool saved_bytes(const Session& s, std::vector<std::uint8_t>& out,
                               std::string& error);

}  // namespace kit::edit
