// Printing what `glyphkit check` found.
#include "kit/check.h"

#include "kit/messages.h"
#include "listing/writer.h"

namespace kit {

namespace {

// Appends c in UTF-8, one to four bytes by its size: U+00E9 gives 0xC3 (0xC0 | 3), then 0xA9 (0x80
// | 0x29). Nothing is rejected here, so format_warning asks shows_as_text first.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Controls, surrogates and what lies beyond Unicode would garble the line.
bool shows_as_text(char32_t c) {
  return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c < 0xE000) && c < 0x110000;
}

}  // namespace

// Each "%s" takes the next argument in order. Inserted text is not scanned again, so a "%s" inside
// an argument stays as it is. Once the arguments run out, further "%s" are copied literally;
// surplus arguments are ignored, and so is the special meaning of any other '%'.
std::string fill(std::string_view message, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(message.size() + 32);
  const std::string_view* arg = args.begin();
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (message[i] == '%' && i + 1 < message.size() && message[i + 1] == 's' && arg != args.end()) {
      out.append(*arg++);
      ++i;
    } else {
      out += message[i];
    }
  }
  return out;
}

std::string format_warning(std::string_view file, bool font, const Warning& w, CharName name,
                           const void* name_ctx) {
  std::string out(file);
  if (font) {
    char hex[16];
    // put_hex returns the end of what it wrote, which closes the range for append; hex needs no
    // terminating null.
    out.append(": offset 0x")
        .append(hex, listing::put_hex(hex, static_cast<std::uint32_t>(w.where), 8));
  } else {
    out.append(":").append(std::to_string(w.where));
  }
  out.append(": warning: ");
  if (w.glyph) {
    out.append("glyph ").append(std::to_string(*w.glyph));
    // Both a null name and a callback without an answer leave c empty, and the glyph is then shown
    // by number alone.
    const std::optional<char32_t> c = name != nullptr ? name(name_ctx, *w.glyph) : std::nullopt;
    if (c && shows_as_text(*c)) {
      out.append(" ('");
      append_utf8(out, *c);
      out.append("')");
    }
    out.append(": ");
  }
  out.append(w.text).append("\n");
  return out;
}

// Only a count of exactly 1 takes the singular text, so 0 reads as a plural.
std::string format_count(std::string_view file, std::size_t count) {
  std::string out(file);
  out.append(": ").append(std::to_string(count));
  out.append(count == 1 ? kCheckOneWarning : kCheckWarnings).append("\n");
  return out;
}

}  // namespace kit
