#pragma once
// zqtool screendump: a screen file as the local console shows it, without a terminal.
#include <string>
#include <string_view>

namespace zqtool {

// The 25 rows the console device leaves on a blank screen (window rows 1-25) after
// the bytes, one line each as UTF-8 with the trailing blanks cut. With attrs, an
// empty line follows, then the same rows as two hex digits per cell (the attribute
// byte: background and blink high, foreground low).
std::string DumpScreen(std::string_view bytes, bool attrs);

}  // namespace zqtool
