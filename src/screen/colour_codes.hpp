#pragma once
// The colour-code markup inside texts: stretches between a pair of the same
// delimiter ("@" "^" "|" "{" "}" "~" "`") are shown in the delimiter's colour;
// a "*" before the opening delimiter dims it, a "%" makes it blink.
#include <cstdint>
#include <string>

#include "screen/door.hpp"

namespace hw {

struct MarkupForms {
  std::string coloured;  // what an ANSI caller with colour on receives
  std::string plain;     // what is shown without colour, and what is measured
};

// coloured starts as the call's own colour pair (blink applied) + text.
// With suppress set the coloured scan does not run: the coloured form keeps the
// markup as text and only prefixes are removed from the plain form.
MarkupForms ApplyColourCodes(const Door& door, const std::string& text, int16_t fg, int16_t bg,
                             bool blink, bool suppress);
// Plain form for a text without colour codes processing of delimiters (prefix
// removal only).
std::string RemoveColourPrefixes(const std::string& text);

}  // namespace hw
