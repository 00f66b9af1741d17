#include "app/command_line/command_line.hpp"

#include <CLI/CLI.hpp>
#include <exception>
#include <optional>
#include <ostream>
#include <string_view>

#include "analysis/parallel.hpp"
#include "app/built_in/built_in_report.hpp"
#include "app/command_line/output_buffer.hpp"
#include "app/command_line/output_target.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/text/value_text.hpp"

#ifndef AIRCRAFT_LQR_VERSION
#error "AIRCRAFT_LQR_VERSION must be defined by the build"
#endif

namespace lqr::app {

namespace {

constexpr char const* description =
    "aircraft_lqr designs the linear-quadratic regulator of a plant, verifies the design and "
    "simulates the closed loop from an initial state. Without arguments it writes the report "
    "of its built-in aircraft; given a design file (TOML), it does the same for that plant.";

constexpr char const* footer =
    "Exit status: 0 for a verified design, 1 when the design fails, 2 for a usage, input or "
    "output error.";

void report(std::ostream& err, std::string const& message)
{
    // One line: a message from a library never breaks the one-line promise.
    err << "aircraft_lqr: " << oneLine(message) << '\n';
}

// The whole result to its target (app/command_line/output_target.hpp); 0, or exitUsage
// with the reason on the error stream.
int emit(std::string_view const bytes, std::optional<std::string> const& output, std::ostream& err)
{
    try {
        writeOutput(output, bytes);
    } catch (OutputError const& e) {
        report(err, e.what());
        return exitUsage;
    }
    return exitVerified;
}

// The built-in report, streamed to its target as it is written; the design
// is verified before its first line. A failure of the design or the run
// throws, after the target's temporary file is removed.
int emitBuiltInReport(std::optional<std::string> const& output, std::ostream& err)
{
    try {
        OutputTarget target(output);
        OutputBuffer buffer(target, OutputBuffer::Flush::lineFlush);
        std::ostream os(&buffer);
        writeBuiltInReport(os);
        if (!buffer.finish()) {
            report(err, buffer.error());
            return exitUsage;
        }
        target.commit();
    } catch (OutputError const& e) {
        report(err, e.what());
        return exitUsage;
    }
    return exitVerified;
}

// The report of a design file, written to its target as it is made, once the
// run has succeeded; a file is renamed into place only when it is complete.
int emitPlantReport(std::string const& path, app::ReportFormat const format,
                    std::optional<std::string> const& output, std::ostream& err)
{
    try {
        std::optional<OutputTarget> target;
        std::optional<OutputBuffer> buffer;
        std::optional<std::ostream> os;
        try {
            app::runPipeline(path, format, [&]() -> std::ostream& {
                target.emplace(output);
                buffer.emplace(*target);
                os.emplace(&*buffer);
                return *os;
            });
        } catch (app::PipelineFailure const& e) {
            report(err, e.what());
            return e.status();
        }
        if (!buffer->finish()) {
            report(err, buffer->error());
            return exitUsage;
        }
        target->commit();
    } catch (OutputError const& e) {
        report(err, e.what());
        return exitUsage;
    }
    return exitVerified;
}

}  // namespace

int runCommandLine(int const argc, char const* const* const argv, std::ostream& err)
{
    if (argc <= 1) {
        // No arguments: the built-in report, without building the parser,
        // whose code the run then never touches.
        try {
            return emitBuiltInReport(std::nullopt, err);
        } catch (std::exception const& e) {
            report(err, e.what());
            return exitDesignFailed;
        }
    }
    CLI::App app(description, "aircraft_lqr");
    app.footer(footer);
    std::optional<std::string> plantPath;
    std::string format = "text";
    std::optional<std::string> output;
    app.add_option("PLANT", plantPath,
                   "The design file (TOML); - reads standard input. Without it, the built-in "
                   "aircraft.")
        ->type_name("");
    app.add_option("--format", format,
                   "text: the report; json: the whole result as data; csv: the time response "
                   "alone. Default: text.")
        ->check(CLI::IsMember({"text", "json", "csv"}));
    app.add_option("-o,--output", output,
                   "Write the result to FILE (replaced only when the run succeeds) instead of "
                   "standard output; - is standard output.")
        ->type_name("FILE");
    std::optional<unsigned> threads;
    app.add_option("--threads", threads,
                   "Analyse on N threads (1 to 1024; the results are the same bits on any "
                   "number). Default: AIRCRAFT_LQR_THREADS, else the machine's hardware threads.")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u));
    app.set_version_flag("--version", std::string("aircraft_lqr ") + AIRCRAFT_LQR_VERSION,
                         "Print the version and exit.");

    try {
        try {
            app.parse(argc, argv);
        } catch (CLI::CallForVersion const& e) {
            return emit(std::string(e.what()) + '\n', std::nullopt, err);
        } catch (CLI::CallForHelp const&) {
            return emit(app.help(), std::nullopt, err);
        } catch (CLI::CallForAllHelp const&) {
            return emit(app.help("", CLI::AppFormatMode::All), std::nullopt, err);
        } catch (CLI::ParseError const& e) {
            report(err, std::string(e.what()) + " (see aircraft_lqr --help)");
            return exitUsage;
        }

        if (threads) {
            setAnalysisThreads(*threads);
        }
        if (!plantPath) {
            if (format != "text") {
                report(err, "--format " + format +
                                " needs a PLANT file; without one the program writes the built-in "
                                "aircraft's text report");
                return exitUsage;
            }
            // A failure of the design or the run is the outer catch's: exit 1.
            return emitBuiltInReport(output, err);
        }

        app::ReportFormat const reportFormat = format == "json"  ? app::ReportFormat::json
                                               : format == "csv" ? app::ReportFormat::csv
                                                                 : app::ReportFormat::text;
        return emitPlantReport(*plantPath, reportFormat, output, err);
    } catch (std::exception const& e) {
        report(err, e.what());
        return exitDesignFailed;
    }
}

}  // namespace lqr::app
