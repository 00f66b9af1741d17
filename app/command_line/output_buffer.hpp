// The stream buffer of a report streamed to an output target.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

#include "app/command_line/output_target.hpp"

namespace lqr::app {

// A stream buffer that writes what a stream puts into it to a target, in
// pieces of 64 kB; with lineFlush also on every flush (std::endl), so that a
// report streamed line by line reaches its reader line by line. A failed
// write is kept: the stream goes bad, error() gives the reason, and nothing
// more is written.
class OutputBuffer : public std::streambuf {
public:
    enum class Flush { inPieces, lineFlush };
    explicit OutputBuffer(OutputTarget& target, Flush flush = Flush::inPieces);
    OutputBuffer(OutputBuffer const&) = delete;
    OutputBuffer& operator=(OutputBuffer const&) = delete;

    // Writes what is left; true when every write succeeded.
    bool finish();
    // The first write error, empty when there was none.
    std::string const& error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();

    OutputTarget& target_;
    Flush flush_;
    std::vector<char> area_;
    std::string error_;
};

}  // namespace lqr::app
