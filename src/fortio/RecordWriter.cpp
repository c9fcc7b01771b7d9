/*
 * Writes a sequential unformatted file record by record: a 4-byte little-endian length, the
 * record's bytes, then the length again. Values gather in rec_ through add and add_text, and
 * end_record writes them out and reports the bytes and the record to pieces_. pieces_ keeps those
 * counts, so cut_back can shorten the file to its first n records, and it closes the file,
 * stopping at a failure. Words go out little-endian whatever the host order.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "fortio/files.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"

namespace velkar {

namespace {

constexpr std::size_t RECORD_BUFFER_BYTES = 1 << 20;

// Little-endian bytes of a 32-bit value, whatever the host order.
void put_le32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Each 4-byte value is copied bit for bit with memcpy, with no conversion, and then written low
// byte first.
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

} // namespace

RecordWriter::RecordWriter(const std::string& path)
    : path_(path), pieces_("records", "its last whole record", "its last whole group of records") {
    f_ = fortio_detail::create_file(path, "wb", RECORD_BUFFER_BYTES);
}

RecordWriter::~RecordWriter() {
    if (f_ != nullptr)
        pieces_.close_quietly(f_, path_);
}

void RecordWriter::stop_after_failure(int err) {
    pieces_.stop_after_failure(std::exchange(f_, nullptr), path_, err);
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

// Text bytes are appended as they are, with no length or padding of their own.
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
    // The marker is n low byte first: a record of three floats (12 bytes) gets the marker bytes
    // 12, 0, 0, 0 and takes 20 bytes in the file.
    const auto n = static_cast<std::uint32_t>(rec_.size());
    const unsigned char marker[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                     static_cast<unsigned char>(n >> 16),
                                     static_cast<unsigned char>(n >> 24)};
    // A short write of either marker or of the data stops through stop_after_failure with errno.
    const bool ok = std::fwrite(marker, 1, MARKER_BYTES, f_) == MARKER_BYTES &&
                    std::fwrite(rec_.data(), 1, rec_.size(), f_) == rec_.size() &&
                    std::fwrite(marker, 1, MARKER_BYTES, f_) == MARKER_BYTES;
    if (!ok)
        stop_after_failure(errno);
    // One record of 2 * 4 + size bytes; end_piece closes the piece, so cut_back can cut at this
    // record's end.
    pieces_.handed(2 * MARKER_BYTES + rec_.size(), 1);
    pieces_.end_piece();
    // Cleared only after the write, so the next add starts the next record.
    rec_.clear();
}

void RecordWriter::flush() {
    if (f_ != nullptr && std::fflush(f_) != 0)
        stop_after_failure(errno);
}

// An n at or beyond the number of records written leaves the file as it is.
void RecordWriter::cut_back(std::size_t n) {
    if (f_ == nullptr || n >= pieces_.count())
        return;
    // Flushed first so that stdio's buffer reaches the file before it is truncated; the seek puts
    // the next write at the new end.
    flush();
    const std::uint64_t keep = pieces_.bytes_after(n);
    if (ftruncate(fileno(f_), static_cast<off_t>(keep)) != 0 ||
        std::fseek(f_, static_cast<long>(keep), SEEK_SET) != 0)
        stop_after_failure(errno);
    pieces_.keep_first(n);
}

void RecordWriter::close() {
    if (f_ != nullptr)
        pieces_.close_or_stop(std::exchange(f_, nullptr), path_);
}

} // namespace velkar
