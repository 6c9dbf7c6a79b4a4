// The text file of a stored list: one record a line, fields cut by a separator, nothing quoted, no
// header. Written as UTF-8 with a byte-order mark and CR LF after every line; read as UTF-8 or UTF-16
// by their mark, else as UTF-8 when it is valid and as Windows-1252 when it is not (older files).
// Inside a field the separator is written as "þ", a "þ" of the user's text as "þ" and U+2060 and a line
// break as U+2028, so every field reads back as it was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stores {

// A field as it goes into a line: escaped, then without leading and trailing blanks and control
// characters.
std::string EncodeField(std::string_view text, char separator);
// A field as read from a line (already cut at the separators): unescaped.
std::string DecodeField(std::string_view field, char separator);

// The fields of a line: cut at every separator, each without leading blanks and control characters,
// an empty last field dropped, then padded with empty fields up to `count`. Still escaped.
std::vector<std::string> SplitLine(std::string_view line, char separator, size_t count);

// A file's bytes as UTF-8 without a byte-order mark, by the rules above.
std::string DecodeFileText(std::string_view bytes);
// The lines of a text: CR LF, LF and CR each end one; no empty line after the last ending.
std::vector<std::string> SplitLines(std::string_view text);

} // namespace stores
