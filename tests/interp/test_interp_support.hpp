#pragma once
// Helpers of the interpolation tests: a log unit that keeps what it is given, a fresh run state with
// a captured log, what a fatal stop leaves, and grids with regular or irregular coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "blocks/state.hpp"
#include "core/stop.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "support/expect_stop.hpp"

namespace velkar::test {

// The log of a kernel called without a State.
struct CapturedLog : OutUnit {
    CapturedLog() { capture(); }
};

inline std::unique_ptr<State> fresh_state(int ni = LSCmx, int nj = LSCmy) {
    auto st = std::make_unique<State>();
    st->out.capture();
    st->LSCni = ni;
    st->LSCnj = nj;
    return st;
}

// The log lines of list-directed writes, one initializer list per line.
inline std::string lines(std::initializer_list<std::initializer_list<FValue>> recs) {
    std::string s;
    for (const auto& r : recs)
        s += list_directed(r);
    return s;
}

// What run_expecting_stop sees of a fatal stop that printed these log lines, and on standard error
// the line of its cause: `cause`, or by default the first line with text, its blank runs one blank.
inline StopSeen fatal_stop(std::initializer_list<std::initializer_list<FValue>> recs,
                           std::string cause = "") {
    if (cause.empty()) {
        for (const auto& r : recs) {
            cause = cause_line({StopLine(r)});
            if (!cause.empty())
                break;
        }
    }
    return {true, STOP_FATAL, lines(recs), cause + "\n"};
}

inline bool operator==(const StopSeen& a, const StopSeen& b) {
    return a.stopped == b.stopped && a.status == b.status && a.log == b.log && a.err == b.err;
}

inline void PrintTo(const StopSeen& s, std::ostream* os) {
    *os << (s.stopped ? "stopped" : "returned") << ", status " << s.status << ", log:\n"
        << s.log << "stderr:\n"
        << s.err;
}

// Coordinates of a grid whose point (i, j) is lon0 + (i - 1) dlon, lat0 + (j - 1) dlat, over the
// first ni x nj entries of x and y.
inline void regular_coordinates(Array2<float>& x, Array2<float>& y, int ni, int nj, float lon0, float dlon,
                                float lat0, float dlat) {
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            x(i, j) = lon0 + static_cast<float>(i - 1) * dlon;
            y(i, j) = lat0 + static_cast<float>(j - 1) * dlat;
        }
    }
}

// The same grid turned by angle (radians) about its first point, with a small wobble, so that
// neither rows nor columns follow the axes.
inline void irregular_coordinates(Array2<float>& x, Array2<float>& y, int ni, int nj, float lon0, float dlon,
                                  float lat0, float dlat, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i) {
            const float u = static_cast<float>(i - 1) * dlon + 0.1f * dlon * std::sin(0.7f * j);
            const float v = static_cast<float>(j - 1) * dlat + 0.1f * dlat * std::cos(1.3f * i);
            x(i, j) = lon0 + c * u - s * v;
            y(i, j) = lat0 + s * u + c * v;
        }
    }
}

// A field on a regular grid with 1-D axes xi(i) = lon0 + (i - 1) dlon, yi(j) = lat0 + (j - 1) dlat,
// and the work fields the bilinear and spline methods take.
struct RegularGrid {
    int ni, nj;
    Array1<float> xi, yi;
    Array2<float> vi;
    Array2<float> tmp, w1, w2;
    RegularGrid(int ni_, int nj_, float lon0, float dlon, float lat0, float dlat)
        : ni(ni_), nj(nj_), xi({ni_}), yi({nj_}), vi({ni_, nj_}) {
        for (int i = 1; i <= ni; ++i)
            xi(i) = lon0 + static_cast<float>(i - 1) * dlon;
        for (int j = 1; j <= nj; ++j)
            yi(j) = lat0 + static_cast<float>(j - 1) * dlat;
    }
    template <typename F> void field(F f) {
        for (int j = 1; j <= nj; ++j) {
            for (int i = 1; i <= ni; ++i)
                vi(i, j) = f(xi(i), yi(j));
        }
    }
};

// Output points with their coordinates and results.
struct Points {
    int mx, my;
    Array2<float> xo, yo, vo;
    Points(int mx_, int my_) : mx(mx_), my(my_), xo({mx_, my_}), yo({mx_, my_}), vo({mx_, my_}) {}
    Points(float lon, float lat) : Points(1, 1) {
        xo(1, 1) = lon;
        yo(1, 1) = lat;
    }
    void regular(float lon0, float dlon, float lat0, float dlat) {
        regular_coordinates(xo, yo, mx, my, lon0, dlon, lat0, dlat);
    }
};

template <typename F>
void fill_field(Array2<float>& v, const Array2<float>& x, const Array2<float>& y, int ni, int nj, F f) {
    for (int j = 1; j <= nj; ++j) {
        for (int i = 1; i <= ni; ++i)
            v(i, j) = f(x(i, j), y(i, j));
    }
}

} // namespace velkar::test
