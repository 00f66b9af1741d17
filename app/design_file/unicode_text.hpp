// The Unicode facts the names of a design file are checked by
// (app/design_file/names.cpp): the code points of a UTF-8 text, the
// general category of a code point, as far as the names' rules need it,
// and the normalisation form NFC, under which two names that look the same
// (a precomposed letter and its decomposed spelling) are equal.
//
// The program takes them from ICU (unicode_text_icu.cpp), whose library it
// loads on the first call of categoryOf or toNfc, so that a run that checks
// no names does not load it; a build for another platform may take them
// from that platform's own Unicode support, with the same answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lqr::app {

// The categories the rules of names tell apart; every other is `other`.
enum class CodePointCategory { control, lineSeparator, paragraphSeparator, format, other };

// Throws std::runtime_error, with the reason, when the Unicode facts cannot
// be had (ICU's library cannot be loaded).
CodePointCategory categoryOf(char32_t c);

// The code point that starts at offset in text, and the offset after it;
// a negative code point for bytes that are not UTF-8 (the offset then moves
// past them).
struct DecodedCodePoint {
    std::int32_t codePoint;
    std::size_t next;
};
DecodedCodePoint decodeUtf8(std::string_view text, std::size_t offset);

// The text in NFC. Throws std::runtime_error when it cannot be normalised
// or the Unicode facts cannot be had.
std::string toNfc(std::string_view text);

}  // namespace lqr::app
