// The Unicode facts of app/design_file/unicode_text.hpp from ICU, loaded on
// first use: a run that checks no names (the built-in report) never maps
// ICU's libraries (libicuuc and its 31 MB data library) nor runs their
// start-up. The library is opened by the name of the ICU the build found
// (libicuuc.so.72 for ICU 72) and its functions are looked up by their
// versioned names (u_charType_72 ...), which ICU's headers give; their
// types come from the same headers, so a call is type-checked as a linked
// one would be. UTF-8 is decoded by ICU's inline macro, without the library.
#include <dlfcn.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>
#include <unicode/uvernum.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/design_file/unicode_text.hpp"

// The text of a macro's expansion: ICU's renaming macros turn u_charType
// into u_charType_72.
#define AIRCRAFT_LQR_EXPANDED_TEXT(x) AIRCRAFT_LQR_TEXT(x)
#define AIRCRAFT_LQR_TEXT(x) #x

namespace lqr::app {

namespace {

#define AIRCRAFT_LQR_ICU_MAJOR AIRCRAFT_LQR_EXPANDED_TEXT(U_ICU_VERSION_MAJOR_NUM)
char const* const libraryName = "libicuuc.so." AIRCRAFT_LQR_ICU_MAJOR;
char const* const installAdvice =
    "install ICU " AIRCRAFT_LQR_ICU_MAJOR " (Debian: libicu" AIRCRAFT_LQR_ICU_MAJOR ")";

// The functions of ICU's common library the names need.
struct Icu {
    decltype(&u_charType) charType = nullptr;
    decltype(&unorm2_getNFCInstance) nfcInstance = nullptr;
    decltype(&unorm2_normalize) normalize = nullptr;
    decltype(&u_strFromUTF8WithSub) fromUtf8 = nullptr;
    decltype(&u_strToUTF8) toUtf8 = nullptr;
    decltype(&u_errorName) errorName = nullptr;
    // Why the library or a function could not be had; empty when all are.
    std::string failure;
};

template <typename Function>
void lookUp(void* const library, char const* const name, Function& function, std::string& failure)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (function == nullptr && failure.empty()) {
        failure = std::string("ICU's library ") + libraryName + " has no function " + name;
    }
}

Icu load()
{
    Icu icu;
    void* const library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        char const* const why = ::dlerror();
        icu.failure = std::string("ICU's library ") + libraryName + " cannot be loaded (" +
                      (why != nullptr ? why : "no reason given") + "); " + installAdvice;
        return icu;
    }
    lookUp(library, AIRCRAFT_LQR_EXPANDED_TEXT(u_charType), icu.charType, icu.failure);
    lookUp(library, AIRCRAFT_LQR_EXPANDED_TEXT(unorm2_getNFCInstance), icu.nfcInstance,
           icu.failure);
    lookUp(library, AIRCRAFT_LQR_EXPANDED_TEXT(unorm2_normalize), icu.normalize, icu.failure);
    lookUp(library, AIRCRAFT_LQR_EXPANDED_TEXT(u_strFromUTF8WithSub), icu.fromUtf8, icu.failure);
    lookUp(library, AIRCRAFT_LQR_EXPANDED_TEXT(u_strToUTF8), icu.toUtf8, icu.failure);
    lookUp(library, AIRCRAFT_LQR_EXPANDED_TEXT(u_errorName), icu.errorName, icu.failure);
    // The library stays loaded for the rest of the process.
    return icu;
}

// ICU's functions, loaded on the first call; std::runtime_error when they
// cannot be.
Icu const& icu()
{
    static Icu const loaded = load();
    if (!loaded.failure.empty()) {
        throw std::runtime_error("the names cannot be checked: " + loaded.failure);
    }
    return loaded;
}

[[noreturn]] void failed(UErrorCode const status)
{
    throw std::runtime_error(std::string("cannot compare names: ") + icu().errorName(status));
}

// ICU's two-call pattern: the length that call(nullptr, 0) asks for, then
// the result in a buffer of that length.
template <typename Unit, typename Call>
std::vector<Unit> filled(Call const& call)
{
    UErrorCode status = U_ZERO_ERROR;
    int32_t const length = call(nullptr, 0, status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        failed(status);
    }
    std::vector<Unit> result(static_cast<std::size_t>(length));
    status = U_ZERO_ERROR;
    call(result.data(), length, status);
    if (U_FAILURE(status)) {
        failed(status);
    }
    return result;
}

}  // namespace

CodePointCategory categoryOf(char32_t const c)
{
    switch (icu().charType(static_cast<UChar32>(c))) {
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
    Icu const& f = icu();
    UErrorCode status = U_ZERO_ERROR;
    UNormalizer2 const* const nfc = f.nfcInstance(&status);
    if (U_FAILURE(status)) {
        failed(status);
    }
    // UTF-8 to UTF-16 (an ill-formed sequence becomes U+FFFD), NFC, UTF-8.
    auto const size = static_cast<int32_t>(text.size());
    std::vector<UChar> const utf16 = filled<UChar>([&](UChar* to, int32_t room, UErrorCode& s) {
        int32_t length = 0;
        f.fromUtf8(to, room, &length, text.data(), size, 0xfffd, nullptr, &s);
        return length;
    });
    auto const units = static_cast<int32_t>(utf16.size());
    std::vector<UChar> const normalised =
        filled<UChar>([&](UChar* to, int32_t room, UErrorCode& s) {
            return f.normalize(nfc, utf16.data(), units, to, room, &s);
        });
    auto const normalisedUnits = static_cast<int32_t>(normalised.size());
    std::vector<char> const utf8 = filled<char>([&](char* to, int32_t room, UErrorCode& s) {
        int32_t length = 0;
        f.toUtf8(to, room, &length, normalised.data(), normalisedUnits, &s);
        return length;
    });
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace lqr::app
