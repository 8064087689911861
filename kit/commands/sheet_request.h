// What to-png and from-png share: the options that shape a sheet, read the same way by both so a
// sheet reads back with the options it was drawn with, and how their lines are put together.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/args/options.h"
#include "kit/sheet/sheet_layout.h"
#include "kit/text/charmap.h"

namespace kit {

struct SheetRequest {
  SheetOptions sheet;
  bool scale_given = false;
  CharMap map;
  bool has_map = false;
  std::vector<std::string> range_args;
};

// Reads the sheet options; returns 0, or the status after the failure line.
int parse_request(const Options& o, std::string_view command, SheetRequest& r);

std::string decimal(std::uint64_t v);
// "W x H pixels".
std::string size_text(std::uint64_t w, std::uint64_t h);
// A failure line with the path filled in and more text after it.
int fail_with(std::string_view message, std::string_view path, std::string_view more);

}  // namespace kit
