// Checking a listing. glyphpack's reader reads the text, telling where it found each piece; then
// either the text is shown to be the canonical listing of what was read (the quick path, which
// is all a listing as glyphpeek wrote it needs), or every line is classified as a person reading
// it would take it, and the two readings are set against each other section by section.
#include "kit/check/check_listing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/message.h"
#include "fonfile/byte_source.h"
#include "fonfile/fon.h"
#include "kit/check/messages.h"
#include "kit/partial/messages.h"
#include "kit/partial/partial.h"
#include "listing/listing.h"
#include "listing/pack.h"
#include "listing/pixel_scan.h"
#include "listing/read_messages.h"
#include "listing/reader.h"
#include "listing/text_encoding.h"
#include "listing/text_input.h"
#include "listing/writer.h"

namespace kit {

namespace {

using listing::ReadError;
constexpr std::size_t npos = std::string_view::npos;

// The listing's text: what glyphpack's text layer makes of the bytes, but not cut at a Ctrl-Z,
// so that what follows one can still be looked at.
struct Text {
  std::string owned;
  std::string_view view;
  // Where glyphpack's input ends: the first Ctrl-Z, or the end of the text.
  std::size_t end = 0;
};

void make_text(std::span<const std::uint8_t> bytes, Text& t) {
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Mostly neither a Ctrl-Z nor a carriage return: one search settles both.
  if (const char* s = listing::find_ctrl_z_or_cr(raw.data(), raw.data() + raw.size());
      s == raw.data() + raw.size() || *s == '\x1A') {
    t.view = raw;
    t.end = static_cast<std::size_t>(s - raw.data());
    return;
  }
  const std::size_t z = std::min(raw.find('\x1A'), raw.size());
  if (raw.find("\r\n") >= z) {
    // The common case: no line ends to change before the input ends.
    t.view = raw;
    t.end = z;
    return;
  }
  // One pass, as the text layer does it: "\r\r\n" keeps its first carriage return.
  t.owned.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    t.owned += raw[i];
  }
  t.view = t.owned;
  t.end = std::min(t.view.find('\x1A'), t.view.size());
}

// ---- Reading as glyphpack does, and where each piece was found.

// Where the reader stood after each step of a glyph section; npos for a step not reached.
struct Steps {
  std::size_t marker = npos;
  std::size_t width = npos;
  std::size_t pixels = npos;
};

struct ReaderRun {
  ReadError error = ReadError::none;
  // The header value that was not found or was refused, if any.
  bool header_failed = false;
  bool value_refused = false;
  // Header keys read (0 to 3) and where the reader stood after each.
  std::size_t keys = 0;
  std::size_t key_end[3] = {npos, npos, npos};
  fon::Font font;
  std::vector<Steps> steps;
};

struct Observer {
  listing::TextInput* in;
  ReaderRun* run;
  std::size_t text_size;
};

// Where the reader stands in the text.
std::size_t text_pos(const listing::TextInput& in) {
  return static_cast<std::size_t>(listing::text_position(in));
}

void observe(void* ctx, listing::SectionStep step) {
  auto& o = *static_cast<Observer*>(ctx);
  const std::size_t pos = text_pos(*o.in);
  switch (step) {
    case listing::SectionStep::marker:
      o.run->steps.push_back({pos, npos, npos});
      break;
    case listing::SectionStep::width:
      o.run->steps.back().width = pos;
      break;
    case listing::SectionStep::pixels:
      o.run->steps.back().pixels = pos;
      break;
  }
}

// A step record for every glyph the text can hold, but no more than it can.
listing::FontPlace reserve_steps(void* ctx, const fon::FonHeader& h) {
  auto& o = *static_cast<Observer*>(ctx);
  o.run->steps.reserve(std::min<std::size_t>(static_cast<std::size_t>(h.count), o.text_size / 16));
  return listing::FontPlace::memory;
}

void read_as_glyphpack(std::span<const std::uint8_t> bytes, ReaderRun& run) {
  fon::MemoryReader reader{bytes};
  listing::TextInput in;
  if (!listing::open_text_input(in, fon::memory_source(reader))) {
    run.error = ReadError::read_failed;
    return;
  }
  Observer o{&in, &run, bytes.size()};
  const listing::SectionObserver observer{&o, observe};
  listing::PackSink sink;
  sink.ctx = &o;
  sink.open = reserve_steps;
  const listing::PackResult r = listing::pack_listing(in, run.font, sink, &observer);
  run.error = r.error;
  run.header_failed = r.step == listing::PackStep::header;
  run.value_refused = r.value_refused;
  run.keys = r.keys;
  for (std::size_t k = 0; k < r.keys; ++k) run.key_end[k] = static_cast<std::size_t>(r.key_end[k]);
}

// ---- The quick path: the text is the canonical listing of what was read.

bool is_pixel(char c) {
  return c == listing::kInk || c == listing::kBackground;
}

bool has_pixel(std::string_view s) {
  return std::any_of(s.begin(), s.end(), is_pixel);
}

// The first line feed or pixel character from p on, or npos. Eight characters a step: the quick
// path passes over two offset lines a glyph, where a search call per line cost more than the rest.
std::size_t first_lf_or_pixel(std::string_view v, std::size_t p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  // The top bit of each byte of w that is c, exactly (no carries between bytes).
  const auto equal = [](std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & kLow7) + kLow7) | x) & ~kLow7;
  };
  for (; v.size() - p >= 8; p += 8) {
    std::uint64_t w = 0;
    for (std::size_t k = 8; k-- > 0;) w = w << 8 | static_cast<unsigned char>(v[p + k]);
    const std::uint64_t m =
        equal(w, '\n') | equal(w, listing::kInk) | equal(w, listing::kBackground);
    if (m != 0) return p + static_cast<std::size_t>(std::countr_zero(m)) / 8;
  }
  for (; p < v.size(); ++p) {
    if (v[p] == '\n' || is_pixel(v[p])) return p;
  }
  return std::string_view::npos;
}

// ---- Lines as a person reads them.

enum class Kind : std::uint8_t { blank, marker, key, label, row, note };
enum Key : std::uint8_t { kCount, kHeight, kSpacing, kWidth };
constexpr std::string_view kKeyNames[] = {"number of glyphs", "height", "spacing", "width"};
constexpr std::string_view kReaderKeys[] = {listing::kCountKey, listing::kHeightKey,
                                            listing::kSpacingKey, listing::kWidthKey};

