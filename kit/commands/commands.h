// One entry point per glyphkit subcommand, each in a file of its own. The command table in
// glyphkit.cpp declares what each takes; the entry point gets the options parsed and the
// positional arguments counted, prints its own output and returns the process's exit status:
// 0, 1 or -1 (255).
#pragma once

#include "kit/args/options.h"

namespace kit {

int run_check(const Options& options);
int run_show(const Options& options);
int run_diff(const Options& options);
int run_extract(const Options& options);
int run_patch(const Options& options);
int run_to_png(const Options& options);
int run_from_png(const Options& options);
int run_import(const Options& options);
int run_new(const Options& options);
int run_to_bdf(const Options& options);
int run_coverage(const Options& options);
int run_measure(const Options& options);
int run_fit(const Options& options);

// The glyph edits.
int run_compose(const Options& options);
int run_copy(const Options& options);
int run_resize(const Options& options);
int run_widths(const Options& options);

// edit: in glyphkit, the hand-over to glyphkit-edit; in glyphkit-edit, the server.
inline constexpr OptionSpec kEditOptions[] = {{"map", true}, {"port", true}, {"no-browser", false}};
int run_edit(const Options& options);

}  // namespace kit
