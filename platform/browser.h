// Opening a URL in the user's default browser.
#pragma once

#include <string>

namespace platform {

// Hands url to the desktop's opener (xdg-open on Linux, the shell on Windows) without waiting
// for the browser; false when it could not be started.
bool open_browser(const std::string& url);

}  // namespace platform