// A Ctrl-Z shows as nothing in most editors, so a person does not see it in a line.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\x1A';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
bool starts_ci(std::string_view s, std::string_view lower_prefix) {
  if (s.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (lower(s[i]) != lower_prefix[i]) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Characters that draw a row: the two pixel characters, what people draw ink with otherwise,
// and spaces drawn as background.
bool draws(char c) {
  return c == '#' || c == '.' || c == ' ' || c == 'X' || c == 'x' || c == '@' || c == '*' ||
         c == 'O' || c == 'o';
}

// Characters of other scripts that people draw rows with: a middle dot for '.', blocks and
// bullets for '#'. Each is one column of the row as it shows.
constexpr std::string_view kLookAlikes[] = {"\xC2\xB7",     "\xE2\x80\xA2", "\xE2\x96\x88",
                                            "\xE2\x96\xA0", "\xE2\x96\xA1", "\xE2\x97\x8F"};

std::size_t look_alike_at(std::string_view s, std::size_t i) {
  for (const std::string_view a : kLookAlikes) {
    if (s.substr(i, a.size()) == a) return a.size();
  }
  return 0;
}

// A row: drawing characters, tabs between them, and look-alikes.
bool all_drawn(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (draws(s[i]) || s[i] == '\t') {
      ++i;
    } else if (const std::size_t n = look_alike_at(s, i)) {
      i += n;
    } else {
      return false;
    }
  }
  return true;
}

// The columns a row shows: a tab is none, a look-alike one.
std::size_t columns(std::string_view row) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const auto c = static_cast<unsigned char>(row[i]);
    if (c != '\t' && (c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// How a warning names a character in a row that is no pixel.
std::string foreign_name(std::string_view row, std::size_t i) {
  if (row[i] == '\t') return "a tab";
  if (const std::size_t n = look_alike_at(row, i)) {
    std::string name = "'" + std::string(row.substr(i, n)) + "'";
    return row.substr(i, n) == kLookAlikes[0] ? name + " (a middle dot, not the full stop '.')"
                                              : name;
  }
  return "'" + std::string(1, row[i]) + "'";
}

// The first word of a marker, "glyph" in any case, or misspelt by one letter or by two
// neighbours swapped ("Glpyh"): glyphpack finds only the exact word, and check says so.
bool glyph_word(std::string_view w) {
  constexpr std::string_view kWord = "glyph";
  if (w.size() != kWord.size()) return false;
  std::size_t diff[2] = {0, 0};
  std::size_t n = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char c = w[i] >= 'A' && w[i] <= 'Z' ? static_cast<char>(w[i] - 'A' + 'a') : w[i];
    if (c != kWord[i]) {
      if (n == 2) return false;
      diff[n++] = i;
    }
  }
  if (n < 2) return n == 0 || w[0] == 'G' || w[0] == 'g';
  const auto lower = [&](std::size_t i) {
    return w[i] >= 'A' && w[i] <= 'Z' ? static_cast<char>(w[i] - 'A' + 'a') : w[i];
  };
  return diff[1] == diff[0] + 1 && lower(diff[0]) == kWord[diff[1]] &&
         lower(diff[1]) == kWord[diff[0]];
}

struct Line {
  Kind kind = Kind::blank;
  Key key = kCount;
  std::uint64_t index = 0;  // a marker's index
};

Line classify(std::string_view raw) {
  const std::string_view s = trim(raw);
  Line l;
  if (s.empty()) return l;
  if (s.size() > 5 && glyph_word(s.substr(0, 5)) && (s[5] == ' ' || s[5] == '\t')) {
    std::size_t i = 5;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && is_digit(s[i])) {
      l.kind = Kind::marker;
      for (; i < s.size() && is_digit(s[i]); ++i) {
        l.index = std::min<std::uint64_t>(l.index * 10 + static_cast<std::uint64_t>(s[i] - '0'),
                                          std::uint64_t{1} << 40);
      }
      return l;
    }
  }
  for (std::uint8_t k = 0; k < 4; ++k) {
    if (starts_ci(s, kKeyNames[k]) &&
        (s.size() == kKeyNames[k].size() || !is_letter(s[kKeyNames[k].size()]))) {
      l.kind = Kind::key;
      l.key = static_cast<Key>(k);
      return l;
    }
  }
  if (starts_ci(s, "offset") || s.starts_with("====") || (s.size() == 5 && starts_ci(s, "empty"))) {
    l.kind = Kind::label;
    return l;
  }
  if (all_drawn(s)) {
    l.kind = Kind::row;
    return l;
  }
  l.kind = Kind::note;
  return l;
}

// The number a key line plainly shows.
struct Shown {
  bool present = false;
  bool sign = false;
  bool hex = false;
  std::uint64_t value = 0;  // saturates far beyond 32 bits
  std::string_view digits;
};

// Where the key's name first stands in the line, in any case.
std::size_t find_ci(std::string_view line, std::string_view lower_name) {
  for (std::size_t j = 0; j + lower_name.size() <= line.size(); ++j) {
    if (starts_ci(line.substr(j), lower_name)) return j;
  }
  return npos;
}

Shown shown_value(std::string_view line, Key key) {
  const std::size_t at = find_ci(line, kKeyNames[key]);
  std::string_view s = at == npos ? std::string_view() : line.substr(at + kKeyNames[key].size());
  Shown v;
  while (!s.empty() && (is_space(s.front()) || s.front() == ':')) s.remove_prefix(1);
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    v.sign = s.front() == '-';
    s.remove_prefix(1);
  }
  std::size_t n = 0;
  while (n < s.size() && is_digit(s[n])) ++n;
  if (n == 0) return v;
  v.present = true;
  v.digits = s.substr(0, n);
  for (const char c : v.digits) {
    v.value = std::min<std::uint64_t>(v.value * 10 + static_cast<std::uint64_t>(c - '0'),
                                      std::uint64_t{1} << 40);
  }
  v.hex = n == 1 && s[0] == '0' && s.size() > 1 && (s[1] == 'x' || s[1] == 'X');
  return v;
}

std::string decimal(std::int64_t v) {
  return std::to_string(v);
}

// ---- Reading a partial listing as glyphkit patch does.

struct PartialRun {
  std::size_t height_end = npos;
  std::int32_t height = -1;  // below 1 when refused
  std::vector<Steps> steps;
  std::vector<std::uint32_t> index;
  std::vector<std::int32_t> width;  // -1 where it was not taken
  // patch's own verdict: its failure line without the file's name, and the line it names.
  bool ok = true;
  std::string error;
  std::size_t error_line = 0;
};

void read_as_patch(std::span<const std::uint8_t> bytes, PartialRun& run) {
  Partial part;
  PartialFailure failure;
  const std::span<const char> chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  run.ok = read_partial(chars, part, failure) == PartialError::none;
  if (!run.ok) {
    // patch's line without the file's name and line in front.
    run.error = partial_message("", failure, part.height).substr(file_at("", failure.line).size());
    run.error_line = failure.line;
  }

  // The same steps again, to learn where each piece was found.
  fon::MemoryReader reader{bytes};
  listing::TextInput in;
  if (!listing::open_text_input(in, fon::memory_source(reader))) return;
  std::string_view after;
  if (listing::find_key(in, listing::kHeightKey, after) != listing::ReadStatus::ok) return;
  run.height_end = text_pos(in);
  const std::optional<std::int32_t> h = listing::read_number(after);
  run.height = h ? *h : -1;
  if (run.height < 1) return;
  fon::Buffer<std::uint8_t> block;
  std::int64_t block_end = 0;
  while (listing::find_key(in, listing::kGlyphMarker, after) == listing::ReadStatus::ok) {
    if (after.empty() || !is_digit(after[0])) continue;
    std::uint64_t index = 0;
    for (std::size_t k = 0; k < after.size() && is_digit(after[k]) && index <= UINT32_MAX; ++k) {
      index = index * 10 + static_cast<std::uint64_t>(after[k] - '0');
    }
    if (index > UINT32_MAX) return;
    run.steps.push_back({text_pos(in), npos, npos});
    run.index.push_back(static_cast<std::uint32_t>(index));
    run.width.push_back(-1);
    if (listing::find_key(in, listing::kWidthKey, after) != listing::ReadStatus::ok) return;
    run.steps.back().width = text_pos(in);
    const std::optional<std::int32_t> w = listing::read_number(after);
    if (!w || *w < 0) return;
    const fon::GlyphInfo g{*w, static_cast<std::int32_t>(block_end)};
    const std::int64_t end = fon::bitmap_end(g, run.height);
    if (end > fon::kMaxBlockSize) return;
    run.width.back() = *w;
    if (g.width != 0 && listing::read_pixels(in, g, run.height, static_cast<std::size_t>(end),
                                             block) != ReadError::none) {
      return;
    }
    run.steps.back().pixels = text_pos(in);
    block_end = end;
  }
}

