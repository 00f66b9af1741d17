// The Unicode facts of app/design_file/unicode_text.hpp from ICU.
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <stdexcept>
#include <string>

#include "app/design_file/unicode_text.hpp"

namespace lqr::app {

CodePointCategory categoryOf(char32_t const c)
{
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
            return CodePointCategory::control;
        case U_LINE_SEPARATOR:
            return CodePointCategory::lineSeparator;
        case U_PARAGRAPH_SEPARATOR:
            return CodePointCategory::paragraphSeparator;
        case U_FORMAT_CHAR:
            return CodePointCategory::format;
        default:
            return CodePointCategory::other;
    }
}

DecodedCodePoint decodeUtf8(std::string_view const text, std::size_t const offset)
{
    auto i = static_cast<std::int32_t>(offset);
    UChar32 c = 0;
    U8_NEXT(text.data(), i, static_cast<std::int32_t>(text.size()), c);
    return {c, static_cast<std::size_t>(i)};
}

std::string toNfc(std::string_view const text)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Normalizer2 const* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("cannot compare names: ") + u_errorName(status));
    }
    icu::UnicodeString const normalised =
        nfc->normalize(icu::UnicodeString::fromUTF8(
                           icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                       status);
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("cannot compare names: ") + u_errorName(status));
    }
    std::string result;
    normalised.toUTF8String(result);
    return result;
}

}  // namespace lqr::app
