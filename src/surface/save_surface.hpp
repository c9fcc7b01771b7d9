#pragma once
// Saved local state of the surface routines (tables, first-call switches, caches, open files).

#include "core/array.hpp"
#include "core/sizes.hpp"

namespace velkar {

// Work storage of a reader that takes a band of whole rows of a global longitude-latitude data set to
// the nested grid (ETOPO1, ETOPOg, ICEmsk). Sized from the file at each call; every array is written
// before it is read.
struct BandWork {
    Array1<float> lon_axis, lat_axis; // the file's axes as 4-byte floats, degrees
    Array2<float> TOPSH;              // the band of whole rows, x fastest
    Array1<float> TOPLON, TOPLAT;     // longitude of each column, latitude of each row of the band
    Array2<float> TMP_IN;             // work array of the regridding routine
};

struct SaveSurface {
    BandWork etopo1, etopog, icemsk;

    // TOPcor: the new values of a filter pass, kept apart until the pass is complete.
    Array2<float> TMP_SH{{mx, my}};
};

} // namespace velkar
