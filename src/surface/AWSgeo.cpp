/*
 * Places the sites of the station table on the nested grid and writes label scripts and a table
 * for them. read_station_table fills AWSflg, AWSpos, AWScod and AWSnam from the fixed-format
 * table, checking the flag, position and altitude of each site. AWSgeo then takes each flagged
 * site and finds the grid point nearest to it in the RAMP plane. It brackets the site in longitude
 * and latitude among that point's neighbours and interpolates the site's position in the grid's km
 * coordinates. Each site that passes gets lines in two label files and one table line; sites
 * without a bracket are counted in a closing note.
 */
#include "surface/AWSgeo.hpp"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/lon_difference.hpp"
#include "fortio/finite_real.hpp"
#include "fortio/fortio.hpp"
#include "fortio/stop.hpp"
#include "surface/A_TOPO.hpp"

namespace velkar {

namespace {

// The nearest-point search starts from this distance, so i and j stay 0 when no point is nearer,
// and the border test then drops the site.
constexpr float AWS_FIRST_BEST_M = 1.0e6f; // a site farther than 1000 km from every point has none
constexpr float AWS_NO_BRACKET = 1.0e6f;
// Where a site can lie: longitudes in either the -180 .. 180 or the 0 .. 360 form, altitudes from the
// lowest dry ground to above the highest site of the ice sheet.
constexpr ValueBounds AWS_FLAG{0.0, 2.0}; // 0 not processed, 1 processed, 2 also traced
constexpr ValueBounds AWS_LATITUDE{-90.0, 90.0};
constexpr ValueBounds AWS_LONGITUDE{-180.0, 360.0};
constexpr ValueBounds AWS_ALTITUDE_M{-500.0, 6000.0};
// Columns count from 1, so the altitude field starts at index 23 of the line.
constexpr std::size_t AWS_ALTITUDE_FIRST = 24; // columns 24 to 30 hold the altitude (F7.1)
constexpr std::size_t AWS_ALTITUDE_LAST = 30;
constexpr std::string_view AWS_1KM_LABELS = "RAntMP_1_km_DEM.JNL";
constexpr std::string_view AWS_TABLE_HEADER =
    "AWS    Station         | Latit. | Longit.| x [km] | y [km] | Altit.|| Grid pt.| x [km] | y [km] |"
    " Latit. | Longit.| Altit.|| D(AWS)|";
constexpr std::string_view AWS_TABLE_SEPARATOR =
    "-----------------------+--------+--------+--------+--------+-------++---------+--------+--------+"
    "--------+--------+-------++-------+";
constexpr std::string_view AWS_TABLE_LINE =
    "(A6,1X,2A8,'|',2(F7.2,' |'),2(F7.1,' |'),F6.0,' ||',2I4,' |',2(F7.1,' |'),2(F7.2,' |'),F6.0,' ||',"
    "F6.1,' |')";
constexpr std::string_view AWS_TRACE =
    "(A6,' Lon(AWS) =',F9.4,3X,'Lon(',I3,',',I3,') =',F9.4,3X,'Lon(',2I3,',',2I3,') =',F9.4,3X,'  x =',"
    "F10.4,/,6X,' Lat(AWS) =',F9.4,3X,'Lat(',I3,',',I3,') =',F9.4,3X,'Lat(',2I3,',',2I3,') =',F9.4,3X,"
    "'  y =',F10.4)";

struct AwsOffset {
    int di = 0, dj = 0;
    bool found = false;
};

// The point of the 3 x 3 block around (i, j) closest to the site on the other side of it, by the
// signed differences diff(point) = site - point.
template <class Diff> AwsOffset aws_bracket(int i, int j, Diff diff) {
    // A zero difference counts as negative, so the bracket is then sought among positive
    // differences; the centre itself never passes the sign test.
    const float s = diff(i, j) > 0.0f ? 1.0f : -1.0f;
    AwsOffset o;
    float best = AWS_NO_BRACKET;
    for (int dj = -1; dj <= 1; ++dj) {
        for (int di = -1; di <= 1; ++di) {
            const float d = diff(i + di, j + dj);
            // Among neighbours on the other side, the one with the smallest |d| wins; a tie keeps
            // the first in the scan, dj and then di from -1.
            if (s * d < 0.0f && std::fabs(d) < best) {
                best = std::fabs(d);
                o = {di, dj, true};
            }
        }
    }
    return o;
}

struct AwsFiles {
    OutUnit labels_1km, labels_nested, table;
};

void aws_label_lines(OutUnit& f, const Text<6>& code, float x, float y, float gx, float gy) {
    // Codes starting with "B__" get only a marker at the site. Other codes get their code written
    // beside the site, a marker there and a marker at the nearest grid point.
    if (code.view().substr(0, 3) == "B__") {
        f.fmt("('LABEL ',2(F8.2,','),' 0,0,.07 @P6.')", {x, y});
        return;
    }
    f.fmt("('LABEL ',2(F8.2,','),A,1X,A6)", {x, y, "-1,0,.07 \\\\", code});
    f.fmt("('LABEL ',2(F8.2,','),' 0,0,.12 @P7x')", {x, y});
    f.fmt("('LABEL ',2(F8.2,','),' 0,0,.15 @P5.')", {gx, gy});
}

[[noreturn]] void aws_table_error(const std::string& path, int line, const std::string& problem) {
    stop(error_unit(),
         {StopLine::text("Error: file \"" + path + "\", line " + std::to_string(line) + ": " + problem)});
}

// A blank field reads as 0: a line that stops short of its altitude (an editor trims trailing blanks)
// would place the site at sea level. The code and name fields may be short or blank.
void aws_require_altitude(const LineReader& in) {
    const std::string& l = in.last_line();
    // substr clips at the line's end, so a line of 24 to 29 characters gives only what it holds,
    // and a shorter one gives an empty field.
    const std::string_view alt =
        l.size() < AWS_ALTITUDE_FIRST
            ? std::string_view()
            : std::string_view(l).substr(AWS_ALTITUDE_FIRST - 1, AWS_ALTITUDE_LAST - AWS_ALTITUDE_FIRST + 1);
    if (alt.find_first_not_of(' ') == std::string_view::npos)
        stop_text_value(in, "altitude (m)",
                        "the line (" + std::to_string(l.size()) + " characters) holds nothing in columns " +
                            std::to_string(AWS_ALTITUDE_FIRST) + " to " + std::to_string(AWS_ALTITUDE_LAST));
}

} // namespace

void read_station_table(State& st, const std::string& path) {
    LineReader in(path, "station table");
    for (int k = 1; k <= AWSnst; ++k) {
        const std::vector<FIn> v =
            in.read_values(AWS_TABLE_FORMAT, "site " + std::to_string(k) + " of " + std::to_string(AWSnst) +
                                                 " (flag, latitude, longitude, altitude, code, name)");
        st.AWSflg(k) = require_within(in, "flag", v[0].i, AWS_FLAG);
        // The raw altitude columns are checked before the range checks, since a blank field has
        // already been read as 0.
        aws_require_altitude(in);
        st.AWSpos(k, 1) = require_within(in, "latitude", v[1].r, AWS_LATITUDE);
        st.AWSpos(k, 2) = require_within(in, "longitude", v[2].r, AWS_LONGITUDE);
        st.AWSpos(k, 3) = require_within(in, "altitude (m)", v[3].r, AWS_ALTITUDE_M);
        st.AWScod(k) = v[4].a;
        st.AWSnam(k, 1) = v[5].a;
        st.AWSnam(k, 2) = v[6].a;
    }
    // Blank or white-space lines after the last site are accepted; any other line stops the run.
    while (!in.at_end()) {
        const std::string& l = in.next("");
        if (l.find_first_not_of(" \t\r") != std::string::npos)
            aws_table_error(path, in.line(), "more than " + std::to_string(AWSnst) + " sites");
    }
}

std::string aws_file_tag(float VKR_dx) {
    // (I2) of a spacing beyond two digits prints "**": such a spacing is not cast to an integer at all.
    const float km = VKR_dx * 0.001f;
    // NaN also fails this test. 5000 m gives " 5" and then "_5"; 20000 m gives "20"; 500 m
    // truncates to "_0"; -50000 m prints "-50", three characters, and so becomes "**".
    if (!(std::fabs(km) < 100.0f))
        return "**";
    char nn[16];
    std::snprintf(nn, sizeof nn, "%2d", static_cast<int>(km));
    std::string s(nn);
    if (s.size() > 2)
        s = "**";
    if (s[0] == ' ')
        s[0] = '_';
    return s;
}

void AWSgeo(State& st, const Array2<float>& X_RAMP, const Array2<float>& Y_RAMP) {
    read_station_table(st, std::string(st.INPdir.trimmed()) + std::string(AWS_TABLE_FILE));
    const std::string tag = aws_file_tag(st.VKR_dx);
    // With a 5-km grid the nested outputs are named ZEBdom__5km_DEM.JNL and ZEBdom__5km_DEM.txt.
    AwsFiles out{OutUnit(std::string(AWS_1KM_LABELS)), OutUnit("ZEBdom_" + tag + "km_DEM.JNL"),
                 OutUnit("ZEBdom_" + tag + "km_DEM.txt")};
    out.table.fmt("(A)", {AWS_TABLE_HEADER});
    out.table.fmt("(A)", {AWS_TABLE_SEPARATOR});
    st.out.list({});
    st.out.fmt("(A)", {" AWSgeo: OUTPUT File RAntMP/ZEBdom*km_DEM.JNL IN"});

    auto X = [&](int i) { return st.VKR_xx(i) / 1000.0f; };
    auto Y = [&](int j) { return st.VKR_yy(j) / 1000.0f; };
    int unbracketed = 0;
    for (int k = 1; k <= AWSnst; ++k) {
        if (st.AWSflg(k) <= 0)
            continue;
        const float phi = st.AWSpos(k, 1), lam = st.AWSpos(k, 2);
        double xd = 0.0, yd = 0.0;
        // xs and ys are compared with X_RAMP and Y_RAMP as they are, and are divided by 1000 for
        // the 1-km labels.
        ramp_plane(phi, lam, xd, yd);
        const float xs = static_cast<float>(xd), ys = static_cast<float>(yd);

        int i = 0, j = 0;
        float best = AWS_FIRST_BEST_M;
        for (int jj = 1; jj <= my; ++jj) {
            for (int ii = 1; ii <= mx; ++ii) {
                const float dx = xs - X_RAMP(ii, jj), dy = ys - Y_RAMP(ii, jj);
                const float d = std::sqrt(dx * dx + dy * dy);
                if (d < best) {
                    best = d;
                    i = ii;
                    j = jj;
                }
            }
        }
        // The bracket search needs neighbours on every side, so a nearest point on the grid's
        // edge, or none at all, drops the site without counting it.
        if (i < 2 || i > mx - 1 || j < 2 || j > my - 1)
            continue;

        const AwsOffset L =
            aws_bracket(i, j, [&](int a, int b) { return lon_difference(lam, st.VKRlon(a, b)); });
        const AwsOffset P = aws_bracket(i, j, [&](int a, int b) { return phi - st.VKRlat(a, b); });
        const int iL = i + L.di, jL = j + L.dj, iP = i + P.di, jP = j + P.dj;
        // D is L shifted by P's offset, so the C-L and P-D edges are both cut at the site's
        // longitude.
        const int iD = iL + P.di, jD = jL + P.dj;
        if (!L.found || !P.found || iD < 1 || iD > mx || jD < 1 || jD > my) {
            ++unbracketed;
            continue;
        }
        // Differences site - corner, longitudes reduced, so that sites given in the 0 .. 360 form meet
        // the grid's -180 .. 180 longitudes.
        const float dlC = lon_difference(lam, st.VKRlon(i, j)), dlL = lon_difference(lam, st.VKRlon(iL, jL));
        const float dlP = lon_difference(lam, st.VKRlon(iP, jP)),
                    dlD = lon_difference(lam, st.VKRlon(iD, jD));
        const float lonC = st.VKRlon(i, j), lonL = st.VKRlon(iL, jL), latC = st.VKRlat(i, j);
        const float latL = st.VKRlat(iL, jL), latP = st.VKRlat(iP, jP), latD = st.VKRlat(iD, jD);
        if (dlC - dlL == 0.0f || dlP - dlD == 0.0f) {
            ++unbracketed;
            continue;
        }
        // tA is where the C-L edge reaches the site's longitude: dlC 0.3 and dlL -0.2 degrees give
        // tA = 0.3 / 0.5 = 0.6, three fifths of the way from C to L.
        const float tA = dlC / (dlC - dlL);
        const float latA = latC + tA * (latL - latC);
        const float xA = X(i) + tA * (X(iL) - X(i));
        const float yA = Y(j) + tA * (Y(jL) - Y(j));
        const float tB = dlP / (dlP - dlD);
        const float latB = latP + tB * (latD - latP);
        const float xB = X(iP) + tB * (X(iD) - X(iP));
        const float yB = Y(jP) + tB * (Y(jD) - Y(jP));
        if (latB - latA == 0.0f) {
            ++unbracketed;
            continue;
        }
        // u places the site between A and B by latitude, and the same fraction is applied to their
        // x and y.
        const float u = (phi - latA) / (latB - latA);
        const float x = xA + u * (xB - xA);
        const float y = yA + u * (yB - yA);
        // A site interpolated outside the grid's extent is dropped without being counted.
        if (!(X(1) <= x && x <= X(mx) && Y(1) <= y && y <= Y(my)))
            continue;

        const Text<6>& code = st.AWScod(k);
        // Flag 2 also prints the longitudes and latitudes used in the bracket, with the site's x
        // and y.
        if (st.AWSflg(k) == 2) {
            st.out.fmt(AWS_TRACE, {code, lam, i, j,    lonC, i,    L.di, j,    L.dj, lonL, x,
                                   phi,  i,   j, latC, i,    P.di, j,    P.dj, latP, y});
        }
        aws_label_lines(out.labels_1km, code, xs / 1000.0f, ys / 1000.0f, X(i), Y(j));
        aws_label_lines(out.labels_nested, code, x, y, X(i), Y(j));
        // The last column is the distance from the site to its nearest grid point, in km.
        out.table.fmt(AWS_TABLE_LINE,
                      {code, st.AWSnam(k, 1), st.AWSnam(k, 2), phi, lam, x, y, st.AWSpos(k, 3), i, j, X(i),
                       Y(j), st.VKRlat(i, j), st.VKRlon(i, j), st.VKR_sh(i, j), best / 1000.0f});
    }
    out.table.fmt("(A)", {AWS_TABLE_SEPARATOR});
    out.labels_1km.close();
    out.labels_nested.close();
    out.table.close();
    // Only missing brackets and zero denominators are counted here; sites on the edge or outside
    // the grid are dropped with no note.
    if (unbracketed > 0)
        st.out.list({"Note : AWSgeo:", unbracketed,
                     "sites without a bracketing neighbour or corner in the grid left out"});
    st.out.fmt("(A)", {" AWSgeo: OUTPUT File RAntMP/ZEBdom*km_DEM.JNL OUT"});
}

} // namespace velkar
