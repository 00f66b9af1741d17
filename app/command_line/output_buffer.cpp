/*
 * Gathers a stream's characters and hands them to the target through drain(), when the area is
 * full, on a line flush or in finish(). Call finish() before committing the target, since
 * destruction writes nothing.
 */
#include "app/command_line/output_buffer.hpp"

#include <string_view>

namespace lqr::app {

OutputBuffer::OutputBuffer(OutputTarget& target, Flush const flush)
    : target_(target), flush_(flush), area_(std::size_t{1} << 16)
{
    setp(area_.data(), area_.data() + area_.size());
}

bool OutputBuffer::drain()
{
    std::string_view const pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    // Emptied even after an error, so later output is dropped; pending still views the old bytes.
    setp(area_.data(), area_.data() + area_.size());
    if (!error_.empty()) {
        return false;
    }
    try {
        target_.write(pending);
    } catch (OutputError const& e) {
        error_ = e.what();
    }
    return error_.empty();
}

OutputBuffer::int_type OutputBuffer::overflow(int_type const c)
{
    if (!drain()) {
        return traits_type::eof();
    }
    // The full area had no room for c, so it goes first into the emptied one.
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int OutputBuffer::sync()
{
    if (flush_ == Flush::lineFlush) {
        return drain() ? 0 : -1;
    }
    return error_.empty() ? 0 : -1;
}

bool OutputBuffer::finish()
{
    return drain();
}

}  // namespace lqr::app