// ---- The thorough path.

struct Section {
  std::size_t marker_line = 0;  // 0-based
  std::size_t end_line = 0;     // the next marker's line, or the number of lines
  std::uint64_t index = 0;
  bool read = false;  // a glyph's marker was found in it
};

struct Analysis {
  const Text& t;
  const ReaderRun& r;
  CheckResult& out;
  std::vector<std::size_t> starts;  // line starts
  std::vector<Section> sections;
  // (index, section) for every section, sorted: the first of an index is its own section.
  std::vector<std::pair<std::uint64_t, std::size_t>> by_index;
  std::size_t first_marker = 0;  // line of the first section, or the number of lines
  std::int32_t count = 0;
  std::int32_t height = 0;

  Analysis(const Text& text, const ReaderRun& run, CheckResult& result)
      : t(text), r(run), out(result) {}

  std::size_t lines() const { return starts.size(); }
  std::string_view line(std::size_t i) const {
    const std::size_t b = starts[i];
    std::size_t e = i + 1 < starts.size() ? starts[i + 1] - 1 : t.view.size();
    if (i + 1 == starts.size() && e > b && t.view[e - 1] == '\n') --e;
    return t.view.substr(b, e - b);
  }
  // The line that holds text position p.
  std::size_t line_of(std::size_t p) const {
    return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), p) -
                                    starts.begin()) -
           1;
  }
  // The line of the piece the reader last read, which ends at p.
  std::size_t line_before(std::size_t p) const { return line_of(p == 0 ? 0 : p - 1); }
  std::size_t section_of(std::size_t line_no) const {
    const auto it =
        std::upper_bound(sections.begin(), sections.end(), line_no,
                         [](std::size_t l, const Section& s) { return l < s.marker_line; });
    return it == sections.begin() ? npos : static_cast<std::size_t>(it - sections.begin()) - 1;
  }

  void warn(std::size_t line_no, std::optional<std::uint32_t> glyph, std::string text) {
    out.warnings.push_back({line_no + 1, glyph, std::move(text)});
  }

  void index_lines() {
    starts.push_back(0);
    for (std::size_t p = t.view.find('\n'); p != npos; p = t.view.find('\n', p + 1)) {
      if (p + 1 < t.view.size()) starts.push_back(p + 1);
    }
    if (t.view.empty()) starts.clear();
    if (starts.empty()) starts.push_back(0);
    first_marker = lines();
    for (std::size_t i = 0; i < lines(); ++i) {
      const Line l = classify(line(i));
      if (l.kind != Kind::marker) continue;
      if (l.index == 0) hex_marker(i);
      if (sections.empty()) first_marker = i;
      if (!sections.empty()) sections.back().end_line = i;
      sections.push_back({i, lines(), l.index, false});
    }
  }

  // "Glyph 0x41": the readers take the 0 and stop at the x.
  void hex_marker(std::size_t i) {
    const std::string_view s = trim(line(i));
    std::size_t p = 5;
    while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
    while (p < s.size() && s[p] == '0') ++p;
    if (p >= s.size() || (s[p] != 'x' && s[p] != 'X')) return;
    const std::size_t first = ++p;
    std::uint64_t value = 0;
    for (; p < s.size() && p - first < 8; ++p) {
      const char c = s[p];
      const int d = is_digit(c)            ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) break;
      value = value * 16 + static_cast<std::uint64_t>(d);
    }
    if (p == first) return;
    warn(i, std::nullopt,
         common::fill_message(kCheckHexMarker,
                              {s.substr(0, p), decimal(static_cast<std::int64_t>(value))}));
  }

  // Why the reader did not take `key` from line i, when a reason is known; empty otherwise.
  std::string why_unseen(std::size_t i, std::string_view key, std::string_view written) const {
    const std::size_t b = starts[i];
    if (b >= t.end) {
      return common::fill_message(kCheckAfterCtrlZ,
                                  {decimal(static_cast<std::int64_t>(line_of(t.end)) + 1)});
    }
    const std::string_view l = line(i);
    const bool last =
        i + 1 == lines() && (t.end == t.view.size()) && (t.view.empty() || t.view.back() != '\n');
    const std::size_t at = l.find(key);
    if (at == npos) return common::fill_message(kCheckWritten, {written, key});
    if (at / listing::kMaxPiece != (at + key.size() - 1) / listing::kMaxPiece) {
      return std::string(kCheckSplitKey);
    }
    if (last && l.size() - (at / listing::kMaxPiece) * listing::kMaxPiece < listing::kMaxPiece) {
      return std::string(kCheckLastLine);
    }
    return {};
  }

  // The key's text as written on a key line, up to its value.
  std::string_view written_key(std::size_t i, Key key) const {
    std::string_view s = trim(line(i));
    std::size_t n = kKeyNames[key].size();
    while (n < s.size() && s[n] == ' ' && n + 1 < s.size() && s[n + 1] == ':') ++n;
    if (n < s.size() && s[n] == ':') ++n;
    return s.substr(0, n);
  }

  std::string with_cause(std::string text, const std::string& cause) const {
    if (!cause.empty()) text.append(" (").append(cause).append(")");
    return text;
  }

  // The first key line of its kind in the header, or npos.
  std::size_t shown_key_line(Key key) const {
    for (std::size_t i = 0; i < first_marker; ++i) {
      const Line l = classify(line(i));
      if (l.kind == Kind::key && l.key == key) return i;
    }
    return npos;
  }

  // A number the reader read against the one the line shows; true when they agree.
  bool same_number(std::size_t i, Key key, std::int64_t read, std::optional<std::uint32_t> glyph) {
    const Shown v = shown_value(line(i), key);
    if (!v.present) {
      warn(i, glyph, common::fill_message(kCheckNoNumber, {kReaderKeys[key], decimal(read)}));
      return false;
    }
    if (v.sign && v.value != 0) {
      warn(i, glyph, common::fill_message(kCheckSign, {decimal(read)}));
      return false;
    }
    if (v.value > static_cast<std::uint64_t>(INT32_MAX)) {
      warn(i, glyph, common::fill_message(kCheckWraps, {v.digits, decimal(read)}));
      return false;
    }
    if (v.hex) {
      warn(i, glyph, common::fill_message(kCheckHex, {decimal(read)}));
      return false;
    }
    if (static_cast<std::int64_t>(v.value) != read) {
      warn(i, glyph, common::fill_message(kCheckOtherNumber, {decimal(read)}));
      return false;
    }
    return true;
  }

  // ---- Header.

  // False when the reader stopped in the header.
  bool header() {
    const fon::FonHeader& h = r.font.header;
    const std::int32_t values[] = {h.count, h.height, h.spacing};
    for (std::size_t k = 0; k < 3; ++k) {
      const Key key = static_cast<Key>(k);
      std::size_t shown = shown_key_line(key);
      if (shown == npos) {
        // A key that is not at the start of its line still shows plainly.
        for (std::size_t i = 0; i < first_marker && shown == npos; ++i) {
          if (find_ci(line(i), kKeyNames[k]) != npos) shown = i;
        }
      }
      if (r.keys <= k) {
        // Not found: glyphpack stops here.
        const std::string_view stop = error_text(r.error);
        if (shown == npos) {
          warn(lines() - 1, std::nullopt,
               common::fill_message(kCheckNoKeyLine, {kReaderKeys[k], stop}));
        } else {
          std::string cause = why_unseen(shown, kReaderKeys[k], written_key(shown, key));
          if (cause.empty() && k > 0 && r.key_end[k - 1] != npos &&
              shown <= line_before(r.key_end[k - 1])) {
            cause = shown == line_before(r.key_end[k - 1])
                        ? common::fill_message(kCheckSameLine, {kReaderKeys[k - 1]})
                        : common::fill_message(kCheckKeyOrder, {kReaderKeys[k - 1]});
          }
          warn(shown, std::nullopt,
               with_cause(common::fill_message(kCheckKeyUnseen, {kReaderKeys[k], stop}), cause));
        }
        return false;
      }
      const std::size_t read_line = line_before(r.key_end[k]);
      if (shown == npos) {
        warn(read_line, std::nullopt,
             common::fill_message(kCheckKeyInNote, {kReaderKeys[k], decimal(values[k])}));
      } else if (shown != read_line) {
        std::string cause = why_unseen(shown, kReaderKeys[k], written_key(shown, key));
        warn(shown, std::nullopt,
             with_cause(common::fill_message(
                            kCheckKeyElsewhere,
                            {kReaderKeys[k], decimal(static_cast<std::int64_t>(read_line) + 1),
                             decimal(values[k])}),
                        cause));
      } else {
        same_number(shown, key, values[k], std::nullopt);
      }
      if (r.keys == k + 1 && r.value_refused) {
        warn(read_line, std::nullopt,
             common::fill_message(kCheckRefused, {decimal(values[k]), error_text(r.error)}));
        return false;
      }
    }
    return true;
  }

  static std::string_view error_text(ReadError e) {
    std::string_view m = listing::read_error_line(e);
    if (m.starts_with("Error: ")) m.remove_prefix(7);
    return m;
  }

  // ---- Glyph sections.

  // Reports the pixels of glyph i, read from its own section s.
  void pixels(std::uint32_t i, std::int32_t width, const Section& s, std::size_t width_line,
              const Steps& st) {
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    const std::size_t begin = st.width;
    const std::size_t end = st.pixels == npos ? t.end : st.pixels;
    const std::size_t before = out.warnings.size();
    // Rows drawn before the width line are not read.
    for (std::size_t l = s.marker_line + 1; l < width_line; ++l) {
      if (classify(line(l)).kind == Kind::row && has_pixel(line(l))) {
        warn(l, i, std::string(kCheckRowBeforeWidth));
        break;
      }
    }
    if (w == 0) {
      for (std::size_t l = width_line + 1; l < s.end_line; ++l) {
        if (classify(line(l)).kind == Kind::row) {
          warn(l, i, std::string(kCheckRowsWidthZero));
          break;
        }
      }
      return;
    }
    std::uint32_t rows = 0;
    std::size_t expected_end = npos;  // right behind the last pixel of row h
    std::size_t last_row_line = width_line;
    bool shifted = false;
    for (std::size_t l = width_line + 1; l < s.end_line; ++l) {
      const std::string_view text = line(l);
      const std::size_t at = starts[l];
      const Kind kind = classify(text).kind;
      if (kind == Kind::row) {
        ++rows;
        if (rows > h) {
          warn(l, i, common::fill_message(kCheckExtraRows, {decimal(h)}));
          break;
        }
        last_row_line = l;
        const std::string_view drawn = trim(text);
        const std::size_t n = columns(drawn);
        const auto foreign =
            std::find_if(drawn.begin(), drawn.end(), [](char c) { return !is_pixel(c); });
        if (foreign != drawn.end()) {
          const std::size_t taken =
              static_cast<std::size_t>(std::count_if(drawn.begin(), drawn.end(), is_pixel));
          warn(l, i,
               common::fill_message(
                   kCheckForeignInRow,
                   {foreign_name(drawn, static_cast<std::size_t>(foreign - drawn.begin())),
                    count_of(static_cast<std::int64_t>(taken), "pixel", "pixels")}));
        }
        if (n != w) {
          const bool last = rows == h;
          std::string text_w = common::fill_message(
              kCheckRowLength,
              {decimal(rows), count_of(static_cast<std::int64_t>(n), "pixel", "pixels"),
               decimal(w)});
          if (!last && !shifted) text_w.append(kCheckRowsShifted);
          if (last && n < w) text_w.append(kCheckTakesFromNext);
          if (last && n > w) text_w.append(kCheckExtraIgnored);
          warn(l, i, std::move(text_w));
          shifted = true;
        }
        if (rows == h) {
          const std::size_t lead = static_cast<std::size_t>(text.find_first_not_of(" \t\r"));
          expected_end = at + lead + n;
        }
      } else if (at >= begin && at < end && has_pixel(text)) {
        const auto n = std::count_if(text.begin(), text.end(), is_pixel);
        warn(l, i,
             common::fill_message(kCheckPixelsInNote,
                                  {count_of(n, "pixel character", "pixel characters")}));
      }
    }
    if (rows < h) {
      std::string text_r =
          common::fill_message(kCheckFewRows, {decimal(rows), count_of(h, "row", "rows")});
      if (st.pixels != npos && line_before(end) >= s.end_line) {
        text_r.append(common::fill_message(
            kCheckPixelsFrom, {decimal(static_cast<std::int64_t>(line_before(end)) + 1)}));
      }
      warn(last_row_line, i, std::move(text_r));
    }
    if (out.warnings.size() == before && st.pixels != npos && end != expected_end) {
      warn(line_before(end), i, std::string(kCheckPixelsDiffer));
    }
  }

  // Reports glyph i, whose marker was found in its own section s.
  void own_section(std::uint32_t i, std::int32_t w, const Section& s, const Steps& st) {
    std::size_t width_line = npos;
    for (std::size_t l = s.marker_line + 1; l < s.end_line && width_line == npos; ++l) {
      const Line k = classify(line(l));
      if (k.kind == Kind::key && k.key == kWidth) width_line = l;
    }
    if (st.width == npos) return;  // the failure says why
    const std::size_t read_line = line_before(st.width);
    if (width_line == npos) {
      if (read_line < s.end_line) {
        warn(read_line, i, common::fill_message(kCheckWidthInNote, {decimal(w)}));
      } else {
        warn(s.marker_line, i,
             common::fill_message(kCheckNoWidthLine,
                                  {decimal(static_cast<std::int64_t>(read_line) + 1)}));
      }
      return;
    }
    if (read_line != width_line) {
      const std::string cause =
          why_unseen(width_line, listing::kWidthKey, written_key(width_line, kWidth));
      if (read_line < width_line) {
        warn(read_line, i, common::fill_message(kCheckWidthInNote, {decimal(w)}));
      } else {
        warn(width_line, i,
             with_cause(common::fill_message(kCheckWidthElsewhere,
                                             {decimal(static_cast<std::int64_t>(read_line) + 1)}),
                        cause));
      }
      return;
    }
    if (w < 0) {
      // The width could not be taken.
      same_number(width_line, kWidth, 0, i);
      return;
    }
    if (!same_number(width_line, kWidth, w, i)) return;
    pixels(i, w, s, width_line, st);
  }

  // Glyph i was read from somewhere else than its own section; the first of a run explains.
  void misplaced(std::uint32_t i, const Steps& st, bool follows) {
    if (follows) return;
    const std::size_t read_line = line_before(st.marker);
    const std::string where = decimal(static_cast<std::int64_t>(read_line) + 1);
    const std::int64_t o = own(i);
    if (o < 0) {
      // The line as shown, its controls made visible.
      std::string shown(trim(line(read_line)).substr(0, 40));
      for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
      }
      warn(read_line, i, common::fill_message(kCheckNoSection, {marker_text(i), shown}));
      return;
    }
    const Section& s = sections[static_cast<std::size_t>(o)];
    if (s.marker_line > read_line) {
      warn(read_line, i,
           common::fill_message(
               kCheckMarkerEarly,
               {marker_text(i), decimal(static_cast<std::int64_t>(s.marker_line) + 1)}));
      return;
    }
    warn(s.marker_line, i,
         with_cause(common::fill_message(kCheckPassedOver, {marker_text(i), where}),
                    passed_cause(i, s)));
  }

  std::string marker_text(std::uint32_t i) const {
    return std::string(listing::kGlyphMarker) + std::to_string(i);
  }

  // Why the reader passed over the section s of glyph i.
  std::string passed_cause(std::uint32_t i, const Section& s) const {
    std::string cause = why_unseen(s.marker_line, marker_text(i),
                                   trim(line(s.marker_line)).substr(0, marker_length(s)));
    if (!cause.empty()) return cause;
    if (i > 0 && i - 1 < r.steps.size()) {
      const Steps& prev = r.steps[i - 1];
      if (prev.marker > starts[s.marker_line]) {
        return common::fill_message(
            kCheckReadPast,
            {decimal(i - 1), decimal(static_cast<std::int64_t>(line_before(prev.marker)) + 1)});
      }
      const std::size_t reached = prev.pixels != npos ? prev.pixels : prev.width;
      if (reached != npos && reached > starts[s.marker_line]) {
        return common::fill_message(kCheckRanInto, {decimal(i - 1)});
      }
    }
    return std::string(kCheckOutOfOrder);
  }

  std::size_t marker_length(const Section& s) const {
    const std::string_view l = trim(line(s.marker_line));
    std::size_t n = 5;
    while (n < l.size() && (l[n] == ' ' || l[n] == '\t')) ++n;
    while (n < l.size() && is_digit(l[n])) ++n;
    return n;
  }

  // Why glyphpack stopped in glyph sections.
  void failure() {
    const std::size_t k = r.steps.size();
    const std::string_view stop = error_text(r.error);
    const std::size_t last = lines() - 1;
    if (k == 0 && r.error != ReadError::unexpected_eof) {
      warn(line_before(r.key_end[0]), std::nullopt,
           common::fill_message(kCheckRefused, {decimal(r.font.header.count), stop}));
      return;
    }
    if (r.error == ReadError::unexpected_eof && (k == 0 || r.steps[k - 1].pixels != npos)) {
      // The marker of glyph k was not found.
      const auto i = static_cast<std::uint32_t>(k);
      const std::int64_t o = own(i);
      if (o < 0) {
        warn(last, i, common::fill_message(kCheckNoSectionEnd, {marker_text(i), stop}));
      } else {
        const Section& s = sections[static_cast<std::size_t>(o)];
        warn(s.marker_line, i,
             with_cause(common::fill_message(kCheckStops, {stop}), passed_cause(i, s)));
      }
      return;
    }
    const auto i = static_cast<std::uint32_t>(k - 1);
    const Steps& st = r.steps[k - 1];
    const std::size_t sec = section_of(line_before(st.marker));
    if (st.width == npos) {
      std::size_t width_line = npos;
      if (sec != npos) {
        for (std::size_t l = sections[sec].marker_line + 1; l < sections[sec].end_line; ++l) {
          const Line c = classify(line(l));
          if (c.kind == Kind::key && c.key == kWidth) {
            width_line = l;
            break;
          }
        }
      }
      if (width_line == npos) {
        warn(sec != npos ? sections[sec].marker_line : last, i,
             common::fill_message(kCheckNoWidthEnd, {stop}));
      } else {
        warn(width_line, i,
             with_cause(
                 common::fill_message(kCheckStops, {stop}),
                 why_unseen(width_line, listing::kWidthKey, written_key(width_line, kWidth))));
      }
      return;
    }
    if (r.error == ReadError::unexpected_eof) {
      std::string cause;
      if (t.end < t.view.size()) {
        cause = common::fill_message(kCheckAfterCtrlZ,
                                     {decimal(static_cast<std::int64_t>(line_of(t.end)) + 1)});
      }
      warn(line_before(t.end), i, with_cause(common::fill_message(kCheckPixelsEnd, {stop}), cause));
      return;
    }
    // An invalid width, or a bitmap beyond 32-bit sizes.
    warn(line_before(st.width), i, common::fill_message(kCheckWidthRefused, {stop}));
  }

  // The first section shown for glyph index x, or -1.
  std::int64_t own(std::uint64_t x) const {
    const auto it =
        std::lower_bound(by_index.begin(), by_index.end(), std::pair{x, std::size_t{0}});
    return it != by_index.end() && it->first == x ? static_cast<std::int64_t>(it->second) : -1;
  }

  void glyphs() {
    count = r.font.header.count;
    height = r.font.header.height;
    for (std::size_t j = 0; j < sections.size(); ++j) by_index.emplace_back(sections[j].index, j);
    std::sort(by_index.begin(), by_index.end());
    bool off_track = false;
    std::uint32_t run_first = 0;
    std::size_t run_line = 0;
    const auto close_run = [&](std::uint32_t next) {
      if (off_track && next > run_first + 1) {
        warn(run_line, run_first + 1, common::fill_message(kCheckRunAfter, {decimal(next - 1)}));
      }
      off_track = false;
    };
    for (std::size_t k = 0; k < r.steps.size(); ++k) {
      const auto i = static_cast<std::uint32_t>(k);
      const Steps& st = r.steps[k];
      const std::size_t read_line = line_before(st.marker);
      const std::size_t sec = section_of(read_line);
      if (sec != npos && sections[sec].marker_line == read_line) {
        sections[sec].read = true;
      }
      const std::int64_t o = own(i);
      if (o >= 0 && static_cast<std::size_t>(o) == sec && sections[sec].marker_line == read_line) {
        close_run(i);
        own_section(i, k < r.font.glyphs.size() ? r.font.glyphs[k].width : -1, sections[sec], st);
      } else {
        const std::size_t before = out.warnings.size();
        misplaced(i, st, off_track);
        if (!off_track) {
          off_track = true;
          run_first = i;
          run_line = out.warnings.size() > before ? out.warnings.back().where - 1 : read_line;
        }
      }
    }
    close_run(static_cast<std::uint32_t>(r.steps.size()));
    if (r.error != ReadError::none) failure();

    // Sections that nothing was read from.
    for (std::size_t j = 0; j < sections.size(); ++j) {
      const Section& s = sections[j];
      if (s.read) continue;
      const auto glyph = static_cast<std::uint32_t>(std::min<std::uint64_t>(s.index, UINT32_MAX));
      if (s.index >= static_cast<std::uint64_t>(count)) {
        warn(s.marker_line, glyph, common::fill_message(kCheckBeyondCount, {decimal(count)}));
      } else if (const std::int64_t o = own(s.index);
                 o != static_cast<std::int64_t>(j) && sections[static_cast<std::size_t>(o)].read) {
        const std::size_t first = sections[static_cast<std::size_t>(o)].marker_line;
        warn(s.marker_line, glyph,
             common::fill_message(kCheckRepeated, {decimal(static_cast<std::int64_t>(first) + 1)}));
      }
    }
  }

  // A partial listing: its height, then its sections in the order they stand.
  void run_partial(const PartialRun& p) {
    index_lines();
    if (t.end < t.view.size()) ctrl_z(!p.ok);
    const std::size_t first = out.warnings.size();
    partial(p);
    // The warnings speak of the program that reads the text.
    for (std::size_t k = first; k < out.warnings.size(); ++k) {
      std::string& text = out.warnings[k].text;
      for (std::size_t at = text.find(kGlyphpack); at != npos;
           at = text.find(kGlyphpack, at + kPatch.size())) {
        text.replace(at, kGlyphpack.size(), kPatch);
      }
    }
  }

  static constexpr std::string_view kGlyphpack = "glyphpack";
  static constexpr std::string_view kPatch = "glyphkit patch";

  void partial(const PartialRun& p) {
    const std::string stop = common::fill_message(kCheckPatchStops, {p.error});
    const std::size_t stop_line = p.error_line > 0 ? p.error_line - 1 : lines() - 1;
    std::size_t shown = shown_key_line(kHeight);
    if (p.height_end == npos) {
      const std::string cause =
          shown == npos ? std::string()
                        : why_unseen(shown, listing::kHeightKey, written_key(shown, kHeight));
      warn(shown == npos ? stop_line : shown, std::nullopt, with_cause(stop, cause));
      return;
    }
    const std::size_t read_line = line_before(p.height_end);
    if (shown == npos) {
      warn(read_line, std::nullopt,
           common::fill_message(kCheckKeyInNote, {listing::kHeightKey, decimal(p.height)}));
    } else if (shown != read_line) {
      warn(shown, std::nullopt,
           with_cause(common::fill_message(
                          kCheckKeyElsewhere,
                          {listing::kHeightKey, decimal(static_cast<std::int64_t>(read_line) + 1),
                           decimal(p.height)}),
                      why_unseen(shown, listing::kHeightKey, written_key(shown, kHeight))));
    } else {
      same_number(shown, kHeight, p.height, std::nullopt);
    }
    height = p.height;
    if (height >= 1) {
      for (std::size_t k = 0; k < p.steps.size(); ++k) {
        const Steps& st = p.steps[k];
        const std::size_t at = line_before(st.marker);
        const std::size_t sec = section_of(at);
        if (sec != npos && sections[sec].marker_line == at && sections[sec].index == p.index[k]) {
          sections[sec].read = true;
          own_section(p.index[k], p.width[k], sections[sec], st);
        } else {
          warn(at, p.index[k], common::fill_message(kCheckMarkerInNote, {marker_text(p.index[k])}));
        }
      }
      // Sections passed over before patch stopped, or in a listing it read whole.
      const std::size_t reached = p.ok ? lines() : stop_line;
      for (const Section& s : sections) {
        if (s.read || s.marker_line >= reached || s.index > UINT32_MAX) continue;
        const auto i = static_cast<std::uint32_t>(s.index);
        std::string cause = why_unseen(s.marker_line, marker_text(i),
                                       trim(line(s.marker_line)).substr(0, marker_length(s)));
        // Else the section read last before it may have run into it.
        const std::size_t at = starts[s.marker_line];
        const auto next =
            std::upper_bound(p.steps.begin(), p.steps.end(), at,
                             [](std::size_t pos, const Steps& st) { return pos < st.marker; });
        if (cause.empty() && next != p.steps.begin()) {
          const Steps& last = *std::prev(next);
          const std::size_t reached = last.pixels != npos ? last.pixels : last.width;
          if (reached != npos && reached > at) {
            cause = common::fill_message(
                kCheckRanInto,
                {decimal(p.index[static_cast<std::size_t>(next - p.steps.begin()) - 1])});
          }
        }
        warn(s.marker_line, i, with_cause(std::string(kCheckSectionUnread), cause));
      }
    }
    if (!p.ok) warn(stop_line, std::nullopt, stop);
  }

  void run() {
    index_lines();
    if (t.end < t.view.size()) {
      ctrl_z(r.error == ReadError::unexpected_eof || (r.error != ReadError::none && r.keys < 3));
    }
    if (!header()) return;
    glyphs();
  }

  // A Ctrl-Z that cuts off something a person would take as part of the listing.
  void ctrl_z(bool failed) {
    const std::size_t z = line_of(t.end);
    bool matters = failed;
    for (std::size_t i = z + 1; i < lines() && !matters; ++i) {
      const Kind k = classify(line(i)).kind;
      matters = k == Kind::marker || k == Kind::key;
    }
    if (matters) warn(z, std::nullopt, std::string(kCheckCtrlZ));
  }
};

