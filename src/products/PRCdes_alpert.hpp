#pragma once
// The Alpert (1989) rain-disaggregation scheme of PRCdes: an orographic precipitation rate per interior
// column from the low-level wind blowing up the terrain and the low-level moisture, spread downstream by
// averaging, at every column, the rates met along a line drawn upstream over one hydrometeor lifetime.

#include "blocks/state.hpp"
#include "core/array.hpp"
#include "interp/INTnrg2.hpp"

namespace velkar {

constexpr float ALP_LIFETIME = 2700.0f; // s, lifetime of the hydrometeors
constexpr int ALP_STEPS = 10;           // upstream points of a column
constexpr float ALP_DEPTH = 1500.0f;    // m, depth of the low-level layer

// Layer means of the winds below ALP_DEPTH above the surface at column (i, j), weighted by the level
// thicknesses z(k) - z(k+1), k = 1..29; WS is the vertical wind scaled by f to m/s. A column with no level
// in the layer has means 0.
struct AlpLayer {
    float US = 0.0f, VS = 0.0f, WS = 0.0f;
};
AlpLayer alp_layer_means(const State& st, int i, int j, float f);

// Wind direction (radians) of the layer mean, atan(VS / US) plus pi for a wind from the east; 0 for a calm
// layer, which has no direction.
float alp_direction(float US, float VS);

// Terrain slopes of column (i, j) taken on the upwind side of the layer mean, over the distances between
// the column and its west (south) neighbour; a neighbour at the same longitude (latitude) gives no slope.
struct AlpSlopes {
    float dhdx = 0.0f, dhdy = 0.0f;
};
AlpSlopes alp_slopes(const State& st, int i, int j, float US, float VS);

// Orographic precipitation rate of column (i, j) from its layer means, with the temperature, humidity and
// pressure of level 29.
float alp_rate(const State& st, int i, int j, const AlpLayer& m);

// Fields of the grid read at an arbitrary longitude and latitude by the non-regular method, as inthor1
// reads them with the regular-grid switch false: inverse distance over the grid points in a window around
// the point, grown from a start width until it has counted more than three points. The window starts from
// the larger of inthor1's start (the latitude spacing at the nearest grid point) and the distance to that
// point, so the nearest point is always inside it: inside the grid the two starts agree, while a point
// beyond the grid's edge (an upstream point of an edge column) gets a window reaching just past the edge,
// not one grown over the whole grid, and a grid finer than its coordinates' precision (neighbours at one
// latitude, no spacing to start from) still finds its points. The index of the grid points is built once,
// from the coordinates given at construction.
class AlpPointReader {
public:
    AlpPointReader(State& st, const Array2<float>& lon, const Array2<float>& lat);
    // The search window around (lon, lat), which serves every field read at that point.
    NrgBox window(float lon, float lat) const;
    float value(const NrgBox& box, float lon, float lat, const Array2<float>& v) const;
    float read(float lon, float lat, const Array2<float>& v) const {
        return value(window(lon, lat), lon, lat, v);
    }

private:
    State& st_;
    const Array2<float>& lon_;
    const Array2<float>& lat_;
    NrgIndex index_;
};

// The downstream spread: VKRLPR of every interior column, DATstp x 3600 x 0.5 times the Gaussian-weighted
// mean of RATEPR at ten points stepped upstream with the layer winds US, VS, one tenth of a lifetime each.
// A column whose scale length is not a positive number (a calm column, or winds that turn against each
// other), whose weights sum to zero, or whose walk leaves the numbers gets 0.
void alp_spread(State& st, const Array2<float>& US, const Array2<float>& VS, const Array2<float>& RATEPR,
                Array2<float>& VKRLPR);

// The Alpert scheme over every interior column of the grid into st.saved.get<SaveProducts>().VKRLPR (and the
// layer means US_AVG, VS_AVG, WS_AVG).
void alpert_scheme(State& st);

} // namespace velkar
