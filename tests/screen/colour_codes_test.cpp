/*
 * Checks how colour markup in a text becomes two forms: one with ANSI sequences for the caller,
 * and a plain one with the markup taken out. A delimiter pair colours the stretch between them,
 * and a % or * in front makes it blink or dims it. After a stretch the text returns to the colour
 * of the call, so the expected strings repeat that pair. Prefix removal is also tested alone,
 * since its result depends on the order of the scan.
 */
#include "screen/colour_codes.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "console/local_terminal.hpp"
#include "platform/clock.hpp"

namespace {

const std::string R = "\x1b[0m";
const std::string kWhite = "\x1b[0;37;40m";        // 7 on 0, the call's colour below
const std::string kBrightRed = "\x1b[1;31;40m";    // 12
const std::string kRed = "\x1b[0;31;40m";          // 4
const std::string kMagenta = "\x1b[1;35;40m";      // 13
const std::string kBrightWhite = "\x1b[1;37;40m";  // 15
// Blinking bright text takes two sequences, because the blinking one carries no bright code. A
// dimmed blinking stretch needs only the second.
const std::string kBlinkBrightWhite = kBrightWhite + "\x1b[5;37;40m";
const std::string kBlinkWhite = "\x1b[5;37;40m";

struct MarkupCase {
  const char* name;
  std::string text;
  bool suppress;
  std::string coloured;  // after the call's leading pair
  std::string plain;
};

TEST(ColourCodesTest, ColouredAndPlainForms) {
  hw::FakeClock clock;
  hw::Door door(clock, std::make_unique<hw::ScriptedTerminal>());
  door.session.ansiEnabled = true;
  // Prefixes work in either order: %* and *% both turn bright white 15 into blinking 7. A prefix
  // with no stretch after it, as in "ab%^", stays in the coloured form but leaves the plain one.
  // With suppress set, only the prefix and its opening delimiter leave the plain form, so
  // "(%}ENTER})" keeps its closing brace.
  const MarkupCase cases[] = {
      {"lone delimiter is text", "a^b", false, "a^b", "a^b"},
      {"blink prefix", "(%}ENTER})", false,
       "(" + R + kBlinkBrightWhite + "ENTER" + R + kWhite + ")", "(ENTER)"},
      {"dim prefix", "*}E}", false, R + "\x1b[0;37;40mE" + R + kWhite, "E"},
      {"dim and blink", "%*}E}", false, R + kBlinkWhite + "E" + R + kWhite, "E"},
      {"blink and dim", "*%}E}", false, R + kBlinkWhite + "E" + R + kWhite, "E"},
      {"two stretches in a row", "^A^ |B|", false,
       R + kBrightRed + "A" + R + kWhite + " " + R + kMagenta + "B" + R + kWhite, "A B"},
      {"prefix before a closing delimiter stays in the stretch", "^ab%^", false,
       R + kBrightRed + "ab%" + R + kWhite, "ab"},
      {"percentage is text", "50% off *now*", false, "50% off *now*", "50% off *now*"},
      {"inner stretch returns to the call's colour", "^a|b|c^", false,
       R + kBrightRed + "a" + R + kMagenta + "b" + R + kWhite + "c" + R + kWhite, "abc"},
      {"dim red", "*^x^", false, R + kRed + "x" + R + kWhite, "x"},
      {"suppressed: markup kept, prefixes still leave the plain form", "(%}ENTER})", true,
       "(%}ENTER})", "(ENTER})"},
  };
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.name);
    hw::MarkupForms forms = hw::ApplyColourCodes(door, c.text, 7, 0, false, c.suppress);
    EXPECT_EQ(forms.coloured, kWhite + c.coloured);
    EXPECT_EQ(forms.plain, c.plain);
  }
}

TEST(ColourCodesTest, BlinkingCallBlinksTheTextAfterEachStretch) {
  hw::FakeClock clock;
  hw::Door door(clock, std::make_unique<hw::ScriptedTerminal>());
  door.session.ansiEnabled = true;
  // The stretch keeps the call's background 1 but does not blink, so the reset before it is what
  // ends the blinking. Both sequences of the pair must follow it to start the blinking again.
  const std::string ownPair = "\x1b[1;33;44m\x1b[5;33;44m";  // 14 on 1, blinking
  hw::MarkupForms forms = hw::ApplyColourCodes(door, "a@b@c", 14, 1, true, false);
  EXPECT_EQ(forms.coloured, ownPair + "a" + R + "\x1b[1;36;44mb" + R + ownPair + "c");
}

// The scan never steps back. In "**}}" the match at the second position is removed, and the "*}"
// this forms at the first one stays. In "%*}*}x" the longer prefix goes first, then the shorter
// one that slides into the same place.
TEST(ColourCodesTest, PrefixRemovalLooksAtEachPositionOnce) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"**}}", "*}"},      // "*}" slides back onto a position already passed
      {"%*}*}x", "x"},     // three-character then two-character at one position
      {"a*b%c", "a*b%c"},  // prefix characters before ordinary ones
      {"%}A} *~B~", "A} B~"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(hw::RemoveColourPrefixes(c.text), c.plain) << c.text;
}

}  // namespace