// ---- The quick path.

// True when the text is, after a banner of plain notes, the canonical listing of the font read,
// its offset lines aside, and the reader found every piece where the canonical listing has it.
// The marker, rule and width lines of a glyph's canonical section, counted up from the glyph
// before rather than formatted anew: most glyphs change a digit or two of the marker line.
struct SectionHead {
  char text[128];
  std::size_t len = 0;
  std::size_t marker_len = 0;  // "Glyph N (0xH...)\n"
  std::size_t digits = 0;      // of N
  std::size_t hex_at = 0;      // where the hexadecimal digits start
  std::int32_t index = 0;
  std::int32_t width = 0;

  void set(std::int32_t i, std::int32_t w) {
    index = i;
    char* q = listing::put_marker(text, i);
    digits = static_cast<std::size_t>(q - text) - listing::kGlyphMarker.size();
    std::memcpy(q, " (0x", 4);
    hex_at = static_cast<std::size_t>(q + 4 - text);
    q = listing::put_hex(q + 4, static_cast<std::uint32_t>(i), 2);
    *q++ = ')';
    *q++ = '\n';
    marker_len = static_cast<std::size_t>(q - text);
    std::memcpy(q, listing::kRule.data(), listing::kRule.size());
    q += listing::kRule.size();
    *q++ = '\n';
    set_width(w);
  }
  void set_width(std::int32_t w) {
    width = w;
    char* q = text + marker_len + listing::kRule.size() + 1;
    q = listing::put_key_value(q, listing::kWidthKey, w);
    *q++ = '\n';
    len = static_cast<std::size_t>(q - text);
  }
  // Glyph index + 1, w pixels wide.
  void next(std::int32_t w) {
    // In place while no digit is added; 9, 99, ... and FF, FFF, ... are formatted anew.
    std::size_t d = listing::kGlyphMarker.size() + digits;
    while (d > listing::kGlyphMarker.size() && text[d - 1] == '9') text[--d] = '0';
    std::size_t x = marker_len - 2;
    while (x > hex_at && text[x - 1] == 'F') text[--x] = '0';
    if (d == listing::kGlyphMarker.size() || x == hex_at || index == INT32_MAX) {
      set(index + 1, w);
      return;
    }
    ++text[d - 1];
    text[x - 1] = text[x - 1] == '9' ? 'A' : static_cast<char>(text[x - 1] + 1);
    ++index;
    if (w != width) set_width(w);
  }
};

