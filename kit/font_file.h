// Reading the FON files the subcommands take, with one error line for each way it fails.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fonfile/fon.h"

namespace kit {

// Loads the font at path. On failure error is the line to print: "cannot open PATH" or
// "PATH: " and what is wrong with it.
[[nodiscard]] bool read_font(const std::string& path, fon::Font& font, std::string& error);

// The same, keeping the file's bytes as well, for writing it back with a few of them changed.
[[nodiscard]] bool read_font_bytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                                   fon::Font& font, std::string& error);

// The whole of a file, for texts read in memory (partial listings); error as above.
[[nodiscard]] bool read_whole_file(const std::string& path, std::vector<char>& out,
                                   std::string& error);

// Loads a font from bytes in memory; error as above, with name for the path.
[[nodiscard]] bool load_font_bytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                   fon::Font& font, std::string& error);

}  // namespace kit
