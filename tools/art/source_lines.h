// Line handling shared by the parsers of the hand-written sources (font,
// pictures, texts, the resource script): splitting off lines and errors that
// name their line. Build-time tools, one thread.
#pragma once

#include <string>
#include <string_view>

// Splits off the next line, without its '\n' (and a '\r' before it, so a
// checkout with Windows line ends reads the same).
std::string_view NextLine(std::string_view* rest);

// "line N: what".
std::string LineError(int line, const char* what);
