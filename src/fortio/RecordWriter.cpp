#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "fortio/files.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

constexpr std::size_t FILE_BUFFER_BYTES = 1 << 20;

// Little-endian bytes of a 32-bit value, whatever the host order.
void put_le32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

template <class T> void put_words(std::vector<unsigned char>& out, std::span<const T> v) {
    static_assert(sizeof(T) == 4);
    out.reserve(out.size() + 4 * v.size());
    for (const T& x : v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &x, 4);
        put_le32(out, u);
    }
}

constexpr std::size_t MARKER_BYTES = 4;

// After a failed write the file ends at the last whole record, or where the unfinished group of
// records began; `note` tells so.
int close_and_cut(std::FILE* f, const std::vector<std::uint64_t>& ends, const std::vector<bool>& may_end,
                  const std::string& path, std::string& note) {
    const auto say = [&](const fortio_detail::CutBack& cut) {
        const std::string where =
            cut.kept == cut.whole ? "its last whole record" : "its last whole group of records";
        return fortio_detail::cut_note(path, where, cut.kept, "records", cut);
    };
    return fortio_detail::close_and_cut(f, ends, may_end, say, note);
}

} // namespace

RecordWriter::RecordWriter(const std::string& path) : path_(path) {
    f_ = fortio_detail::create_file(path, "wb", FILE_BUFFER_BYTES);
}

RecordWriter::~RecordWriter() {
    if (f_ == nullptr)
        return;
    std::string note;
    const int err = close_and_cut(f_, record_ends_, may_end_, path_, note);
    if (err != 0 && !failed_) {
        fortio_detail::report_write_failure(path_, err);
        if (!note.empty())
            std::fprintf(stderr, "%s\n", note.c_str());
    }
}

std::string RecordWriter::close_after_failure() {
    std::string note;
    if (f_ != nullptr)
        close_and_cut(f_, record_ends_, may_end_, path_, note);
    f_ = nullptr;
    return note;
}

void RecordWriter::stop_after_failure(int err) {
    failed_ = true;
    const std::string note = close_after_failure();
    fortio_detail::stop_write_failure(path_, err, note);
}

RecordWriter& RecordWriter::add(std::span<const float> v) {
    put_words(rec_, v);
    return *this;
}

RecordWriter& RecordWriter::add(std::span<const std::int32_t> v) {
    put_words(rec_, v);
    return *this;
}

RecordWriter& RecordWriter::add(float v) {
    return add(std::span<const float>(&v, 1));
}

RecordWriter& RecordWriter::add(std::int32_t v) {
    return add(std::span<const std::int32_t>(&v, 1));
}

RecordWriter& RecordWriter::add_text(std::string_view v) {
    rec_.insert(rec_.end(), v.begin(), v.end());
    return *this;
}

void RecordWriter::end_record() {
    if (f_ == nullptr)
        throw std::logic_error("record written to the closed file \"" + path_ + "\"");
    // Records beyond 2 GiB would need gfortran's subrecords; no file of this system comes near.
    if (rec_.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        stop(output_unit(), {StopLine::text("Error: file \"" + path_ + "\": a record of " +
                                            std::to_string(rec_.size()) + " bytes is too long")});
    }
    const auto n = static_cast<std::uint32_t>(rec_.size());
    const unsigned char marker[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16),
                                     static_cast<unsigned char>(n >> 24)};
    const bool ok = std::fwrite(marker, 1, MARKER_BYTES, f_) == MARKER_BYTES &&
                    std::fwrite(rec_.data(), 1, rec_.size(), f_) == rec_.size() &&
                    std::fwrite(marker, 1, MARKER_BYTES, f_) == MARKER_BYTES;
    if (!ok)
        stop_after_failure(errno);
    const std::uint64_t before = record_ends_.empty() ? 0 : record_ends_.back();
    record_ends_.push_back(before + 2 * MARKER_BYTES + rec_.size());
    may_end_.push_back(!in_group_);
    rec_.clear();
}

void RecordWriter::flush() {
    if (f_ != nullptr && std::fflush(f_) != 0)
        stop_after_failure(errno);
}

void RecordWriter::cut_back(std::size_t n) {
    if (f_ == nullptr || n >= record_ends_.size())
        return;
    flush();
    const std::uint64_t keep = n == 0 ? 0 : record_ends_[n - 1];
    if (ftruncate(fileno(f_), static_cast<off_t>(keep)) != 0 ||
        std::fseek(f_, static_cast<long>(keep), SEEK_SET) != 0)
        stop_after_failure(errno);
    record_ends_.resize(n);
    may_end_.resize(n);
}

void RecordWriter::begin_group() {
    end_group();
    in_group_ = true;
}

void RecordWriter::end_group() {
    if (in_group_ && !may_end_.empty())
        may_end_.back() = true;
    in_group_ = false;
}

void RecordWriter::close() {
    if (f_ == nullptr)
        return;
    std::FILE* f = f_;
    f_ = nullptr;
    std::string note;
    end_group(); // a normal close: the last group is whole
    const int err = close_and_cut(f, record_ends_, may_end_, path_, note);
    if (err == 0)
        return;
    failed_ = true;
    fortio_detail::stop_write_failure(path_, err, note);
}

} // namespace velkar
