#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "fortio/files.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "fortio/write_detail.hpp"

namespace velkar {

namespace {

// Larger than stdio's default, since a unit may receive some megabytes of formatted values.
constexpr std::size_t FILE_BUFFER_BYTES = 1 << 16;
// A write of many values leaves a large scratch buffer behind; beyond this it is given back.
constexpr std::size_t SCRATCH_KEEP_BYTES = 1 << 22;

// Whether standard output's last line was left open by $: one line for every unit that writes there,
// so that a stop's message reaching the log through any of them starts a line of its own.
bool stdout_record_open = false;

// The errno value of the first failed write to standard output: the log goes out line by line, so by
// the end of the run the failure lies behind the last flush, which cannot tell its reason any more.
int stdout_error = 0;

} // namespace

OutUnit::OutUnit() : f_(stdout) {}

OutUnit::OutUnit(std::FILE* stream) : f_(stream) {}

OutUnit::OutUnit(const std::string& path) : owned_(true), path_(path) {
    f_ = fortio_detail::create_file(path, "w", FILE_BUFFER_BYTES);
}

// gfortran leaves a record opened by $ without its line end when the unit is closed; so do we.
OutUnit::~OutUnit() {
    close_file(true);
}

void OutUnit::fmt(std::string_view fmt, FValues values) {
    if (capturing_) {
        open_record() = fortio_detail::format_into(buf_, fmt, values);
        return;
    }
    scratch_.clear();
    open_record() = fortio_detail::format_into(scratch_, fmt, values);
    write_out();
}

void OutUnit::list(FValues values) {
    open_record() = false;
    if (capturing_)
        return fortio_detail::list_into(buf_, values);
    scratch_.clear();
    fortio_detail::list_into(scratch_, values);
    write_out();
}

void OutUnit::raw(std::string_view text) {
    put(text);
}

void OutUnit::end_record() {
    if (!open_record())
        return;
    open_record() = false;
    put("\n");
}

int standard_output_error() {
    return stdout_error;
}

bool& OutUnit::open_record() {
    return f_ == stdout && !owned_ && !capturing_ ? stdout_record_open : open_record_;
}

void OutUnit::capture() {
    flush();
    capturing_ = true;
}

void OutUnit::put(std::string_view text) {
    if (capturing_) {
        buf_.append(text);
        return;
    }
    if (f_ == nullptr)
        throw std::logic_error("write to the closed output file \"" + path_ + "\"");
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() && owned_)
        stop_after_failure(errno);
    if (!owned_) {
        if (f_ == stdout && stdout_error == 0 && std::ferror(f_) != 0)
            stdout_error = errno;
        return;
    }
    if (text.empty())
        return;
    pieces_.handed(text.size(), static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')));
    if (text.back() == '\n') // a write left open by $ ends with the write that finishes its line
        pieces_.end_piece();
}

void OutUnit::stop_after_failure(int err) {
    pieces_.stop_after_failure(std::exchange(f_, nullptr), path_, err);
}

void OutUnit::write_out() {
    put(scratch_);
    if (scratch_.capacity() > SCRATCH_KEEP_BYTES)
        std::string().swap(scratch_);
}

void OutUnit::flush() {
    if (f_ != nullptr && std::fflush(f_) != 0 && owned_)
        stop_after_failure(errno);
}

void OutUnit::close_file(bool quietly) {
    if (f_ == nullptr)
        return;
    if (!owned_) {
        std::fflush(f_);
        return;
    }
    std::FILE* f = std::exchange(f_, nullptr);
    if (quietly)
        pieces_.close_quietly(f, path_);
    else
        pieces_.close_or_stop(f, path_);
}

void OutUnit::close() {
    close_file(false);
}

} // namespace velkar
