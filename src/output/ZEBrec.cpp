/*
 * Writes the nested model's files through NestedFile, which holds either a binary RecordWriter or
 * a text OutUnit. The items of a record are added in order: binary items go straight to the
 * writer, text items are appended to line_, and end_record() closes the record. Every real is
 * checked before it is added, and the first NaN or infinity stops the run with a message naming
 * the file, the field and its place, after cutting a binary file back to the record count saved by
 * begin_group(). The initial-state writers open, fill and close their file in one call, while the
 * group writers only append one date's records to a file the caller keeps open.
 */
#include "output/ZEBrec.hpp"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "blocks/state.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/stop.hpp"
#include "output/save_output.hpp"

namespace velkar {

// ---- NestedFile ----

namespace {

// Values converted to list-directed text per batch, so a record of millions of values needs no list
// of them all at once. Batches join seamlessly: every list-directed item is preceded by one blank.
constexpr std::size_t TEXT_BATCH = 4096;

// gfortran's list-directed field of a 64-bit integer: 20 columns after the separating blank.
constexpr int INT64_LIST_WIDTH = 20;

// list_directed ends its text with one character, the line end; dropping it lets later items and
// batches continue on the same line.
void append_list(std::string& line, FValues values) {
    std::string piece = list_directed(values);
    piece.pop_back(); // the record's line end comes with end_record()
    line += piece;
}

// Converts at most TEXT_BATCH values at a time, so 10000 values go out as batches of 4096, 4096
// and 1808; an empty span appends nothing.
template <typename T> void append_list_span(std::string& line, std::span<const T> v) {
    std::vector<FValue> batch;
    batch.reserve(std::min(v.size(), TEXT_BATCH));
    for (std::size_t start = 0; start < v.size(); start += TEXT_BATCH) {
        batch.clear();
        const std::size_t end = std::min(v.size(), start + TEXT_BATCH);
        for (std::size_t n = start; n < end; ++n)
            batch.emplace_back(v[n]);
        append_list(line, batch);
    }
}

// The place of element n (from 0) of a field of the given rank and extents, i fastest.
std::string place_of(std::size_t n, int rank, const std::array<int, 4>& extent, const FieldTag& tag) {
    // Peels 1-based indices off n, first extent fastest: n = 10 with extents {7, 165, ...} gives i
    // = 10 % 7 + 1 = 4, then n = 1 and j = 2; with EAST_STRIP (i0 = 89) the place reads "point
    // (93, 2)".
    std::array<int, 4> idx{};
    for (int d = 0; d < rank; ++d) {
        const auto e = static_cast<std::size_t>(extent[static_cast<std::size_t>(d)]);
        idx[static_cast<std::size_t>(d)] = static_cast<int>(n % e) + 1;
        n /= e;
    }
    std::string s;
    // A one-index field on the grid is a list of levels, so only the third word and its index are
    // given, e.g. ", level 5".
    if (rank == 1 && tag.on_grid)
        return ", " + std::string(tag.third) + " " + std::to_string(idx[0]);
    // Profiles of the 2-D version give all their indices as they stand, e.g. ", index (3, 2)",
    // with no grid offset.
    if (!tag.on_grid) {
        s = ", index (";
        for (int d = 0; d < rank; ++d)
            s += (d > 0 ? ", " : "") + std::to_string(idx[static_cast<std::size_t>(d)]);
        return s + ")";
    }
    // The outer indices come first, then the point. A two-index field gives only the point.
    if (rank == 4)
        s += ", " + std::string(tag.fourth) + " " + std::to_string(idx[3]);
    if (rank >= 3)
        s += ", " + std::string(tag.third) + " " + std::to_string(idx[2]);
    return s + ", point (" + std::to_string(tag.i0 + idx[0]) + ", " + std::to_string(tag.j0 + idx[1]) + ")";
}

// The place is empty for a scalar; otherwise it begins with its own ", " so that it reads on from
// the field's name.
std::string non_finite_line(std::string_view path, std::string_view field, const std::string& place,
                            float v) {
    return "Error: file \"" + std::string(path) + "\", field " + std::string(field) + place + ": " +
           non_finite_word(v) + " is not a finite value";
}

// The returned pointer, minus the span's data(), is the element number that place_of decodes;
// nullptr means that all values are finite.
const float* first_non_finite(std::span<const float> v) {
    const auto bad = std::find_if(v.begin(), v.end(), [](float x) { return !std::isfinite(x); });
    return bad == v.end() ? nullptr : &*bad;
}

} // namespace

// A scalar has no place, so the message names only the file and the field.
void require_finite(std::string_view path, float v, std::string_view field) {
    if (!std::isfinite(v))
        stop(output_unit(), {StopLine::text(non_finite_line(path, field, "", v))});
}

// Treated as rank 1, so with a default tag the place reads "level n".
void require_finite(std::string_view path, std::span<const float> v, const FieldTag& tag) {
    require_finite_field(path, v, 1, {static_cast<int>(v.size()), 1, 1, 1}, tag);
}

void require_finite_field(std::string_view path, std::span<const float> v, int rank,
                          const std::array<int, 4>& extent, const FieldTag& tag) {
    if (const float* bad = first_non_finite(v))
        stop(output_unit(),
             {StopLine::text(non_finite_line(
                 path, tag.name, place_of(static_cast<std::size_t>(bad - v.data()), rank, extent, tag),
                 *bad))});
}

// Only the binary form is cut back, to the records counted before the current group; the text form
// keeps what has been written.
void NestedFile::stop_non_finite(std::string_view field, const std::string& place, float v) {
    if (bin_)
        bin_->cut_back(group_start_);
    stop(output_unit(), {StopLine::text(non_finite_line(path_, field, place, v))});
}

void NestedFile::begin_group() {
    // A text file keeps 0 here, because only the binary form is cut back on a non-finite value.
    group_start_ = bin_ ? bin_->records() : 0;
    if (bin_)
        bin_->begin_group();
    if (txt_)
        txt_->begin_group();
}

void NestedFile::end_group() {
    if (bin_)
        bin_->end_group();
    if (txt_)
        txt_->end_group();
}

void NestedFile::open(const std::string& path, bool text) {
    // Any previous file is flushed and closed first; resetting group_start_ makes a non-finite
    // value before the first begin_group() cut the new file back to empty.
    close();
    path_ = path;
    group_start_ = 0;
    if (text)
        txt_ = std::make_unique<OutUnit>(path);
    else
        bin_ = std::make_unique<RecordWriter>(path);
}

void NestedFile::close() {
    if (bin_)
        bin_->close();
    if (txt_)
        txt_->close();
    bin_.reset();
    txt_.reset();
    // Discards any text record that was begun but not ended.
    line_.clear();
}

NestedFile& NestedFile::add_i64(std::int64_t v) {
    if (bin_) {
        // Little-endian: the low word first.
        const auto u = static_cast<std::uint64_t>(v);
        // The 64-bit value is split into two 32-bit words, low word first, so the record holds the
        // 8 bytes in little-endian order.
        bin_->add(static_cast<std::int32_t>(static_cast<std::uint32_t>(u)));
        bin_->add(static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32)));
    } else {
        char buf[32];
        // A blank, then the value right-justified in 20 columns, as gfortran's list-directed
        // output gives a 64-bit integer.
        std::snprintf(buf, sizeof buf, " %*" PRId64, INT64_LIST_WIDTH, v);
        line_ += buf;
    }
    return *this;
}

