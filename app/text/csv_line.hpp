// CsvLine: one line of comma-separated numbers, written to a stream exactly
// as writing each separator and number with << would write them.
//
// The time response writes 2999 lines of seven numbers. Written piece by piece
// that is fourteen stream operations a line, each with its sentry and its call
// into the stream buffer. When the stream is in its default numeric format
// (hasDefaultNumberFormat) the line is instead gathered in a buffer and handed
// over in one write; in any other state every piece goes to the stream as it
// comes, with the stream's own formatting.
#pragma once

#include <array>
#include <cstddef>
#include <ostream>

#include "matrix/number_format.hpp"

namespace lqr {

class CsvLine {
public:
    explicit CsvLine(std::ostream& os) : os_(os), gathering_(hasDefaultNumberFormat(os)) {}

    // What was gathered and not yet written is written here, so that a line
    // cut short by an exception leaves the same text as piece-by-piece output.
    ~CsvLine()
    {
        try {
            writeGathered();
        } catch (...) {
            // A stream that throws on failure has recorded it in its state.
        }
    }

    CsvLine(CsvLine const&) = delete;
    CsvLine& operator=(CsvLine const&) = delete;

    // The value, after a "," unless it is the first of the line.
    void add(double const value)
    {
        if (!gathering_) {
            if (!first_) {
                os_ << ",";
            }
            os_ << value;
        } else {
            if (size_ + 1 + maxDefaultNumberLength > text_.size()) {
                writeGathered();
            }
            if (!first_) {
                text_[size_++] = ',';
            }
            char* const start = text_.data() + size_;
            size_ += static_cast<std::size_t>(formatDefaultNumber(start, value) - start);
        }
        first_ = false;
    }

    // Writes the rest of the line and its end, std::endl.
    void end()
    {
        writeGathered();
        os_ << std::endl;
        first_ = true;
    }

private:
    void writeGathered()
    {
        if (size_ > 0) {
            std::size_t const size = size_;
            size_ = 0;
            os_.write(text_.data(), static_cast<std::streamsize>(size));
        }
    }

    std::ostream& os_;
    bool const gathering_;
    bool first_ = true;
    std::size_t size_ = 0;
    std::array<char, 128> text_;
};

}  // namespace lqr
