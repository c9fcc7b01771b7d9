#include "netcdf/zn_packing.hpp"

#include <netcdf.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "fortio/finite_real.hpp"
#include "netcdf/ZNparam.hpp"

namespace velkar {

namespace {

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
// marks nothing.
void read_marks(PackingRead& r, int ncid, int varid, std::string_view name, nc_type type) {
    const MissingMarks given = missing_marks(ncid, varid);
    std::optional<MissingMarks::Mark> unheld;
    for (const MissingMarks::Mark& m : given.marks) {
        if (const std::optional<double> s = as_stored(type, m.value))
            r.packing.marks.push_back(*s);
        else if (!unheld)
            unheld = m;
    }
    if (r.packing.marks.empty() && unheld) {
        r.fault = PackingFault{"the missing-value mark " + message_double(unheld->value, MARK_DIGITS) + " (" +
                                   unheld->attribute + ") of variable " + std::string(name),
                               nc_file_path(ncid),
                               "is no value of its packed type " + std::string(type_name(type)) +
                                   ", so no stored value can be marked missing: mark missing data with a "
                                   "value the packed type holds before packing (cdo setmissval,-32767 for a "
                                   "short), or pack with cdo pack, which does so."};
    }
}

// What a read as float of a stored value equal to `mark` returns, from a variable of this type quantized
// as `mode` with `digits`: the library itself converts a one-value copy of the variable held in memory
// (its fill value the mark, which a quantizing write leaves as it is). Nothing when the library refuses.
std::optional<float> quantized_read(nc_type type, int mode, int digits, double mark) {
    int ncid = -1, dim = -1, var = -1;
    if (nc_create("velkar-mark-as-read", NC_NETCDF4 | NC_DISKLESS | NC_CLOBBER, &ncid) != NC_NOERR)
        return std::nullopt;
    float out = 0.0f;
    const std::size_t at = 0;
    const bool read = nc_def_dim(ncid, "n", 1, &dim) == NC_NOERR &&
                      nc_def_var(ncid, "v", type, 1, &dim, &var) == NC_NOERR &&
                      nc_put_att_double(ncid, var, "_FillValue", type, 1, &mark) == NC_NOERR &&
                      nc_def_var_quantize(ncid, var, mode, digits) == NC_NOERR &&
                      nc_enddef(ncid) == NC_NOERR && nc_put_var1_double(ncid, var, &at, &mark) == NC_NOERR &&
                      nc_get_var1_float(ncid, var, &at, &out) == NC_NOERR;
    nc_close(ncid);
    return read ? std::optional<float>(out) : std::nullopt;
}

} // namespace

std::vector<ReadMark> marks_as_read(int ncid, int varid) {
    const NetcdfLock lock;
    std::vector<ReadMark> out;
    const MissingMarks given = missing_marks(ncid, varid);
    if (given.marks.empty())
        return out;
    nc_type type = NC_NAT;
    int mode = NC_NOQUANTIZE, digits = 0;
    if (nc_inq_vartype(ncid, varid, &type) != NC_NOERR)
        return out;
    // Only a quantized variable of another type than float is read with rounding beyond the cast.
    if (type != NC_FLOAT && (nc_inq_var_quantize(ncid, varid, &mode, &digits) != NC_NOERR))
        mode = NC_NOQUANTIZE;
    for (const MissingMarks::Mark& m : given.marks) {
        if (!(std::fabs(m.value) <= FLT_MAX))
            continue;
        ReadMark r{static_cast<float>(m.value), static_cast<float>(m.value), m.value, m.attribute};
        if (type != NC_FLOAT && mode != NC_NOQUANTIZE) {
            const std::optional<float> q = quantized_read(type, mode, digits, m.value);
            if (!q)
                continue;
            r.as_read = *q;
        }
        out.push_back(r);
    }
    return out;
}

double Packing::step() const {
    return has_scale ? std::fabs(scale) : 0.0;
}

bool Packing::is_mark(double stored) const {
    return std::find(marks.begin(), marks.end(), stored) != marks.end();
}

float Packing::value(double stored) const {
    return is_mark(stored) ? MISSING_STORED : static_cast<float>(stored * scale + offset);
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
