#pragma once
// Fixtures of the nested-model file tests: a run directory with the generated case's ZEBgrd.ctr, a
// State holding simple analytic nested fields, and readers of the written files (Fortran sequential
// records and list-directed text records).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blocks/state.hpp"
#include "control/DATcnv.hpp"
#include "output/ZEBout.hpp"
#include "support/tmpdir.hpp"
#include "support/velkar_run.hpp"
#include "tools/zebgrd_ctr.hpp"

namespace velkar::test {

// The routines write by relative name: each test works inside its own scratch directory.
class InRunDir {
public:
    std::string file(const std::string& name) const { return dir_.file(name); }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    ScratchDir dir_;
    ScopedCwd cwd_{dir_.path()};
};

// ZEBgrd.ctr of the generated case (Lambert grid centred at 10 E, 48 N on point (48, 83), 25 km, levels
// from heights with the 30-level defaults written out, top 0.01 kPa, T0 288 K); index n - 1 holds line n.
inline std::vector<std::string> case_zebgrd_lines() {
    return mkcase::zebgrd_lines();
}

inline int hours_of(State& st, int year, int month, int day, int hour) {
    int h = 0;
    DATcnv(st, year, month, day, hour, h, true);
    return h;
}

// A nesting run of run mode 1 for the nested code "ZEB" from 2000-01-01 00h, `dates` dates 6 hours
// apart, with BNDfil and SVTini, and nested fields that vary along i, j and k so that a value read back
// tells where it came from. Some humidities lie below the floor.
inline std::unique_ptr<State> nesting_state(int dates = 3) {
    auto s = std::make_unique<State>();
    State& st = *s;
    st.out.capture();
    st.RUNmod = 1;
    st.VKRmod = "ZEB";
    st.RUNlab = "TST";
    st.VKRdir = "";
    st.BNDfil = true;
    st.SVTini = true;
    st.TOPfil = true;
    st.DATstp = 6;
    st.DATini = hours_of(st, 2000, 1, 1, 0);
    st.DATfin = st.DATini + (dates - 1) * st.DATstp;
    st.ITEmax = dates;
    st.DAT_H = st.DATini;
    st.iyrDAT = 2000;
    for (int k = 1; k <= mz; ++k)
        st.ZEBsig[k - 1] = static_cast<float>(k) / 31.0f;
    for (int j = 1; j <= my; ++j)
        for (int i = 1; i <= mx; ++i) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            st.VKRlon(i, j) = -15.0f + 0.5f * x;
            st.VKRlat(i, j) = 28.0f + 0.25f * y;
            st.VKR_sh(i, j) = 10.0f * x + y;
            st.VKRsol(i, j) = i < 30 ? 1 : 4;
            st.VKRtex(i, j) = i < 30 ? 0 : 1 + i % 11;
            st.VKRiwf(i, j) = i < 30 ? 0 : 1;
            st.VKR_st(i, j) = 270.0f + 0.1f * x - 0.01f * y;
            st.VKRst2(i, j) = 275.0f + 0.05f * x;
            st.VKR_sp(i, j) = 101.0f - 0.01f * y;
            st.VKRsst(i, j) = i < 30 ? 285.0f : 0.0f;
            st.VKRsic(i, j) = 0.001f * y;
            st.VKR_z0(i, j) = 0.001f * x;
            st.VKR_r0(i, j) = 0.0001f * x;
            st.VKRgrc(i, j) = 1000.0f + y;
            st.VKRalb(i, j) = 0.2f + 0.001f * x;
            st.VKReps(i, j) = 0.98f;
            st.VKRres(i, j) = 50.0f + x;
            st.VKRchq(i, j) = 0.002f;
            st.VKRdsa(i, j) = 0.3f;
            for (int c = 1; c <= nvx; ++c) {
                st.VKRsvt(i, j, c) = i < 30 ? -1 : c + 2;
                st.VKRsrf(i, j, c) = i < 30 ? 0.0f : (c == 1 ? 70.0f : 30.0f);
                st.VKRlai(i, j, c) = 0.5f * static_cast<float>(c) + 0.01f * x;
                st.VKRglf(i, j, c) = 0.5f + 0.001f * y;
                for (int l = 1; l <= llx; ++l) {
                    st.VKR_ts(i, j, c, l) = 280.0f + static_cast<float>(l);
                    st.VKR_sw(i, j, c, l) = 0.1f * static_cast<float>(c) + 0.01f * static_cast<float>(l);
                }
            }
            for (int k = 1; k <= mz; ++k) {
                const float z = static_cast<float>(k);
                st.VKR_uu(i, j, k) = 10.0f + 0.1f * x - 0.05f * y + 0.3f * z;
                st.VKR_vv(i, j, k) = -5.0f + 0.02f * x + 0.1f * y - 0.1f * z;
                st.VKR_pt(i, j, k) = 400.0f - 4.0f * z + 0.01f * x;
                st.VKR_qq(i, j, k) = k < 10 ? 1.0e-7f : 1.0e-4f * z + 1.0e-6f * x;
            }
        }
    return s;
}

// ZEBout as the run calls it: after the step that fills VKRpkt and floors the humidity. The whole set
// is a nesting run's, the domain file alone the rain disaggregation's.
inline void zebout_date(State& st, NestedFiles files = NestedFiles::nesting) {
    nested_shared_fields(st);
    ZEBout(st, files);
}

// Advances the run clock by one date after ZEBout, as the driver does.
inline void next_date(State& st) {
    st.DAT_H += st.DATstp;
}

// The records of a Fortran sequential unformatted file; every length marker pair must agree.
inline std::vector<std::string> read_records(const std::string& path) {
    const std::string bytes = read_text_file(path);
    std::vector<std::string> recs;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        auto marker = [&](std::size_t at) {
            EXPECT_LE(at + 4, bytes.size()) << path;
            std::uint32_t n = 0;
            for (int b = 3; b >= 0; --b)
                n = (n << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(b)]);
            return n;
        };
        const std::uint32_t n = marker(pos);
        if (pos + 8 + n > bytes.size()) {
            ADD_FAILURE() << path << ": record of " << n << " bytes runs past the end";
            break;
        }
        EXPECT_EQ(marker(pos + 4 + n), n) << path << ": trailing length marker";
        recs.push_back(bytes.substr(pos + 4, n));
        pos += 8 + n;
    }
    return recs;
}

inline std::vector<std::size_t> lengths(const std::vector<std::string>& recs) {
    std::vector<std::size_t> n;
    for (const auto& r : recs)
        n.push_back(r.size());
    return n;
}

template <typename T> std::vector<T> words(const std::string& rec, std::size_t first_byte = 0) {
    std::vector<T> v((rec.size() - first_byte) / 4);
    std::memcpy(v.data(), rec.data() + first_byte, v.size() * 4);
    return v;
}

// Lines of a text file.
inline std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);)
        lines.push_back(l);
    return lines;
}

// The items of one list-directed line of numbers, as doubles.
inline std::vector<double> line_values(const std::string& line) {
    std::vector<double> v;
    const char* p = line.c_str();
    for (char* end = nullptr;; p = end) {
        const double x = std::strtod(p, &end);
        if (end == p)
            break;
        v.push_back(x);
    }
    return v;
}

// Values of a field in column order.
template <typename T, int R> std::vector<T> values(const Array<T, R>& a) {
    return {a.begin(), a.end()};
}

} // namespace velkar::test
