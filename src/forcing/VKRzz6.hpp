#pragma once
// Height of the 60 kPa surface of every column of a field, integrated hydrostatically upward from the
// surface one level per call.

#include <vector>

#include "blocks/state.hpp"
#include "interp/INTbil.hpp"

namespace velkar {

constexpr float P600 = 60.0f; // kPa

// One level k of the integration over columns 1..ni x 1..nj, called for k = nlev, nlev - 1, ..., 1 with
// the fields of that level: theta (K), q (kg/kg), p (kPa); zs (m) and ps (kPa) the surface. The call for
// k = nlev starts every column at the surface. State kept by the caller between the calls: PX the
// term theta c (1 + 0.608 q) at the last level reached (at 60 kPa once reached), PK 1004 p^kappa and
// LP ln p there, IZP the column has reached 60 kPa, Z6 the height (m) reached; Z6done when every column
// has. A column never reaching 60 kPa ends with the height of its top level.
void VKRzz6(const Array2<float>& theta, const Array2<float>& q, const Array2<float>& zs,
            const Array2<float>& ps, const Array2<float>& p, int k, int ni, int nj, int nlev,
            Array2<float>& PX, Array2<float>& PK, Array2<float>& LP, Array2<bool>& IZP, bool& Z6done,
            Array2<float>& Z6);

// The same over the columns of the runs only (the call for k = nlev starts those); the other columns
// are left as they are, and Z6done says whether every column of the runs has reached 60 kPa.
void VKRzz6(const Array2<float>& theta, const Array2<float>& q, const Array2<float>& zs,
            const Array2<float>& ps, const Array2<float>& p, int k, const std::vector<PointRun>& columns,
            int nlev, Array2<float>& PX, Array2<float>& PK, Array2<float>& LP, Array2<bool>& IZP,
            bool& Z6done, Array2<float>& Z6);

} // namespace velkar