// The three key lines and the blank line after them as glyphpeek writes them, into buf, and where
// each key's line ends when they start at `start`; returns their length.
constexpr std::size_t kHeaderLinesRoom = 256;
std::size_t header_lines(const fon::FonHeader& h, std::uint64_t start,
                         char (&buf)[kHeaderLinesRoom], std::uint64_t (&ends)[3]) {
  char* q = buf;
  const std::int32_t values[] = {h.count, h.height, h.spacing};
  for (std::size_t k = 0; k < 3; ++k) {
    q = listing::put_key_value(q, kReaderKeys[k], values[k]);
    *q++ = '\n';
    ends[k] = start + static_cast<std::uint64_t>(q - buf);
  }
  *q++ = '\n';
  return static_cast<std::size_t>(q - buf);
}

// `sections` gets where the glyph sections begin and end in the text: the stretch that is proved
// to be exactly what the reader read.
bool canonical(const Text& t, const ReaderRun& r, std::pair<std::size_t, std::size_t>& sections) {
  if (r.error != ReadError::none) return false;
  const std::string_view v = t.view;
  const fon::FonHeader& h = r.font.header;
  const std::size_t count_end = r.key_end[0];
  std::size_t line_start = v.rfind('\n', count_end >= 2 ? count_end - 2 : 0);
  line_start = (line_start == npos || count_end < 2) ? 0 : line_start + 1;
  // The banner: nothing in it that reads as a key or a section.
  for (std::size_t p = 0; p < line_start;) {
    const std::size_t e = v.find('\n', p);
    const Kind k = classify(v.substr(p, e - p)).kind;
    if (k == Kind::marker || k == Kind::key) return false;
    p = e + 1;
  }
  char buf[kHeaderLinesRoom];
  std::uint64_t ends[3];
  char* const q = buf + header_lines(h, line_start, buf, ends);
  std::size_t c = line_start;
  const auto match = [&](const char* text, std::size_t n) {
    if (v.size() - c < n || std::memcmp(v.data() + c, text, n) != 0) return false;
    c += n;
    return true;
  };
  if (!match(buf, static_cast<std::size_t>(q - buf))) return false;
  for (std::size_t k = 0; k < 3; ++k) {
    if (r.key_end[k] != ends[k]) return false;
  }

  const std::int32_t height = h.height;
  // The label, then no pixel up to the line's end.
  const auto label_line = [&](std::string_view label) {
    if (v.size() - c < label.size() || std::memcmp(v.data() + c, label.data(), label.size()) != 0) {
      return false;
    }
    const std::size_t e = first_lf_or_pixel(v, c + label.size());
    if (e == npos || v[e] != '\n') return false;
    c = e + 1;
    return true;
  };
  SectionHead head;
  for (std::size_t i = 0; i < r.steps.size(); ++i) {
    const fon::GlyphInfo g = r.font.glyphs[i];
    const Steps& st = r.steps[i];
    if (i == 0) {
      head.set(0, g.width);
    } else {
      head.next(g.width);
    }
    const std::size_t head_at = c;
    if (!match(head.text, head.len) || st.marker != head_at + head.marker_len || st.width != c ||
        !label_line(listing::kOffsetLabel) || !label_line(listing::kFileOffsetLabel)) {
      return false;
    }
    if (!match("\n", 1)) return false;
    const bool last = i + 1 == r.steps.size();
    if (g.width == 0) {
      if (!match("Empty\n", 6) || st.pixels != st.width) return false;
    } else {
      // The reader takes every pixel character it meets, so when the rows span exactly their
      // canonical length and the line feeds stand where the canonical rows end, the rows hold
      // exactly the pixels read, in order: no need to compare them.
      const auto w = static_cast<std::size_t>(g.width);
      const std::size_t n = (w + 1) * static_cast<std::size_t>(height) - 1;
      if (v.size() - c < n || st.pixels != c + n) return false;
      for (std::size_t at = c + w; at < c + n; at += w + 1) {
        if (v[at] != '\n') return false;
      }
      c += n;
      if (!last && !match("\n", 1)) return false;
    }
    if (!last && !match("\n\n", 2)) return false;
  }
  sections = {line_start, c};
  // After the last glyph: the rest of its line blank, then nothing that reads as a key, a
  // section or a row.
  std::size_t p = c - 1;
  if (v[c - 1] != '\n') {
    p = std::min(v.find('\n', c), v.size());
    if (!trim(v.substr(c, p - c)).empty()) return false;
  }
  while (p + 1 < v.size()) {
    const std::size_t b = p + 1;
    p = std::min(v.find('\n', b), v.size());
    const Kind k = classify(v.substr(b, p - b)).kind;
    if (k == Kind::marker || k == Kind::key || k == Kind::row) return false;
  }
  return true;
}

