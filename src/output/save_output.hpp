#pragma once
// Saved local state of the output routines (tables, first-call switches, caches, open files).

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/array.hpp"
#include "core/sizes.hpp"
#include "core/text.hpp"
#include "fortio/fortio.hpp"

namespace velkar {

// How the message of a non-finite value names its place in a real field: the field's name, the words
// for its third and fourth index ("level" and "variable" for the atmosphere and its lateral strips,
// "mosaic", "class slot", "soil layer" for the surface scheme) and, for the strips, where the array's
// first column and row lie on the nested grid. Fields not laid on the grid (the column profiles of the
// 2-D version) give their indices as they stand.
struct FieldTag {
    std::string_view name;
    std::string_view third = "level";
    std::string_view fourth = "variable";
    int i0 = 0, j0 = 0;  // grid point (i0 + i, j0 + j) of array element (i, j)
    bool on_grid = true; // false: "index (a, b, ...)"
};

// A real field with the name (and the place words) its messages give it.
template <int R> struct NamedField {
    const Array<float, R>& a;
    FieldTag tag;
};
template <int R>
NamedField<R> named_field(std::string_view name, const Array<float, R>& a, FieldTag tag = {}) {
    tag.name = name;
    return {a, tag};
}

// The guard of the reals of the text files written apart from NestedFile (ZEBdom.dat, the formatted
// copies): the first NaN or infinity stops the run (status 1) with NestedFile's message, naming the
// file, the field and its place. Implemented in output/ZEBrec.cpp.
void require_finite(std::string_view path, float v, std::string_view field);
void require_finite(std::string_view path, std::span<const float> v, const FieldTag& tag); // one index
void require_finite_field(std::string_view path, std::span<const float> v, int rank,
                          const std::array<int, 4>& extent, const FieldTag& tag);
template <int R> void require_finite(std::string_view path, const Array<float, R>& a, const FieldTag& tag) {
    std::array<int, 4> extent{1, 1, 1, 1};
    for (int d = 1; d <= R; ++d)
        extent[static_cast<std::size_t>(d - 1)] = a.extent(d);
    require_finite_field(path, a.span(), R, extent, tag);
}

// One file of the nested model, in one of its two forms: sequential unformatted records (4-byte
// little-endian length before and after each record), or text with one list-directed line per record.
// The items of one record are added in order, then end_record() writes it whole. The destructor flushes
// and closes, so the records of a run that stops stay readable. Implemented in output/ZEBrec.cpp.
// Reals go out only when finite: the first NaN or infinity of a field stops the run naming the file,
// the field and its place, before the record that would hold it is written. A binary file is then cut
// back to where its group of records began (its start, or the last begin_group), so a series file
// ends with the last whole date; after a failed write, a binary or text file is cut back to its last
// whole record outside an unfinished group.
class NestedFile {
public:
    NestedFile() = default;
    NestedFile(const std::string& path, bool text) { open(path, text); }

    // Creates the file as a new one (an old file of that name is removed first); stops the run naming
    // it on failure.
    void open(const std::string& path, bool text);
    bool is_open() const { return bin_ || txt_; }
    void close();
    // The records from begin_group() to end_group() belong together (one date of a series file): a
    // non-finite value within them cuts the binary file back to where they began, a failed write (a
    // full disk) the binary or text file.
    void begin_group();
    void end_group();

