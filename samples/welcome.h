// The sample board's welcome screen, drawn in code page 437 glyphs.
#pragma once

#include <string>

namespace samples {

// The screen as display-file text: 24 lines, so a page pause follows it.
std::string WelcomeScreen();

}  // namespace samples
