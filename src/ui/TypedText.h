#pragma once
// Rules for text a player types into a name field, shared by every naming window.

#include <string>

// The length of UTF-8 text in UTF-16 code units, as the name limit counts it. A byte
// that does not start a valid sequence counts as one unit.
size_t utf16Length(const std::string& utf8);

// True when the text holds nothing but white space as the players' keyboards type it:
// ASCII blanks and the Unicode spaces (no-break, ideographic, ...). Empty text is blank; a
// byte that does not start valid UTF-8 is not.
bool isBlank(const std::string& text);
