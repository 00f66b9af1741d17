// The page's WebAssembly module: the program's two results, a design file's
// (app/pipeline/pipeline.hpp) and the built-in aircraft's report
// (app/built_in/built_in_report.hpp), for the page's worker (web/page/worker.js).
//
// A call leaves its result in the module: its exit status, as the program's
// (app/command_line/exit_status.hpp), and its bytes, the result on success,
// the one-line message without the program's name on a failure; the worker
// reads them with aircraft_lqr_result_data and aircraft_lqr_result_size
// before the next call.
#include <emscripten.h>

#include <exception>
#include <sstream>
#include <string>
#include <string_view>

#include "app/built_in/built_in_report.hpp"
#include "app/command_line/exit_status.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/text/value_text.hpp"

namespace {

std::string result;

int failed(int const status, char const* const message)
{
    result = lqr::app::oneLine(message);
    return status;
}

}  // namespace

extern "C" {

// The result of the design file text[0, size), named source in its
// messages, in format 0 text, 1 JSON, 2 CSV.
EMSCRIPTEN_KEEPALIVE int aircraft_lqr_design(char const* const text, int const size,
                                             char const* const source, int const format)
{
    lqr::app::ReportFormat const formats[] = {
        lqr::app::ReportFormat::text, lqr::app::ReportFormat::json, lqr::app::ReportFormat::csv};
    try {
        result = lqr::app::designFileResult(std::string_view(text, static_cast<std::size_t>(size)),
                                            source, formats[format]);
        return lqr::app::exitVerified;
    } catch (lqr::app::PipelineFailure const& e) {
        return failed(e.status(), e.what());
    } catch (std::exception const& e) {
        return failed(lqr::app::exitDesignFailed, e.what());
    }
}

// The built-in aircraft's report.
EMSCRIPTEN_KEEPALIVE int aircraft_lqr_built_in_report()
{
    try {
        std::ostringstream os;
        lqr::app::writeBuiltInReport(os);
        result = os.str();
        return lqr::app::exitVerified;
    } catch (std::exception const& e) {
        return failed(lqr::app::exitDesignFailed, e.what());
    }
}

EMSCRIPTEN_KEEPALIVE char const* aircraft_lqr_result_data()
{
    return result.data();
}

EMSCRIPTEN_KEEPALIVE int aircraft_lqr_result_size()
{
    return static_cast<int>(result.size());
}

}  // extern "C"
