// How two cells of a stored list compare when the list is sorted by a column.
#pragma once

#include <string>

namespace stores {

enum class TSortKey : int {
    Text = 0,     // ordinal, ignoring the case of a-z only
    Integer = 1,  // not an integer: 0
    DateTime = 2, // the locale's date and time ("%x %X"); unparsable: 0
    Time = 3,     // the locale's time of day ("%X"); unparsable: 0
    Float = 4,    // a decimal comma is accepted; unparsable: 0
};

// A stored key kind; anything outside 0 to 4 gives `fallback`.
TSortKey SortKeyFromInt(int value, TSortKey fallback);

// Negative, zero or positive as a sorts before, with or after b.
int CompareCells(const std::string& a, const std::string& b, TSortKey key);

} // namespace stores
