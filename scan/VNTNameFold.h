// The case rule of name searches: ASCII letters, and the letters of Latin-1,
// Latin Extended-A, Greek and Cyrillic written as valid two-byte UTF-8, fold
// to their small forms; every other byte (longer sequences, bytes that are
// not UTF-8) stays as it is. Folding never changes a name's length, so a
// folded name can be searched byte by byte.
//
// Threading: pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace VNTNameFold {

// Writes the folded form of `text` to `out`, which holds text.size() bytes.
void fold(std::string_view text, char* out);
std::string folded(std::string_view text);

} // namespace VNTNameFold
