#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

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
        open_record_ = fortio_detail::format_into(buf_, fmt, values);
        return;
    }
    scratch_.clear();
    open_record_ = fortio_detail::format_into(scratch_, fmt, values);
    write_out();
}

void OutUnit::list(FValues values) {
    open_record_ = false;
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
    if (!open_record_)
        return;
    open_record_ = false;
    put("\n");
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
    if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() && owned_)
        stop_after_failure(errno);
    if (!owned_ || text.empty())
        return;
    bytes_handed_ += text.size();
    lines_handed_ += static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
    if (text.back() == '\n') { // a write left open by $ ends with the write that finishes its line
        line_ends_.push_back(bytes_handed_);
        lines_.push_back(lines_handed_);
        may_end_.push_back(!in_group_);
    }
}

void OutUnit::begin_group() {
    end_group();
    in_group_ = true;
}

void OutUnit::end_group() {
    if (in_group_ && !may_end_.empty())
        may_end_.back() = true;
    in_group_ = false;
}

int OutUnit::close_owned(std::string& note) {
    std::FILE* f = f_;
    f_ = nullptr;
    const auto say = [&](const fortio_detail::CutBack& cut) {
        return fortio_detail::cut_note(path_, "its last whole group of lines",
                                       cut.kept == 0 ? 0 : lines_[cut.kept - 1], "lines", cut);
    };
    return fortio_detail::close_and_cut(f, line_ends_, may_end_, say, note);
}

void OutUnit::stop_after_failure(int err) {
    std::string note;
    close_owned(note);
    fortio_detail::stop_write_failure(path_, err, note);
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

bool OutUnit::close_file(bool quiet) {
    if (f_ == nullptr)
        return true;
    if (!owned_) {
        std::fflush(f_);
        return true;
    }
    if (!quiet)
        end_group(); // a normal close: the last group is whole
    std::string note;
    const int err = close_owned(note);
    if (err != 0 && !quiet)
        fortio_detail::stop_write_failure(path_, err, note);
    if (err != 0) {
        fortio_detail::report_write_failure(path_, err);
        if (!note.empty())
            std::fprintf(stderr, "%s\n", note.c_str());
    }
    return err == 0;
}

void OutUnit::close() {
    close_file(false);
}

} // namespace velkar