NestedFile& NestedFile::add(std::int32_t v) {
    // Routed through the span overload so that a single integer gets the same binary or
    // list-directed form as an array.
    return add(std::span<const std::int32_t>(&v, 1));
}

NestedFile& NestedFile::add(float v, std::string_view field) {
    // The check comes before the value is added, so a non-finite scalar never reaches the record.
    if (!std::isfinite(v))
        stop_non_finite(field, "", v);
    return add_values(std::span<const float>(&v, 1));
}

NestedFile& NestedFile::add(std::span<const std::int32_t> v) {
    if (bin_)
        bin_->add(v);
    else
        append_list_span(line_, v);
    return *this;
}

NestedFile& NestedFile::add(std::span<const float> v, std::string_view field) {
    // A list of levels: rank 1 with only the name set, so its place reads "level n".
    return add_field(v, 1, {static_cast<int>(v.size()), 1, 1, 1}, FieldTag{.name = field});
}

// One pass over the values finds the first that is not finite; only then do they go out.
NestedFile& NestedFile::add_field(std::span<const float> v, int rank, const std::array<int, 4>& extent,
                                  const FieldTag& tag) {
    // The whole span is scanned before any value is added, so no part of a bad field is written.
    if (const float* bad = first_non_finite(v))
        stop_non_finite(tag.name, place_of(static_cast<std::size_t>(bad - v.data()), rank, extent, tag),
                        *bad);
    return add_values(v);
}