// The proof of a clean listing on its bytes as they stand. Mostly a listing is the canonical one,
// which holds neither a Ctrl-Z nor a carriage return, so its bytes are its text; once the glyph
// sections are shown to be what the reader read (where either byte would have moved the reader's
// positions or stopped it), only the text around them is searched for one.
bool canonical_as_is(std::string_view raw, const ReaderRun& r) {
  const Text as_is{{}, raw, raw.size()};
  std::pair<std::size_t, std::size_t> sections;
  if (!canonical(as_is, r, sections)) return false;
  const char* const first = raw.data();
  const char* const last = raw.data() + raw.size();
  const char* const head_end = first + sections.first;
  const char* const tail = first + sections.second;
  return listing::find_ctrl_z_or_cr(first, head_end) == head_end &&
         listing::find_ctrl_z_or_cr(tail, last) == last;
}

// A partial listing opens with the title line glyphkit extract writes.
bool is_partial(std::string_view v) {
  std::size_t p = 0;
  while (p < v.size()) {
    const std::size_t e = std::min(v.find('\n', p), v.size());
    const std::string_view l = trim(v.substr(p, e - p));
    if (!l.empty()) return starts_ci(l, "partial listing");
    p = e + 1;
  }
  return false;
}

// ---- The proof made as the reader goes, holding the font and little more.

