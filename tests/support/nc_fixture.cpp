#include "support/nc_fixture.hpp"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "tools/nc_writer.hpp"

namespace velkar::test {

namespace {

void check(int status, const std::string& path, const std::string& what) {
    if (status != NC_NOERR)
        throw std::runtime_error(path + ": " + what + ": " + nc_strerror(status));
}

// Closes a file opened by the readers below, whatever happens.
struct Reader {
    int id = -1;
    std::string path;
    explicit Reader(const std::string& p) : path(p) { check(nc_open(p.c_str(), NC_NOWRITE, &id), p, "open"); }
    ~Reader() { nc_close(id); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    int var(const std::string& name) const {
        if (name.empty())
            return NC_GLOBAL;
        int v = -1;
        check(nc_inq_varid(id, name.c_str(), &v), path, "variable " + name);
        return v;
    }
};

} // namespace

std::vector<float> ramp(float first, float step, int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        v[static_cast<std::size_t>(k)] = first + step * static_cast<float>(k);
    return v;
}

std::vector<float> midpoints(const std::vector<float>& axis) {
    std::vector<float> m;
    for (std::size_t k = 1; k < axis.size(); ++k)
        m.push_back(0.5f * (axis[k - 1] + axis[k]));
    return m;
}

std::vector<float> field(std::array<int, 4> n, const std::function<float(int, int, int, int)>& f) {
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(n[0]) * n[1] * n[2] * n[3]);
    for (int t = 1; t <= n[3]; ++t)
        for (int k = 1; k <= n[2]; ++k)
            for (int j = 1; j <= n[1]; ++j)
                for (int i = 1; i <= n[0]; ++i)
                    v.push_back(f(i, j, k, t));
    return v;
}

NcFixture::NcFixture(std::string path, Format format) : path_(std::move(path)), format_(format) {}

NcFixture& NcFixture::dim(const std::string& name, int len) {
    dims_.push_back({name, len});
    return *this;
}

NcFixture& NcFixture::axis(const std::string& name, const std::vector<float>& values,
                           const std::string& units) {
    dim(name, static_cast<int>(values.size()));
    var(name, {name}, values);
    if (!units.empty())
        this->units(units);
    return *this;
}

NcFixture& NcFixture::record_axis(const std::string& name, const std::vector<float>& values,
                                  const std::string& units) {
    dim(name, 0);
    var(name, {name}, values);
    if (!units.empty())
        this->units(units);
    return *this;
}

NcFixture& NcFixture::var(const std::string& name, const std::vector<std::string>& dims,
                          const std::vector<float>& values, nc_type type) {
    vars_.push_back({name, dims, values, type, {}});
    return *this;
}

NcFixture::Var& NcFixture::last() {
    if (vars_.empty())
        throw std::runtime_error(path_ + ": attribute before any variable");
    return vars_.back();
}

NcFixture& NcFixture::text(const std::string& att, const std::string& value) {
    last().atts.push_back({att, true, value, {}, NC_CHAR});
    return *this;
}

NcFixture& NcFixture::number(const std::string& att, const std::vector<double>& values, nc_type type) {
    last().atts.push_back({att, false, "", values, type});
    return *this;
}

NcFixture& NcFixture::packed(double scale, double offset) {
    if (!std::isnan(scale))
        number("scale_factor", {scale});
    if (!std::isnan(offset))
        number("add_offset", {offset});
    return *this;
}

NcFixture& NcFixture::fill_value(double v) {
    return number("_FillValue", {v}, last().type);
}

NcFixture& NcFixture::global(const std::string& att, const std::string& value) {
    globals_.push_back({att, true, value, {}, NC_CHAR});
    return *this;
}

NcFixture& NcFixture::global_number(const std::string& att, const std::vector<double>& values, nc_type type) {
    globals_.push_back({att, false, "", values, type});
    return *this;
}

void NcFixture::write() const {
    const bool nc4 = format_ == Format::netcdf4_deflate;
    NcWriter nc(path_, nc4 ? NC_NETCDF4 : 0);

    std::vector<int> dimid;
    for (const Dim& d : dims_)
        dimid.push_back(nc.dim(d.name, d.len == 0 ? NC_UNLIMITED : static_cast<std::size_t>(d.len)));
    const auto find_dim = [&](const std::string& name) {
        for (std::size_t k = 0; k < dims_.size(); ++k)
            if (dims_[k].name == name)
                return k;
        throw std::runtime_error(path_ + ": no dimension " + name);
    };
    const auto put_atts = [&](int var, const std::vector<Att>& atts) {
        for (const Att& a : atts) {
            if (a.is_text)
                nc.text(var, a.name, a.text);
            else
                nc.numbers(var, a.name, a.type, a.values);
        }
    };
    std::vector<int> varid;
    for (const Var& v : vars_) {
        std::vector<int> ids;
        for (auto it = v.dims.rbegin(); it != v.dims.rend(); ++it)
            ids.push_back(dimid[find_dim(*it)]);
        varid.push_back(nc.var(v.name, v.type, ids));
        if (nc4 && !ids.empty())
            nc.deflate(varid.back(), true, 1);
        put_atts(varid.back(), v.atts);
    }
    put_atts(NC_GLOBAL, globals_);
    nc.end_definitions();

    for (std::size_t n = 0; n < vars_.size(); ++n) {
        const Var& v = vars_[n];
        if (v.values.empty())
            continue;
        std::vector<std::size_t> start(v.dims.size(), 0), count;
        std::size_t fixed = 1;
        int record = -1;
        for (std::size_t k = 0; k < v.dims.size(); ++k) {
            const Dim& d = dims_[find_dim(v.dims[k])];
            if (d.len == 0)
                record = static_cast<int>(k);
            else
                fixed *= static_cast<std::size_t>(d.len);
        }
        for (auto it = v.dims.rbegin(); it != v.dims.rend(); ++it) {
            const Dim& d = dims_[find_dim(*it)];
            count.push_back(d.len == 0 ? v.values.size() / fixed : static_cast<std::size_t>(d.len));
        }
        if (record < 0 && v.values.size() != fixed)
            throw std::runtime_error(path_ + ": size of " + v.name);
        nc.put(varid[n], start, count, v.values.data());
    }
    nc.close();
}

std::vector<float> nc_values(const std::string& path, const std::string& var) {
    Reader r(path);
    const int v = r.var(var);
    int nd = 0;
    check(nc_inq_varndims(r.id, v, &nd), path, var);
    std::vector<int> ids(static_cast<std::size_t>(nd));
    check(nc_inq_vardimid(r.id, v, ids.data()), path, var);
    std::size_t n = 1;
    for (int d : ids) {
        std::size_t len = 0;
        check(nc_inq_dimlen(r.id, d, &len), path, var);
        n *= len;
    }
    std::vector<float> out(n);
    if (n > 0)
        check(nc_get_var_float(r.id, v, out.data()), path, var);
    return out;
}

std::vector<float> nc_att_floats(const std::string& path, const std::string& var, const std::string& att) {
    Reader r(path);
    const int v = r.var(var);
    std::size_t len = 0;
    check(nc_inq_attlen(r.id, v, att.c_str(), &len), path, var + ":" + att);
    std::vector<float> out(len);
    check(nc_get_att_float(r.id, v, att.c_str(), out.data()), path, var + ":" + att);
    return out;
}

std::string nc_att_text(const std::string& path, const std::string& var, const std::string& att) {
    Reader r(path);
    const int v = r.var(var);
    std::size_t len = 0;
    check(nc_inq_attlen(r.id, v, att.c_str(), &len), path, var + ":" + att);
    std::string out(len, ' ');
    check(nc_get_att_text(r.id, v, att.c_str(), out.data()), path, var + ":" + att);
    return out;
}

bool nc_has_att(const std::string& path, const std::string& var, const std::string& att) {
    Reader r(path);
    std::size_t len = 0;
    return nc_inq_attlen(r.id, r.var(var), att.c_str(), &len) == NC_NOERR;
}

bool nc_has_var(const std::string& path, const std::string& var) {
    Reader r(path);
    int v = -1;
    return nc_inq_varid(r.id, var.c_str(), &v) == NC_NOERR;
}

std::size_t nc_dim_len(const std::string& path, const std::string& dim) {
    Reader r(path);
    int d = -1;
    std::size_t len = 0;
    check(nc_inq_dimid(r.id, dim.c_str(), &d), path, "dimension " + dim);
    check(nc_inq_dimlen(r.id, d, &len), path, "dimension " + dim);
    return len;
}

std::string ncdump(const std::string& path, const std::string& options) {
    const std::string cmd = "ncdump " + options + " '" + path + "' 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        throw std::runtime_error("cannot run " + cmd);
    std::string out;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

} // namespace velkar::test
