#include "netcdf/zn_packing.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "fortio/finite_real.hpp"
#include "netcdf/ZNparam.hpp"

namespace velkar {

namespace {

constexpr const char* MARK_ATTS[] = {"_FillValue", "missing_value"};
constexpr int MARK_DIGITS = 6; // a float mark as ncdump shows it: 1e+21, not 1.00000002e+21

// The type's name as ncdump prints it.
const char* type_name(nc_type type) {
    switch (type) {
    case NC_BYTE:
        return "byte";
    case NC_UBYTE:
        return "ubyte";
    case NC_SHORT:
        return "short";
    case NC_USHORT:
        return "ushort";
    case NC_INT:
        return "int";
    case NC_UINT:
        return "uint";
    case NC_INT64:
        return "int64";
    case NC_UINT64:
        return "uint64";
    case NC_FLOAT:
        return "float";
    case NC_DOUBLE:
        return "double";
    default:
        return "of its own";
    }
}

// A mark as it would be stored in a variable of this type, when the type holds it: an integer type
// only whole numbers within its range, a floating type only finite numbers within its range (rounded
// to a float as netCDF converts it).
std::optional<double> as_stored(nc_type type, double v) {
    if (!std::isfinite(v))
        return std::nullopt;
    const auto whole_within = [v](double lo, double hi) -> std::optional<double> {
        if (v == std::trunc(v) && v >= lo && v <= hi)
            return v;
        return std::nullopt;
    };
    switch (type) {
    case NC_BYTE:
        return whole_within(-128.0, 127.0);
    case NC_UBYTE:
        return whole_within(0.0, 255.0);
    case NC_SHORT:
        return whole_within(-32768.0, 32767.0);
    case NC_USHORT:
        return whole_within(0.0, 65535.0);
    case NC_INT:
        return whole_within(-2147483648.0, 2147483647.0);
    case NC_UINT:
        return whole_within(0.0, 4294967295.0);
    case NC_INT64: // 2^63 itself lies just beyond the type
        return v < 0x1p63 ? whole_within(-0x1p63, 0x1p63) : std::nullopt;
    case NC_UINT64:
        return v < 0x1p64 ? whole_within(0.0, 0x1p64) : std::nullopt;
    case NC_FLOAT:
        if (std::fabs(v) <= FLT_MAX)
            return static_cast<double>(static_cast<float>(v));
        return std::nullopt;
    case NC_DOUBLE:
        return v;
    default:
        return std::nullopt;
    }
}

// One packing attribute: absent gives nothing; present, it must be one finite number, since a text
// or a NaN would unpack every value of the field into nonsense. False after a failure or a fault.
bool packing_att(PackingRead& r, int ncid, int varid, std::string_view name, const char* att,
                 std::optional<double>& out) {
    nc_type type = NC_NAT;
    std::size_t len = 0;
    const int status = nc_inq_att(ncid, varid, att, &type, &len);
    if (status == NC_ENOTATT)
        return true;
    if (status != NC_NOERR) {
        r.status = status;
        return false;
    }
    double v = 0.0;
    const bool numeric = type != NC_CHAR && type != NC_STRING && len == 1 &&
                         nc_get_att_double(ncid, varid, att, &v) == NC_NOERR && std::isfinite(v);
    if (!numeric) {
        r.fault = PackingFault{"the attribute " + std::string(att) + " of variable " + std::string(name),
                               nc_file_path(ncid), "is not one finite number; the field cannot be unpacked."};
        return false;
    }
    out = v;
    return true;
}

// The marks of a packed variable of this type. An attribute of text, or one that cannot be read,
// marks nothing, but it is given: the default fill then does not stand in.
void read_marks(PackingRead& r, int ncid, int varid, std::string_view name, nc_type type) {
    bool given = false;
    std::optional<std::pair<const char*, double>> unheld;
    for (const char* att : MARK_ATTS) {
        nc_type at = NC_NAT;
        std::size_t len = 0;
        if (nc_inq_att(ncid, varid, att, &at, &len) != NC_NOERR)
            continue;
        given = true;
        if (at == NC_CHAR || at == NC_STRING || len == 0)
            continue;
        std::vector<double> v(len);
        if (nc_get_att_double(ncid, varid, att, v.data()) != NC_NOERR)
            continue;
        for (const double m : v) {
            if (const std::optional<double> s = as_stored(type, m))
                r.packing.marks.push_back(*s);
            else if (!unheld)
                unheld.emplace(att, m);
        }
    }
    if (!given && type == NC_SHORT)
        r.packing.marks.push_back(NC_FILL_SHORT);
    if (!given && type == NC_INT)
        r.packing.marks.push_back(NC_FILL_INT);
    if (r.packing.marks.empty() && unheld) {
        r.fault = PackingFault{"the missing-value mark " + message_double(unheld->second, MARK_DIGITS) +
                                   " (" + unheld->first + ") of variable " + std::string(name),
                               nc_file_path(ncid),
                               "is no value of its packed type " + std::string(type_name(type)) +
                                   ", so no stored value can be marked missing: mark missing data with a "
                                   "value the packed type holds before packing (cdo setmissval,-32767 for a "
                                   "short), or pack with cdo pack, which does so."};
    }
}

} // namespace

double Packing::step() const {
    return has_scale ? std::fabs(scale) : 0.0;
}

bool Packing::is_mark(double stored) const {
    return std::find(marks.begin(), marks.end(), stored) != marks.end();
}

float Packing::value(double stored) const {
    return is_mark(stored) ? PACKED_MISSING : static_cast<float>(stored * scale + offset);
}

PackingRead read_packing(int ncid, int varid, std::string_view name) {
    PackingRead r;
    std::optional<double> scale, offset;
    if (!packing_att(r, ncid, varid, name, "scale_factor", scale) ||
        !packing_att(r, ncid, varid, name, "add_offset", offset))
        return r;
    if (!scale && !offset)
        return r;
    Packing& p = r.packing;
    p.packed = true;
    p.has_scale = scale.has_value();
    p.scale = scale.value_or(1.0);
    p.offset = offset.value_or(0.0);
    nc_type type = NC_NAT;
    r.status = nc_inq_vartype(ncid, varid, &type);
    if (r.status == NC_NOERR)
        read_marks(r, ncid, varid, name, type);
    return r;
}

PackingFault zero_scale_fault(int ncid, std::string_view name) {
    return {"the attribute scale_factor of variable " + std::string(name), nc_file_path(ncid),
            "is 0 while the stored values differ; the field cannot be unpacked."};
}

} // namespace velkar