// The pages of the mapped file let go behind the proof, 1 MiB at a time, so that the memory it
// takes does not grow with the listing.
constexpr std::size_t kReleaseStep = std::size_t{1} << 20;

struct Releaser {
  const MappedListing* file = nullptr;
  std::size_t offset = 0;    // of the text in the file
  std::size_t released = 0;  // text positions before this were let go

  void before(std::uint64_t pos) {
    if (file->release == nullptr || pos < released + kReleaseStep) return;
    const auto to = static_cast<std::size_t>(pos);
    file->release(file->ctx, offset + released, to - released);
    released = to;
  }
};

// The mapped text. A page let go is read in again if touched, so going back is only slower.
struct Window {
  std::string_view text;
  Releaser releaser;

  const char* at(std::uint64_t pos) const { return text.data() + pos; }
  bool have(std::uint64_t pos, std::uint64_t n) const {
    return pos <= text.size() && n <= text.size() - pos;
  }
  // The line at pos, without its line feed (has_lf false for a last line without one); false at
  // the end of the text.
  bool line(std::uint64_t pos, std::string_view& out, bool& has_lf) {
    if (pos >= text.size()) return false;
    releaser.before(pos);
    const std::size_t e = text.find('\n', static_cast<std::size_t>(pos));
    has_lf = e != npos;
    out = text.substr(static_cast<std::size_t>(pos), (has_lf ? e : text.size()) - pos);
    return true;
  }
  bool match(std::uint64_t& pos, std::string_view t) const {
    if (!have(pos, t.size()) || std::memcmp(at(pos), t.data(), t.size()) != 0) return false;
    pos += t.size();
    return true;
  }
};

bool plain_bytes(std::string_view s) {
  return listing::find_ctrl_z_or_cr(s.data(), s.data() + s.size()) == s.data() + s.size();
}

// canonical_as_is, made as glyphpack's reader goes: each glyph's section is set against its
// canonical text as soon as the reader has passed its pixels, and the pages behind it are let go;
// the banner, the header and what follows the last glyph are looked at once the reader is done.
struct Proof {
  Window w;
  const fon::Font* font = nullptr;
  listing::TextInput* in = nullptr;
  bool ok = true;
  std::size_t turn = 0;  // the step expected next: marker, width, pixels
  std::uint64_t marker = 0;
  std::uint64_t width = 0;
  std::size_t glyphs = 0;   // glyphs proved
  std::uint64_t first = 0;  // where glyph 0's section begins
  std::uint64_t c = 0;      // where the text after the last glyph proved stands
  bool drawn = false;       // the last glyph proved has rows
  SectionHead head;

  // The label, then no pixel up to the line's end.
  bool label_line(std::string_view label) {
    if (!w.match(c, label)) return false;
    const std::size_t e = first_lf_or_pixel(w.text, static_cast<std::size_t>(c));
    if (e == npos || w.text[e] != '\n') return false;
    c = e + 1;
    return true;
  }