NestedFile& NestedFile::add_values(std::span<const float> v) {
    if (bin_)
        bin_->add(v);
    else
        append_list_span(line_, v);
    return *this;
}

void NestedFile::end_record() {
    if (bin_) {
        bin_->end_record();
        return;
    }
    // Neither form is open, for example after close(), so the record has nowhere to go.
    if (!txt_)
        throw std::logic_error("record written to a nested-model file that is not open");
    // The line end removed from each batch is restored once, so each record becomes exactly one
    // line.
    line_ += '\n';
    txt_->raw(line_);
    line_.clear();
}

// ---- record layouts ----

namespace {

// Written as a 64-bit integer: the first item of ZEBdyn.DAT and the only item of the first record
// of ZEBsol.DAT and ZEBsvt.DAT.
constexpr std::int64_t ITEstp = 0; // iteration count of the nested model at its start

// The places of the surface scheme's tiles and of the 2-D version's column profiles.
constexpr FieldTag MOSAIC{.name = "", .third = "mosaic"};
constexpr FieldTag SLOTS{.name = "", .third = "class slot", .fourth = "soil layer"};
// on_grid = false makes place_of print the raw indices instead of a grid point.
constexpr FieldTag PROFILE{.name = "", .on_grid = false};
// The east and north strips start inside the grid.
constexpr FieldTag EAST_STRIP{.name = "", .i0 = mx - LB_WIDTH};
// Likewise j0 = my - 7 = 158, so strip row 1 is reported as grid row 159.
constexpr FieldTag NORTH_STRIP{.name = "", .j0 = my - LB_WIDTH};

// Reals go through the finiteness check with their tag; the integer overload below writes without
// a check.
template <int R> void put_field(NestedFile& f, const NamedField<R>& x) {
    f.add(x.a, x.tag);
}
template <int R> void put_field(NestedFile& f, const Array<std::int32_t, R>& a) {
    f.add(a);
}

void date_record(NestedFile& f, const ZebDate& z) {
    // The date integers and jdh_LB share one record; this record opens every series group.
    f.add(std::span<const std::int32_t>(z.D)).add(z.jdh_LB).end_record();
}

// The four strips form a single record in the order west, east, south, north; the east and north
// tags shift the reported point onto the grid.
void strips_record(NestedFile& f, const SaveOutput& o) {
    put_field(f, named_field("vaxgLB", o.vaxgLB));
    put_field(f, named_field("vaxdLB", o.vaxdLB, EAST_STRIP));
    put_field(f, named_field("vayiLB", o.vayiLB));
    put_field(f, named_field("vaysLB", o.vaysLB, NORTH_STRIP));
    f.end_record();
}

void upper_record(NestedFile& f, const SaveOutput& o) {
    put_field(f, named_field("uairUB", o.uairUB));
    put_field(f, named_field("vairUB", o.vairUB));
    put_field(f, named_field("pktaUB", o.pktaUB));
    f.end_record();
}

// One record per field, in the order given.
template <typename... Fields> void records(NestedFile& f, const Fields&... fields) {
    ((put_field(f, fields), f.end_record()), ...);
}

// One record of two fields.
template <typename A, typename B> void pair_record(NestedFile& f, const A& a, const B& b) {
    put_field(f, a);
    put_field(f, b);
    f.end_record();
}

// Unlike the first record of ZEBdyn.DAT, the iteration count stands alone here, and the date
// record carries no jdh_LB.
void start_records(NestedFile& f, const ZebDate& z) {
    f.add_i64(ITEstp).end_record();
    f.add(std::span<const std::int32_t>(z.D)).end_record();
}

} // namespace

// The grid description comes first, then one record per state field, and then the same date,
// strip, VKR_st and upper-boundary records that a series group holds.
void write_ZEBdyn(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    NestedFile f(z.prefix + "ZEBdyn.DAT", st.DATasc);
    f.add_i64(ITEstp).add(z.jdh_LB).end_record();
    f.add(std::span<const std::int32_t>(z.D)).end_record();
    f.add(z.imez).add(z.jmez).end_record();
    f.add(z.grid.lat0, "lat0").add(z.grid.lon0, "lon0").end_record();
    // sigma is checked as a list of levels, so a bad value is reported as "level k".
    f.add(std::span<const float>(o.sigma), "sigma")
        .add(z.grid.ptop, "ptop")
        .add(z.dx, "dx")
        .add(z.dy, "dy")
        .end_record();
    records(f, named_field("VKR_uu", st.VKR_uu), named_field("VKR_vv", st.VKR_vv),
            named_field("VKRpkt", st.VKRpkt), named_field("pstDY", o.pstDY), named_field("VKR_qq", st.VKR_qq),
            named_field("VKR_sh", st.VKR_sh), named_field("pstDY", o.pstDY));
    date_record(f, z);
    strips_record(f, o);
    records(f, named_field("VKR_st", st.VKR_st)); // sst_LB: the surface temperature, the SST over open water
    upper_record(f, o);
    f.close();
}

