// The editor's page, built into the program: the files under kit/edit/page/, turned into a C++
// source at build time.
#pragma once

#include <span>

#include "kit/edit/session.h"

namespace kit::edit {

std::span<const PageFile> page_files();

}  // namespace kit::edit
