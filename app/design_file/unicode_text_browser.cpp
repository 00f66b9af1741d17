// The Unicode facts of app/design_file/unicode_text.hpp in the page in the
// browser (web/): the categories and the normalisation are the browser's own
// (the property escapes \p{Cc}, \p{Zl}, \p{Zp}, \p{Cf} of its regular
// expressions and String.prototype.normalize), the UTF-8 decoding is the
// well-formed sequences of the Unicode standard (its table 3-7), as ICU's
// U8_NEXT decodes them.
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/design_file/unicode_text.hpp"

// 0 control, 1 line separator, 2 paragraph separator, 3 format, 4 other.
// clang-format off
EM_JS(int, aircraft_lqr_category_of, (int codePoint), {
    const text = String.fromCodePoint(codePoint);
    // \p{...}, its backslash spelled out for the way here from C++.
    const escape = String.fromCharCode(92) + "p";
    const categories = ["Cc", "Zl", "Zp", "Cf"].map((name) => new RegExp(escape + "{" + name + "}", "u"));
    const found = categories.findIndex((category) => category.test(text));
    return found < 0 ? categories.length : found;
});

// The NFC form of the UTF-8 bytes [text, text + size) in memory from malloc,
// its size in *resultSize; null when the bytes are not UTF-8.
EM_JS(char*, aircraft_lqr_to_nfc, (char const* text, int size, int* resultSize), {
    let decoded;
    try {
        decoded = new TextDecoder("utf-8", {fatal: true}).decode(HEAPU8.subarray(text, text + size));
    } catch (e) {
        return 0;
    }
    const encoded = new TextEncoder().encode(decoded.normalize("NFC"));
    const result = _malloc(encoded.length + 1);
    HEAPU8.set(encoded, result);
    HEAP32[resultSize >> 2] = encoded.length;
    return result;
});
// clang-format on

namespace {

// The range of the second byte of a well-formed sequence that starts with
// lead, and the number of bytes after the lead; none for a byte that starts
// no sequence.
struct SequenceStart {
    unsigned char low;
    unsigned char high;
    int trailBytes;
};

SequenceStart sequenceStart(unsigned char const lead)
{
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {0x80, 0xBF, 1};
    }
    if (lead == 0xE0) {
        return {0xA0, 0xBF, 2};
    }
    if (lead == 0xED) {
        return {0x80, 0x9F, 2};  // not the surrogates
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {0x80, 0xBF, 2};
    }
    if (lead == 0xF0) {
        return {0x90, 0xBF, 3};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {0x80, 0xBF, 3};
    }
    if (lead == 0xF4) {
        return {0x80, 0x8F, 3};  // not above U+10FFFF
    }
    return {0, 0, -1};
}

}  // namespace

namespace lqr::app {

CodePointCategory categoryOf(char32_t const c)
{
    if (c > 0x10FFFF) {
        return CodePointCategory::other;
    }
    switch (aircraft_lqr_category_of(static_cast<int>(c))) {
        case 0:
            return CodePointCategory::control;
        case 1:
            return CodePointCategory::lineSeparator;
        case 2:
            return CodePointCategory::paragraphSeparator;
        case 3:
            return CodePointCategory::format;
        default:
            return CodePointCategory::other;
    }
}

// An ill-formed sequence gives -1 and the offset after its longest start
// that a well-formed sequence could have (at least one byte), as U8_NEXT.
DecodedCodePoint decodeUtf8(std::string_view const text, std::size_t const offset)
{
    auto const byte = [&text](std::size_t const i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const lead = byte(offset);
    if (lead < 0x80) {
        return {lead, offset + 1};
    }
    SequenceStart const start = sequenceStart(lead);
    if (start.trailBytes < 0) {
        return {-1, offset + 1};
    }
    std::int32_t codePoint = lead & (0x3F >> start.trailBytes);
    std::size_t i = offset + 1;
    for (int k = 0; k < start.trailBytes; ++k, ++i) {
        unsigned char const low = k == 0 ? start.low : 0x80;
        unsigned char const high = k == 0 ? start.high : 0xBF;
        if (i == text.size() || byte(i) < low || byte(i) > high) {
            return {-1, i};
        }
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return {codePoint, i};
}

std::string toNfc(std::string_view const text)
{
    int size = 0;
    std::unique_ptr<char, decltype(&std::free)> const normalised(
        aircraft_lqr_to_nfc(text.data(), static_cast<int>(text.size()), &size), &std::free);
    if (!normalised) {
        throw std::runtime_error("cannot compare names: the text is not UTF-8");
    }
    return std::string(normalised.get(), static_cast<std::size_t>(size));
}

}  // namespace lqr::app