  bool glyph(std::uint64_t pixels) {
    if (glyphs >= font->glyphs.size()) return false;
    const fon::GlyphInfo g = font->glyphs[glyphs];
    if (glyphs == 0) {
      head.set(0, g.width);
      // Where the header ends is known once the reader is done: this is checked then.
      if (marker < head.marker_len) return false;
      first = c = marker - head.marker_len;
    } else {
      // After the glyph before: a blank line, and the line feed ending its last row.
      if (drawn && !w.match(c, "\n")) return false;
      if (!w.match(c, "\n\n")) return false;
      head.next(g.width);
    }
    const std::uint64_t head_at = c;
    w.releaser.before(head_at);
    if (!w.match(c, {head.text, head.len}) || marker != head_at + head.marker_len || width != c ||
        !label_line(listing::kOffsetLabel) || !label_line(listing::kFileOffsetLabel) ||
        !w.match(c, "\n")) {
      return false;
    }
    drawn = g.width != 0;
    if (!drawn) {
      if (!w.match(c, "Empty\n") || pixels != width) return false;
    } else {
      // As in canonical(): rows of their canonical length with the line feeds where the
      // canonical rows end hold exactly the pixels read.
      const auto wd = static_cast<std::uint64_t>(g.width);
      const std::uint64_t n = (wd + 1) * static_cast<std::uint64_t>(font->header.height) - 1;
      if (pixels != c + n || !w.have(c, n)) return false;
      for (std::uint64_t at = c + wd; at < c + n; at += wd + 1) {
        if (*w.at(at) != '\n') return false;
      }
      c += n;
    }
    ++glyphs;
    return true;
  }

  // Once the reader is done: the banner and header before glyph 0, and what follows the last.
  bool rest(const std::uint64_t (&key_end)[3]) {
    const fon::FonHeader& h = font->header;
    const std::uint64_t count_end = key_end[0];
    // The banner: the lines that end before the count line, nothing in them that reads as a key
    // or a section, and neither a Ctrl-Z nor a carriage return.
    std::uint64_t line_start = 0;
    std::string_view line;
    bool has_lf = false;
    while (count_end >= 2 && w.line(line_start, line, has_lf) && has_lf &&
           line_start + line.size() <= count_end - 2) {
      const Kind k = classify(line).kind;
      if (k == Kind::marker || k == Kind::key || !plain_bytes(line)) return false;
      line_start += line.size() + 1;
    }
    char buf[kHeaderLinesRoom];
    std::uint64_t ends[3];
    const std::size_t n = header_lines(h, line_start, buf, ends);
    std::uint64_t p = line_start;
    if (!w.match(p, {buf, n}) || p != first) return false;
    for (std::size_t k = 0; k < 3; ++k) {
      if (key_end[k] != ends[k]) return false;
    }
    // After the last glyph: the rest of its line blank, then nothing that reads as a key, a
    // section or a row; and from there on neither a Ctrl-Z nor a carriage return.
    p = c;
    if (drawn && w.line(p, line, has_lf)) {
      if (!trim(line).empty() || !plain_bytes(line)) return false;
      p += line.size() + (has_lf ? 1 : 0);
    }
    while (w.line(p, line, has_lf)) {
      const Kind k = classify(line).kind;
      if (k == Kind::marker || k == Kind::key || k == Kind::row || !plain_bytes(line)) {
        return false;
      }
      p += line.size() + (has_lf ? 1 : 0);
    }
    return true;
  }
};

void observe_proof(void* ctx, listing::SectionStep step) {
  auto& p = *static_cast<Proof*>(ctx);
  if (!p.ok) return;
  const std::uint64_t pos = listing::text_position(*p.in);
  const std::size_t turn = step == listing::SectionStep::marker  ? 0
                           : step == listing::SectionStep::width ? 1
                                                                 : 2;
  if (turn != p.turn) {
    p.ok = false;
    return;
  }
  p.turn = (turn + 1) % 3;
  if (turn == 0) {
    p.marker = pos;
  } else if (turn == 1) {
    p.width = pos;
  } else {
    p.ok = p.glyph(pos);
  }
}

listing::FontPlace hold_font(void*, const fon::FonHeader&) {
  return listing::FontPlace::memory;
}

}  // namespace

bool listing_proved_clean(const MappedListing& file) {
  const std::span<const std::uint8_t> head =
      file.bytes.first(std::min<std::size_t>(file.bytes.size(), 64));
  const listing::TextEncoding encoding = listing::detect_encoding(head);
  // UTF-16 is decoded whole, as before.
  if (encoding != listing::TextEncoding::plain && encoding != listing::TextEncoding::utf8_bom) {
    return false;
  }
  const std::size_t bom = std::min(listing::bom_size(encoding), file.bytes.size());
  const std::span<const std::uint8_t> bytes = file.bytes.subspan(bom);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (listing::utf16_without_bom(bytes.first(std::min<std::size_t>(bytes.size(), 64))) ||
      is_partial(text)) {
    return false;
  }
  fon::Font font;
  Proof proof;
  proof.w = {text, {&file, bom}};
  proof.font = &font;
  fon::MemoryReader reader{bytes};
  listing::TextInput in;
  if (!listing::open_text_input(in, fon::memory_source(reader))) return false;
  proof.in = &in;
  const listing::SectionObserver observer{&proof, observe_proof};
  listing::PackSink sink;
  sink.open = hold_font;
  const listing::PackResult r = listing::pack_listing(in, font, sink, &observer);
  if (r.error != ReadError::none || r.keys != 3 || !proof.ok || proof.turn != 0 ||
      proof.glyphs == 0) {
    return false;
  }
  const std::uint64_t key_end[3] = {r.key_end[0], r.key_end[1], r.key_end[2]};
  return proof.rest(key_end);
}

CheckResult check_listing(std::span<const std::uint8_t> file, bool thorough) {
  CheckResult result;
  // The text every reader reads: after a UTF-8 byte-order mark, or decoded from UTF-16. Its
  // lines are the file's lines.
  std::string decoded;
  std::string_view utf8;
  if (!listing::utf8_text({reinterpret_cast<const char*>(file.data()), file.size()}, decoded,
                          utf8)) {
    result.warnings.push_back({1, std::nullopt, std::string(kCheckNoMemory)});
    return result;
  }
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(utf8.data()),
                                            utf8.size()};
  if (listing::utf16_without_bom(bytes)) {
    result.warnings.push_back({1, std::nullopt, std::string(kCheckUtf16)});
    return result;
  }
  ReaderRun r;
  bool read = false;
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!thorough && !is_partial(raw)) {
    read_as_glyphpack(bytes, r);
    read = true;
    if (canonical_as_is(raw, r)) return result;
  }
  Text t;
  make_text(bytes, t);
  if (is_partial(t.view)) {
    r = ReaderRun{};
    PartialRun p;
    read_as_patch(bytes, p);
    Analysis a{t, r, result};
    a.run_partial(p);
    std::stable_sort(result.warnings.begin(), result.warnings.end(),
                     [](const Warning& x, const Warning& y) { return x.where < y.where; });
    return result;
  }
  if (!read) read_as_glyphpack(bytes, r);
  std::pair<std::size_t, std::size_t> sections;
  if (!thorough && canonical(t, r, sections)) return result;
  Analysis a{t, r, result};
  a.run();
  std::stable_sort(result.warnings.begin(), result.warnings.end(),
                   [](const Warning& x, const Warning& y) { return x.where < y.where; });
  return result;
}

}  // namespace kit
