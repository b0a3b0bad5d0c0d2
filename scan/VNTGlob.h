// Glob matching on bytes: `*` stands for any run of bytes (none included),
// `?` for one character (a valid UTF-8 sequence, or else one byte); every
// other byte stands for itself, with no escapes and no character classes.
// With Slashes::Separate (paths), neither `*` nor `?` matches a '/'.
//
// Threading: pure functions, any thread.
#pragma once

#include <string_view>

namespace VNTGlob {

enum class Slashes { Plain, Separate };

bool hasWildcards(std::string_view pattern);
bool matches(std::string_view pattern, std::string_view text, Slashes slashes = Slashes::Plain);

} // namespace VNTGlob