// After the start records come the mosaic and surface fields: one record each, except for the
// pairs that share a record.
void write_ZEBsol(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    NestedFile f(z.prefix + "ZEBsol.DAT", st.DATasc);
    start_records(f, z);
    // nSLsrf is an integer array, so it takes the unchecked put_field overload.
    records(f, o.nSLsrf, named_field("SLsrfl", o.SLsrfl, MOSAIC), named_field("tairSL", o.tairSL),
            named_field("tsrfSL", o.tsrfSL, MOSAIC));
    pair_record(f, named_field("alb0SL", o.alb0SL), named_field("eps0SL", o.eps0SL));
    records(f, named_field("SaltSL", o.SaltSL), named_field("ro_SL", o.ro_SL), named_field("ro_SL", o.ro_SL),
            named_field("D1_SL", o.D1_SL), named_field("t2_SL", o.t2_SL));
    pair_record(f, named_field("w2_SL", o.w2_SL), named_field("wg_SL", o.wg_SL));
    records(f, named_field("roseSL", o.roseSL), named_field("qvapSL", o.qvapSL),
            named_field("hsnoSL", o.hsnoSL), named_field("hmelSL", o.hmelSL));
    pair_record(f, named_field("SLuusl", o.SLuusl, MOSAIC), named_field("SL_z0", o.SL_z0, MOSAIC));
    pair_record(f, named_field("SLutsl", o.SLutsl, MOSAIC), named_field("SL_r0", o.SL_r0, MOSAIC));
    f.close();
}

void write_ZEBsvt(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    NestedFile f(z.prefix + "ZEBsvt.DAT", st.DATasc);
    start_records(f, z);
    // The output-point coordinates igrdIO and jgrdIO are written unchecked, one record each.
    f.add(std::span<const std::int32_t>(o.igrdIO)).end_record();
    f.add(std::span<const std::int32_t>(o.jgrdIO)).end_record();
    // three_d selects the grid arrays tagged with class slot and soil layer; otherwise the x
    // profiles of the 2-D version are written with PROFILE tags.
    if (z.three_d)
        records(f, o.isolTV, st.VKRiwf, named_field("VKRdsa", st.VKRdsa), st.VKRsvt,
                named_field("VKRsrf", st.VKRsrf, SLOTS), named_field("VKRlai", st.VKRlai, SLOTS),
                named_field("VKRglf", st.VKRglf, SLOTS), named_field("VKR_ts", st.VKR_ts, SLOTS),
                named_field("VKR_sw", st.VKR_sw, SLOTS));
    else
        records(f, o.veg_1D, o.iwf_1D, named_field("dsa_1D", o.dsa_1D, PROFILE), o.svt_1D, o.sfr_1D,
                named_field("lai_1D", o.lai_1D, PROFILE), named_field("glf_1D", o.glf_1D, PROFILE),
                named_field("ts__1D", o.ts__1D, PROFILE), named_field("sw__1D", o.sw__1D, PROFILE));
    f.close();
}

// None of the group writers opens, closes or groups the file: each begins with the date record and
// appends its fields to what the caller has opened.
void write_glf_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    const SaveOutput& o = st.saved.get<SaveOutput>();
    // The same choice of grid or profile arrays as in write_ZEBsvt, but glf comes before lai.
    if (z.three_d)
        records(f, named_field("VKRglf", st.VKRglf, SLOTS), named_field("VKRlai", st.VKRlai, SLOTS));
    else
        records(f, named_field("glf_1D", o.glf_1D, PROFILE), named_field("lai_1D", o.lai_1D, PROFILE));
}

void write_lbc_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    // Each group holds the date record, the four strips in one record, then VKR_st in a record of
    // its own.
    strips_record(f, st.saved.get<SaveOutput>());
    records(f, named_field("VKR_st", st.VKR_st));
}

void write_ubc_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    upper_record(f, st.saved.get<SaveOutput>());
}

void write_sic_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    records(f, named_field("VKRsic", st.VKRsic));
}

} // namespace velkar