    NestedFile& add_i64(std::int64_t v); // a 64-bit integer (8 bytes; 20 columns in the text form)
    NestedFile& add(std::int32_t v);
    NestedFile& add(float v, std::string_view field);
    // A real without its field's name would be taken as an integer: refused at compile time.
    NestedFile& add(float v) = delete;
    NestedFile& add(double v) = delete;
    NestedFile& add(std::span<const std::int32_t> v);
    NestedFile& add(std::span<const float> v, std::string_view field); // a list of levels
    template <int R> NestedFile& add(const Array<std::int32_t, R>& a) { return add(a.span()); }
    template <int R> NestedFile& add(const Array<float, R>& a, FieldTag tag) {
        std::array<int, 4> extent{1, 1, 1, 1};
        for (int d = 1; d <= R; ++d)
            extent[static_cast<std::size_t>(d - 1)] = a.extent(d);
        return add_field(a.span(), R, extent, tag);
    }
    void end_record();
    const std::string& path() const { return path_; }

private:
    NestedFile& add_field(std::span<const float> v, int rank, const std::array<int, 4>& extent,
                          const FieldTag& tag);
    NestedFile& add_values(std::span<const float> v); // values known to be finite
    [[noreturn]] void stop_non_finite(std::string_view field, const std::string& place, float v);
    std::string path_;
    std::size_t group_start_ = 0; // records of the binary file before the group being written
    std::unique_ptr<RecordWriter> bin_;
    std::unique_ptr<OutUnit> txt_;
    std::string line_; // the text record being built
};

constexpr int mw = 2;        // mosaics of the nested model's surface scheme
constexpr int UB_LEVELS = 4; // top levels of the upper boundary
constexpr int LB_WIDTH = 7;  // points across each lateral boundary strip
constexpr int LB_VARS = 5;   // variables of the boundary strips
constexpr int N_OUT_POINTS = 5;

struct SaveOutput {
    // Surface arrays of the nested model's surface scheme, refilled at every date.
    Array3<float> tsrfSL{{mx, my, mw}}, SL_z0{{mx, my, mw}}, SL_r0{{mx, my, mw}}, SLsrfl{{mx, my, mw}},
        SLuusl{{mx, my, mw}}, SLutsl{{mx, my, mw}};
    Array2<std::int32_t> nSLsrf{{mx, my}};
    Array2<float> tairSL{{mx, my}}, t2_SL{{mx, my}}, alb0SL{{mx, my}}, eps0SL{{mx, my}}, D1_SL{{mx, my}},
        rsurSL{{mx, my}}, ch0SL{{mx, my}}, qvapSL{{mx, my}}, w2_SL{{mx, my}}, wg_SL{{mx, my}},
        ro_SL{{mx, my}}, roseSL{{mx, my}}, hsnoSL{{mx, my}}, hmelSL{{mx, my}}, SaltSL{{mx, my}};
    Array2<float> pstDY{{mx, my}}; // surface pressure minus model-top pressure, kPa

    // Upper boundary (four top levels) and the four lateral strips, laid out as the nested model
    // declares them: i fastest, then j, the level and the variable (u, v, q, reduced theta, surface).
    Array3<float> uairUB{{mx, my, UB_LEVELS}}, vairUB{{mx, my, UB_LEVELS}}, pktaUB{{mx, my, UB_LEVELS}};
    Array4<float> vaxgLB{{LB_WIDTH, my, mz, LB_VARS}}; // west, columns 1 to 7
    Array4<float> vaxdLB{{LB_WIDTH, my, mz, LB_VARS}}; // east, columns 90 to 96
    Array4<float> vayiLB{{mx, LB_WIDTH, mz, LB_VARS}}; // south, rows 1 to 7
    Array4<float> vaysLB{{mx, LB_WIDTH, mz, LB_VARS}}; // north, rows 159 to 165

    Array2<std::int32_t> isolSL{{mx, my}}; // surface type
    Array2<std::int32_t> isolTV{{mx, my}}; // soil texture class
    Array1<float> tmp_dd{{101}, {0}};      // sounding wind direction for the sounding file, degrees
    std::array<float, mz> sigma{};         // top to bottom
    std::array<std::int32_t, N_OUT_POINTS> igrdIO{}, jgrdIO{};
    Text<7> cklon; // "      1", for the dimension include file

    // Profiles along x of the 2-D model version.
    Array1<std::int32_t> isol1D{{mx}}, veg_1D{{mx}}, iwf_1D{{mx}};
    Array1<float> sh_1D{{mx}}, sst1D{{mx}}, ch0_1D{{mx}}, rsur1D{{mx}}, alb01D{{mx}}, eps01D{{mx}},
        d1__1D{{mx}}, dsa_1D{{mx}};
    Array2<float> z0__1D{{mx, nvx}}, r0__1D{{mx, nvx}}, lai_1D{{mx, nvx}}, glf_1D{{mx, nvx}};
    Array2<std::int32_t> svt_1D{{mx, nvx}}, sfr_1D{{mx, nvx}};
    Array3<float> ts__1D{{mx, nvx, llx}}, sw__1D{{mx, nvx, llx}};

    // Series files, open from the first date to the last.
    NestedFile glf; // green-leaf fraction and leaf area
    NestedFile lbc; // lateral boundaries
    NestedFile ubc; // upper boundary
    NestedFile sic; // sea ice
};

} // namespace velkar
