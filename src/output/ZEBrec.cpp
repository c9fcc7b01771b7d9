#include "output/ZEBrec.hpp"

#include <cinttypes>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "blocks/state.hpp"
#include "output/save_output.hpp"

namespace velkar {

// ---- NestedFile ----

namespace {

// Values converted to list-directed text per batch, so a record of millions of values needs no list
// of them all at once. Batches join seamlessly: every list-directed item is preceded by one blank.
constexpr std::size_t TEXT_BATCH = 4096;

// gfortran's list-directed field of a 64-bit integer: 20 columns after the separating blank.
constexpr int INT64_LIST_WIDTH = 20;

void append_list(std::string& line, FValues values) {
    std::string piece = list_directed(values);
    piece.pop_back(); // the record's line end comes with end_record()
    line += piece;
}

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

} // namespace

void NestedFile::open(const std::string& path, bool text) {
    close();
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
    line_.clear();
}

NestedFile& NestedFile::add_i64(std::int64_t v) {
    if (bin_) {
        // Little-endian: the low word first.
        const auto u = static_cast<std::uint64_t>(v);
        bin_->add(static_cast<std::int32_t>(static_cast<std::uint32_t>(u)));
        bin_->add(static_cast<std::int32_t>(static_cast<std::uint32_t>(u >> 32)));
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %*" PRId64, INT64_LIST_WIDTH, v);
        line_ += buf;
    }
    return *this;
}

NestedFile& NestedFile::add(std::int32_t v) {
    return add(std::span<const std::int32_t>(&v, 1));
}

NestedFile& NestedFile::add(float v) {
    return add(std::span<const float>(&v, 1));
}

NestedFile& NestedFile::add(std::span<const std::int32_t> v) {
    if (bin_)
        bin_->add(v);
    else
        append_list_span(line_, v);
    return *this;
}

NestedFile& NestedFile::add(std::span<const float> v) {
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
    if (!txt_)
        throw std::logic_error("record written to a nested-model file that is not open");
    line_ += '\n';
    txt_->raw(line_);
    line_.clear();
}

// ---- record layouts ----

namespace {

constexpr std::int64_t ITEstp = 0; // iteration count of the nested model at its start

void date_record(NestedFile& f, const ZebDate& z) {
    f.add(std::span<const std::int32_t>(z.D)).add(z.jdh_LB).end_record();
}

void strips_record(NestedFile& f, const SaveOutput& o) {
    f.add(o.vaxgLB).add(o.vaxdLB).add(o.vayiLB).add(o.vaysLB).end_record();
}

void upper_record(NestedFile& f, const SaveOutput& o) {
    f.add(o.uairUB).add(o.vairUB).add(o.pktaUB).end_record();
}

// One record per field, in the order given.
template <typename... Fields> void records(NestedFile& f, const Fields&... fields) {
    (f.add(fields).end_record(), ...);
}

void start_records(NestedFile& f, const ZebDate& z) {
    f.add_i64(ITEstp).end_record();
    f.add(std::span<const std::int32_t>(z.D)).end_record();
}

} // namespace

void write_ZEBdyn(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    NestedFile f(z.prefix + "ZEBdyn.DAT", st.DATasc);
    f.add_i64(ITEstp).add(z.jdh_LB).end_record();
    f.add(std::span<const std::int32_t>(z.D)).end_record();
    f.add(z.imez).add(z.jmez).end_record();
    f.add(z.grid.lat0).add(z.grid.lon0).end_record();
    f.add(std::span<const float>(o.sigma)).add(z.grid.ptop).add(z.dx).add(z.dy).end_record();
    records(f, st.VKR_uu, st.VKR_vv, st.VKRpkt, o.pstDY, st.VKR_qq, st.VKR_sh, o.pstDY);
    date_record(f, z);
    strips_record(f, o);
    f.add(st.VKR_st).end_record(); // sst_LB: the surface temperature, the SST over open water
    upper_record(f, o);
    f.close();
}

void write_ZEBsol(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    NestedFile f(z.prefix + "ZEBsol.DAT", st.DATasc);
    start_records(f, z);
    records(f, o.nSLsrf, o.SLsrfl, o.tairSL, o.tsrfSL);
    f.add(o.alb0SL).add(o.eps0SL).end_record();
    records(f, o.SaltSL, o.ro_SL, o.ro_SL, o.D1_SL, o.t2_SL);
    f.add(o.w2_SL).add(o.wg_SL).end_record();
    records(f, o.roseSL, o.qvapSL, o.hsnoSL, o.hmelSL);
    f.add(o.SLuusl).add(o.SL_z0).end_record();
    f.add(o.SLutsl).add(o.SL_r0).end_record();
    f.close();
}

void write_ZEBsvt(const State& st, const ZebDate& z) {
    const SaveOutput& o = st.saved.get<SaveOutput>();
    NestedFile f(z.prefix + "ZEBsvt.DAT", st.DATasc);
    start_records(f, z);
    f.add(std::span<const std::int32_t>(o.igrdIO)).end_record();
    f.add(std::span<const std::int32_t>(o.jgrdIO)).end_record();
    if (z.three_d)
        records(f, o.isolTV, st.VKRiwf, st.VKRdsa, st.VKRsvt, st.VKRsrf, st.VKRlai, st.VKRglf, st.VKR_ts,
                st.VKR_sw);
    else
        records(f, o.veg_1D, o.iwf_1D, o.dsa_1D, o.svt_1D, o.sfr_1D, o.lai_1D, o.glf_1D, o.ts__1D, o.sw__1D);
    f.close();
}

void write_glf_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    if (z.three_d)
        records(f, st.VKRglf, st.VKRlai);
    else
        records(f, st.saved.get<SaveOutput>().glf_1D, st.saved.get<SaveOutput>().lai_1D);
}

void write_lbc_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    strips_record(f, st.saved.get<SaveOutput>());
    f.add(st.VKR_st).end_record();
}

void write_ubc_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    upper_record(f, st.saved.get<SaveOutput>());
}

void write_sic_group(NestedFile& f, const State& st, const ZebDate& z) {
    date_record(f, z);
    f.add(st.VKRsic).end_record();
}

} // namespace velkar
