// The editing session and its API.
#include "kit/edit/session.h"

#include <algorithm>
#include <charconv>

#include "common/message.h"
#include "fonfile/load.h"
#include "kit/edit/json.h"
#include "kit/edit/messages.h"
#include "kit/partial/patch.h"

namespace kit::edit {

namespace {

// Answers the editor's requests on one Session, which holds the font's bytes, a view into them and
// the changed glyphs. handle is the way in: it checks Host, Origin and body size, serves the
// built-in page, and asks for the token before api picks a function by path and method. Edits stay
// in s.changes, laid over the font by current_glyph, until save patches them into the bytes and
// writes the file. open_font is where bytes and view are replaced, always together, and it drops
// the changes, since they belong to the font before.
Response answer(int status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// Refusals share one JSON shape, an object with an "error" string. The line is escaped, so a font
// name or system error filled into it cannot break the JSON.
Response refuse(int status, std::string_view line) {
  std::string body = "{\"error\":";
  append_json_string(body, line);
  body.append("}");
  return answer(status, std::move(body));
}

std::string number(std::int64_t v) {
  return std::to_string(v);
}

std::uint32_t glyph_count(const Session& s) {
  return static_cast<std::uint32_t>(s.font.header.count);
}

// The glyph as the page sees it now: its change, else the font's.
EditedGlyph current_glyph(const Session& s, std::uint32_t index) {
  // A stored change wins over the font, so reads after a PUT show the edit before it is saved.
  if (const auto it = s.changes.find(index); it != s.changes.end()) return it->second;
  EditedGlyph g;
  const fon::GlyphInfo info = fon::glyph_at(s.font, index);
  const std::int32_t h = s.font.header.height;
  g.width = info.width;
  if (fon::is_drawn(info, h)) {
    // One byte for each pixel, row after row: in a glyph 8 wide, row 2, column 3 is at 2 * 8 + 3 =
    // 19. For a glyph that is not drawn, ink stays empty though width is kept.
    g.ink.resize(static_cast<std::size_t>(info.width) * static_cast<std::size_t>(h));
    std::size_t at = 0;
    for (std::int32_t j = 0; j < h; ++j) {
      for (std::int32_t k = 0; k < info.width; ++k) {
        g.ink[at++] = fon::pixel_test(s.font.block, info, j, k) ? 1 : 0;
      }
    }
  }
  return g;
}

bool same_glyph(const EditedGlyph& a, const EditedGlyph& b) {
  // The ink counts as well as the width, so an undrawn glyph and an all-blank one of the same
  // width, above 0, differ.
  return a.width == b.width && a.ink == b.ink;
}

void append_rows(std::string& out, const Session& s, const EditedGlyph& g) {
  const std::int32_t h = std::max(s.font.header.height, 0);
  // Empty ink gives w = 0, so the loop below never indexes it. The glyph still gets one row for
  // each row of the font, each an empty string.
  const std::size_t w = g.ink.empty() ? 0 : static_cast<std::size_t>(g.width);
  out.append("\"rows\":[");
  for (std::int32_t j = 0; j < h; ++j) {
    if (j > 0) out.push_back(',');
    out.push_back('"');
    for (std::size_t k = 0; k < w; ++k) {
      out.push_back(g.ink[static_cast<std::size_t>(j) * w + k] != 0 ? '#' : '.');
    }
    out.push_back('"');
  }
  out.push_back(']');
}

void append_changed(std::string& out, const Session& s) {
  out.append("\"changed\":[");
  bool first = true;
  for (const auto& [index, glyph] : s.changes) {
    if (!first) out.push_back(',');
    first = false;
    out.append(number(index));
  }
  out.push_back(']');
}

Response font_info(const Session& s) {
  std::string body = "{\"name\":";
  append_json_string(body, s.name);
  body.append(",\"count\":").append(number(s.font.header.count));
  body.append(",\"height\":").append(number(s.font.header.height));
  body.append(",\"spacing\":").append(number(s.font.header.spacing));
  body.append(",\"map\":");
  append_json_string(body, s.map_name);
  body.append(",\"maxWidth\":").append(number(kMaxWidth));
  body.append(",");
  append_changed(body, s);
  body.append("}");
  return answer(200, std::move(body));
}

Response char_map(const Session& s) {
  if (s.map.identity) return answer(200, "{\"identity\":true}");
  std::string body = "{\"identity\":false,\"pairs\":[";
  bool first = true;
  for (const auto& [index, c] : s.map.by_index) {
    // Stopping at the first index past the font relies on by_index running in ascending order.
    if (index >= glyph_count(s)) break;
    if (!first) body.push_back(',');
    first = false;
    body.append("[").append(number(index)).append(",").append(number(c)).append("]");
  }
  body.append("]}");
  return answer(200, std::move(body));
}

// A whole number of the path, nothing else.
bool path_number(std::string_view text, std::int64_t& out) {
  // Twelve characters cannot overflow 64 bits. from_chars stops at the first character that is not
  // part of the number, so "12x" is refused by the end test below, and "-3" by the sign test.
  if (text.empty() || text.size() > 12) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

Response outside(const Session& s, std::int64_t index) {
  // The index stays 64-bit up to here, so the message shows the number as it was asked for.
  return refuse(404, common::fill_message(kApiOutside, {number(index), number(glyph_count(s))}));
}

Response get_glyph(const Session& s, std::uint32_t index) {
  const EditedGlyph g = current_glyph(s, index);
  std::string body = "{\"index\":" + number(index) + ",\"width\":" + number(g.width) + ",";
  append_rows(body, s, g);
  body.append(",\"changed\":").append(s.changes.count(index) != 0 ? "true" : "false");
  body.append("}");
  return answer(200, std::move(body));
}

Response get_range(const Session& s, std::string_view rest) {
  // The path is FROM/COUNT. With "10/5" in a font of 12 glyphs, from + count is 15, end becomes
  // 12, and glyphs 10 and 11 are sent. A count of 0 gives an empty list. A second slash lands in
  // the count and is refused there.
  const std::size_t slash = rest.find('/');
  std::int64_t from = 0;
  std::int64_t count = 0;
  if (slash == std::string_view::npos || !path_number(rest.substr(0, slash), from) ||
      !path_number(rest.substr(slash + 1), count) || count > kMaxRange) {
    return refuse(400, common::fill_message(kApiBadRange, {number(kMaxRange)}));
  }
  // Checked before end is computed; otherwise a start past the font would be answered with an
  // empty list and status 200.
  if (from >= glyph_count(s)) return outside(s, from);
  const std::int64_t end = std::min<std::int64_t>(from + count, glyph_count(s));
  std::string body = "{\"from\":" + number(from) + ",\"glyphs\":[";
  for (std::int64_t i = from; i < end; ++i) {
    if (i > from) body.push_back(',');
    const EditedGlyph g = current_glyph(s, static_cast<std::uint32_t>(i));
    body.append("{\"width\":").append(number(g.width)).append(",");
    append_rows(body, s, g);
    body.append("}");
  }
  body.append("]}");
  return answer(200, std::move(body));
}

Response put_glyph(Session& s, std::uint32_t index, std::string_view text) {
  GlyphBody b;
  // Every check of the body comes before s.changes is touched, so a refused PUT leaves an earlier
  // edit of the glyph in place.
  if (!parse_glyph_body(text, b) || !b.index || !b.width || !b.has_rows) {
    return refuse(400, kApiBadJson);
  }
  if (*b.index != index) return refuse(400, kApiIndexDiffers);
  if (*b.width < 0 || *b.width > kMaxWidth) {
    return refuse(400, common::fill_message(kApiBadWidth, {number(kMaxWidth)}));
  }
  // A header height below 0 counts as no rows, as in append_rows, so what is sent and what is
  // accepted agree on the number of rows.
  const std::int32_t h = std::max(s.font.header.height, 0);
  if (b.rows.size() != static_cast<std::size_t>(h)) {
    return refuse(
        400, common::fill_message(kApiRowCount,
                                  {number(h), number(static_cast<std::int64_t>(b.rows.size()))}));
  }
  EditedGlyph g;
  g.width = static_cast<std::int32_t>(*b.width);
  const auto w = static_cast<std::size_t>(g.width);
  if (w > 0 && h > 0) g.ink.reserve(w * static_cast<std::size_t>(h));
  for (std::size_t j = 0; j < b.rows.size(); ++j) {
    const std::string_view row = b.rows[j];
    // The rows must have exactly the width the body gives, not the font's old one: that is how a
    // PUT changes a width. With width 0 each row has to be "".
    const bool valid = row.size() == w && row.find_first_not_of("#.") == std::string_view::npos;
    if (!valid) {
      return refuse(400, common::fill_message(kApiRowWidth, {number(static_cast<std::int64_t>(j)),
                                                             number(g.width)}));
    }
    for (const char c : row) g.ink.push_back(c == '#' ? 1 : 0);
  }
  // Put back as it was, a glyph is no longer a change.
  s.changes.erase(index);
  // The erase has to come first: current_glyph would otherwise return the earlier change, and the
  // new glyph would be compared with that instead of with the font's own.
  if (!same_glyph(g, current_glyph(s, index))) s.changes.emplace(index, std::move(g));
  std::string body = "{\"index\":" + number(index) + ",";
  append_changed(body, s);
  body.append("}");
  return answer(200, std::move(body));
}

// The order guards the file: reread it, compare, build the new bytes, and only then write. Until
// the write succeeds, each failure returns with the session and its changes as they were.
Response save(Session& s) {
  std::vector<std::uint8_t> now;
  std::string error;
  if (!s.disk.read(s.disk.ctx, now, error)) {
    return refuse(500, common::fill_message(kApiCannotReread, {s.name}));
  }
  // Another program wrote the file since it was opened: writing over it would lose its work.
  if (now != s.bytes) {
    std::string body = "{\"conflict\":true,\"error\":";
    append_json_string(body, common::fill_message(kApiConflict, {s.name}));
    body.append("}");
    return answer(409, std::move(body));
  }
  std::vector<std::uint8_t> out;
  if (!saved_bytes(s, out, error)) return refuse(422, error);
  // The write callback reports through its string: an empty one means success.
  error = s.disk.write(s.disk.ctx, out);
  if (!error.empty()) return refuse(500, error);
  // Counted now because open_font clears the changes.
  const std::size_t changed = s.changes.size();
  // What was just written loads: it is the font with glyphs of checked sizes put in.
  if (open_font(s, std::move(out)) != fon::LoadError::none) return refuse(500, kApiNoMemory);
  return answer(200, "{\"saved\":" + number(static_cast<std::int64_t>(changed)) + "}");
}

Response reload(Session& s) {
  std::vector<std::uint8_t> now;
  std::string error;
  if (!s.disk.read(s.disk.ctx, now, error)) {
    return refuse(500, common::fill_message(kApiReloadFailed, {s.name, error}));
  }
  // Pending edits are lost only if the new bytes load; when reading or loading fails, the session
  // goes on with the old font and its changes.
  if (open_font(s, std::move(now)) != fon::LoadError::none) {
    return refuse(500, common::fill_message(kApiReloadBroken, {s.name}));
  }
  return font_info(s);
}

bool own_authority(const Session& s, std::string_view host) {
  const std::string port = ":" + number(s.port);
  return host == "127.0.0.1" + port || host == "localhost" + port;
}

bool own_origin(const Session& s, std::string_view origin) {
  constexpr std::string_view kScheme = "http://";
  // The scheme has to match before the rest is cut off, so the second substr never starts past the
  // end of a short origin.
  return origin.substr(0, kScheme.size()) == kScheme &&
         own_authority(s, origin.substr(kScheme.size()));
}

Response api(Session& s, const Request& r) {
  // handle calls this only for paths that begin with "/api/", which substr needs so as not to
  // throw.
  const std::string_view p = r.path.substr(std::string_view("/api/").size());
  const bool get = r.method == "GET";
  const bool post = r.method == "POST";
  if (p == "font") return get ? font_info(s) : refuse(405, kApiMethod);
  if (p == "map") return get ? char_map(s) : refuse(405, kApiMethod);
  if (p.substr(0, 7) == "glyphs/") return get ? get_range(s, p.substr(7)) : refuse(405, kApiMethod);
  if (p.substr(0, 6) == "glyph/") {
    std::int64_t index = 0;
    if (!path_number(p.substr(6), index)) return refuse(404, kApiNotFound);
    if (index >= glyph_count(s)) return outside(s, index);
    // The index is now below the glyph count, a 32-bit number, so the cast loses nothing.
    const auto i = static_cast<std::uint32_t>(index);
    if (get) return get_glyph(s, i);
    if (r.method == "PUT") return put_glyph(s, i, r.body);
    return refuse(405, kApiMethod);
  }
  if (p == "save") return post ? save(s) : refuse(405, kApiMethod);
  if (p == "reload") return post ? reload(s) : refuse(405, kApiMethod);
  if (p == "revert") {
    if (!post) return refuse(405, kApiMethod);
    // Only memory changes: the font goes back to s.bytes, the content last opened or saved,
    // without reading the file.
    s.changes.clear();
    return font_info(s);
  }
  if (p == "quit") {
    if (!post) return refuse(405, kApiMethod);
    Response q = answer(200, "{\"quit\":true}");
    // Nothing is stopped here; quit is a mark on the answer for the caller to act on.
    q.quit = true;
    return q;
  }
  return refuse(404, kApiNotFound);
}

}  // namespace

// Goes through all of expected whatever the first difference is, so the time taken does not tell
// how much of a guess was right. Unequal lengths set diff at the start: "abcd" against "abc"
// matches in each compared byte and still fails. A missing byte of given is read as NUL.
bool same_token(std::string_view given, std::string_view expected) {
  unsigned diff = given.size() == expected.size() ? 0u : 1u;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const char g = i < given.size() ? given[i] : '\0';
    diff |= static_cast<unsigned char>(g ^ expected[i]);
  }
  return diff == 0;
}

// Loads into a local view first and changes the session only on success, so a failed call leaves
// font, bytes and changes as they were. s.font is valid only as long as s.bytes keeps its buffer:
// replace them together, here.
fon::LoadError open_font(Session& s, std::vector<std::uint8_t> bytes) {
  fon::FontView view;
  // The view points into the vector's buffer, which a move keeps where it is.
  if (const fon::LoadError e = fon::load_font(bytes, view); e != fon::LoadError::none) return e;
  s.bytes = std::move(bytes);
  s.font = view;
  s.changes.clear();
  return fon::LoadError::none;
}

bool saved_bytes(const Session& s, std::vector<std::uint8_t>& out, std::string& error) {
  // With no changes the file is given back byte for byte, without decoding or patching.
  if (s.changes.empty()) {
    out = s.bytes;
    return true;
  }
  // The font decoded for the patch, and the changes as a partial listing of it.
  fon::Font font;
  fon::MemoryReader reader{s.bytes};
  fon::ByteSource src = fon::memory_source(reader);
  if (fon::load_font(src, font) != fon::LoadError::none) {
    error = kApiNoMemory;
    return false;
  }
  const std::int32_t h = std::max(font.header.height, 0);
  Partial part;
  part.height = font.header.height;
  std::int64_t block_size = 0;
  // Two passes over the changes: this one adds up the size of the bitmaps, the later one lays them
  // out one after another in a block of that size.
  for (const auto& [index, g] : s.changes) {
    block_size += fon::row_size(g.width) * h;
  }
  // The changes' bitmaps are addressed by 32-bit offsets, as in the font.
  if (block_size > fon::kMaxBlockSize) {
    error = kApiSaveTooLarge;
    return false;
  }
  // Both allocations report failure by their result; the block starts zeroed, so the loop below
  // sets ink pixels and leaves blank ones alone.
  if (!part.info.reserve_exact(s.changes.size()) ||
      !part.block.resize_zeroed(static_cast<std::size_t>(block_size))) {
    error = kApiNoMemory;
    return false;
  }
  std::int64_t at = 0;
  for (const auto& [index, g] : s.changes) {
    part.glyphs.push_back({index, 0});
    // The glyph's bitmap begins where the previous one ended: at starts at 0 and moves to
    // bitmap_end after each glyph.
    const fon::GlyphInfo info{g.width, static_cast<std::int32_t>(at)};
    part.info.push_back(info);
    const auto w = static_cast<std::size_t>(g.width);
    // A glyph with empty ink writes no pixels, but its width still goes into the patch.
    for (std::int32_t j = 0; j < h && !g.ink.empty(); ++j) {
      for (std::int32_t k = 0; k < g.width; ++k) {
        if (g.ink[static_cast<std::size_t>(j) * w + static_cast<std::size_t>(k)] != 0) {
          fon::pixel_set(part.block.span(), info, j, k);
        }
      }
    }
    at = fon::bitmap_end(info, h);
  }
  PatchResult result;
  PatchFailure failure;
  switch (patch_font(s.bytes, font, part, result, failure)) {
    case PatchError::none:
      out = std::move(result.bytes);
      return true;
    case PatchError::cannot_move:
      error = kApiCannotMove;
      return false;
    // The remaining patch failures share one message; a new PatchError that needs its own words
    // needs its own case.
    default:
      error = kApiSaveTooLarge;
      return false;
  }
}

Response handle(Session& s, const Request& r) {
  // DNS rebinding: a foreign name resolved to 127.0.0.1 still names itself in Host.
  if (!own_authority(s, r.host)) return refuse(403, kApiForeignHost);
  // A page of another site may send requests here; a browser says so in Origin.
  if (!r.origin.empty() && !own_origin(s, r.origin)) return refuse(403, kApiForeignOrigin);
  // Placed before the page and the token check, so the limit holds for every path.
  if (r.body.size() > kMaxBody) return refuse(413, kApiTooLarge);
  if (r.path.substr(0, 5) != "/api/") {
    // Only the page built in: no path ever reaches the file system.
    for (const PageFile& f : s.page) {
      // The path is compared as a whole, so one with anything added, such as a query, finds no
      // page.
      if (f.path != r.path) continue;
      if (r.method != "GET" && r.method != "HEAD") return refuse(405, kApiMethod);
      // HEAD gets the same answer as GET here, body included.
      Response page;
      page.content_type = f.content_type;
      page.body = f.body;
      return page;
    }
    return refuse(404, kApiNotFound);
  }
  // The token is asked for only after the page has been handled, so a browser can load the page
  // without one; every API path needs it, GET included.
  constexpr std::string_view kBearer = "Bearer ";
  const std::string_view auth = r.authorization;
  if (auth.substr(0, kBearer.size()) != kBearer ||
      !same_token(auth.substr(std::min(auth.size(), kBearer.size())), s.token)) {
    return refuse(403, kApiNoToken);
  }
  return api(s, r);
}

}  // namespace kit::edit
