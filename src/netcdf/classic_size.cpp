#include "netcdf/classic_size.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "fortio/input_file.hpp"

namespace velkar {

namespace {

// Header tags and type codes of the classic format, as Unidata documents its file layout.
constexpr std::uint32_t NC_DIMENSION = 10;
constexpr std::uint32_t NC_VARIABLE = 11;
constexpr std::uint32_t NC_ATTRIBUTE = 12;
constexpr std::uint64_t STREAMING32 = 0xFFFFFFFFu;
constexpr std::uint64_t STREAMING64 = ~std::uint64_t{0};

// Bytes of one value of an external type, 0 for a code that is not one.
std::uint64_t type_size(std::uint32_t type) {
    switch (type) {
    case 1: // byte
    case 2: // char
    case 7: // ubyte
        return 1;
    case 3: // short
    case 8: // ushort
        return 2;
    case 4: // int
    case 5: // float
    case 9: // uint
        return 4;
    case 6:  // double
    case 10: // int64
    case 11: // uint64
        return 8;
    default:
        return 0;
    }
}

std::uint64_t padded4(std::uint64_t n) {
    return (n + 3) / 4 * 4;
}

// a * b, false when it overflows.
bool mul_checked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    if (a != 0 && b > ~std::uint64_t{0} / a)
        return false;
    out = a * b;
    return true;
}

// Big-endian reads of the header, in order; any read past the end of the file (`limit`) makes the
// reader fail, remembering how far the header wanted to reach, and every later read gives 0.
class HeaderReader {
public:
    HeaderReader(std::FILE* f, std::uint64_t limit) : f_(f), limit_(limit) {}
    bool ok() const { return ok_; }
    bool cut() const { return cut_; }
    std::uint64_t pos() const { return pos_; }
    std::uint64_t wanted() const { return wanted_; }
    int version = 0;

    std::uint64_t u32() { return big_endian(4); }
    std::uint64_t u64() { return big_endian(8); }
    std::uint64_t non_neg() { return version == 5 ? u64() : u32(); } // counts, lengths, dimension ids
    std::uint64_t offset() { return version == 1 ? u32() : u64(); }  // where a variable begins
    void skip(std::uint64_t n) {
        if (!fits(n) || std::fseek(f_, static_cast<long>(pos_ + n), SEEK_SET) != 0) {
            ok_ = false;
            return;
        }
        pos_ += n;
    }
    void skip_name() { skip(padded4(non_neg())); }
    // A name within the file's bytes, or "" when the header fails there.
    std::string name() {
        const std::uint64_t n = non_neg();
        const std::uint64_t padded = n > ~std::uint64_t{0} - 3 ? n : padded4(n);
        if (!fits(padded))
            return "";
        std::string text(static_cast<std::size_t>(n), '\0');
        if (std::fread(text.data(), 1, text.size(), f_) != text.size()) {
            ok_ = false;
            return "";
        }
        pos_ += n;
        skip(padded - n);
        return text;
    }

    // A list's tag and length; a list of length 0 may have the tag 0 (ABSENT).
    std::uint64_t list(std::uint32_t tag) {
        const std::uint64_t t = u32();
        const std::uint64_t n = non_neg();
        if (!(t == tag || (t == 0 && n == 0)))
            ok_ = false;
        return ok_ ? n : 0;
    }

    void skip_attributes() {
        const std::uint64_t n = list(NC_ATTRIBUTE);
        for (std::uint64_t a = 0; a < n && ok_; ++a) {
            skip_name();
            const std::uint64_t size = type_size(static_cast<std::uint32_t>(u32()));
            std::uint64_t bytes = 0;
            if (size == 0 || !mul_checked(non_neg(), size, bytes))
                ok_ = false;
            skip(padded4(bytes));
        }
    }

private:
    std::uint64_t big_endian(int n) {
        unsigned char b[8] = {};
        if (!fits(static_cast<std::uint64_t>(n)) ||
            std::fread(b, 1, static_cast<std::size_t>(n), f_) != static_cast<std::size_t>(n)) {
            ok_ = false;
            return 0;
        }
        pos_ += static_cast<std::uint64_t>(n);
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | b[i];
        return v;
    }

    bool fits(std::uint64_t n) {
        if (!ok_)
            return false;
        if (n > limit_ - pos_) {
            ok_ = false;
            cut_ = true;
            wanted_ = n > ~std::uint64_t{0} - pos_ ? ~std::uint64_t{0} : pos_ + n;
        }
        return ok_;
    }

    std::FILE* f_;
    std::uint64_t limit_;
    std::uint64_t pos_ = 0;
    std::uint64_t wanted_ = 0;
    bool ok_ = true;
    bool cut_ = false;
};

struct Required {
    std::uint64_t bytes = 0;
    bool header_cut = false;
};

struct ClassicVar {
    std::string name;
    bool record = false;
    std::uint64_t bytes = 0; // of one record for a record variable, unpadded
    std::uint64_t begin = 0;
};

// Bytes the data of the file's variables reach: a fixed variable ends at its begin plus its values; a
// record variable's values of the last record end at its begin plus numrecs - 1 record strides plus
// its values. The stride is the sum of the padded record sizes, or, for exactly one record variable,
// its unpadded size (the format's special case).
bool data_end(const std::vector<ClassicVar>& vars, std::uint64_t numrecs, std::uint64_t& end) {
    std::uint64_t stride = 0;
    int nrec = 0;
    for (const ClassicVar& v : vars) {
        if (v.record) {
            stride += padded4(v.bytes);
            ++nrec;
        }
    }
    if (nrec == 1)
        for (const ClassicVar& v : vars)
            if (v.record)
                stride = v.bytes;
    for (const ClassicVar& v : vars) {
        std::uint64_t reach = v.begin;
        if (v.record) {
            if (numrecs == 0)
                continue;
            std::uint64_t before = 0;
            if (!mul_checked(numrecs - 1, stride, before))
                return false;
            reach += before;
        }
        if (reach + v.bytes < reach)
            return false;
        end = std::max(end, reach + v.bytes);
    }
    return true;
}

// What the header gives of a classic-format file: its version (1, 2 or 5), record count and variables.
struct Header {
    int version = 0;
    std::uint64_t numrecs = 0;
    std::vector<ClassicVar> vars;
};

enum class HeaderRead {
    not_classic, // not a classic file, or a header the parser does not understand
    cut,         // the header runs past the file's end (r.wanted() tells how far)
    whole,       // the header read whole, ending at r.pos()
};

HeaderRead read_header(HeaderReader& r, Header& h) {
    const std::uint64_t magic = r.u32();
    if (!r.ok() || (magic >> 8) != 0x434446u) // "CDF"
        return HeaderRead::not_classic;
    r.version = static_cast<int>(magic & 0xFFu);
    if (r.version != 1 && r.version != 2 && r.version != 5)
        return HeaderRead::not_classic;
    h.version = r.version;
    h.numrecs = r.non_neg();
    if (h.numrecs == (r.version == 5 ? STREAMING64 : STREAMING32))
        return HeaderRead::not_classic; // a file still being streamed has no record count yet

    std::vector<std::uint64_t> dims;
    const std::uint64_t ndims = r.list(NC_DIMENSION);
    for (std::uint64_t d = 0; d < ndims && r.ok(); ++d) {
        r.skip_name();
        dims.push_back(r.non_neg());
    }
    r.skip_attributes();

    const std::uint64_t nvars = r.list(NC_VARIABLE);
    for (std::uint64_t n = 0; n < nvars && r.ok(); ++n) {
        ClassicVar v;
        v.name = r.name();
        const std::uint64_t nd = r.non_neg();
        std::uint64_t values = 1;
        for (std::uint64_t d = 0; d < nd && r.ok(); ++d) {
            const std::uint64_t id = r.non_neg();
            if (!r.ok())
                break;
            if (id >= dims.size())
                return HeaderRead::not_classic;
            if (d == 0 && dims[id] == 0)
                v.record = true;
            else if (!mul_checked(values, dims[id], values))
                return HeaderRead::not_classic;
        }
        r.skip_attributes();
        const std::uint64_t size = type_size(static_cast<std::uint32_t>(r.u32()));
        r.non_neg(); // vsize: the library works it out again from the shape, and so do we
        v.begin = r.offset();
        if (!r.ok())
            break;
        if (size == 0 || !mul_checked(values, size, v.bytes))
            return HeaderRead::not_classic;
        h.vars.push_back(std::move(v));
    }
    if (r.cut())
        return HeaderRead::cut;
    return r.ok() ? HeaderRead::whole : HeaderRead::not_classic;
}

// A classic (CDF-1) offset is a signed 32-bit number: every variable must start within the first
// 2147483647 bytes (a record variable with its first record; later records may lie beyond). A variable
// of more than 2 GiB may so only be the last one placed, as the next would start past that offset.
constexpr std::uint64_t CLASSIC_OFFSET_MAX = 2147483647;

// The header of a 64-bit offset file holds each variable's start in 8 bytes, a classic header in 4:
// with the same alignment, every variable of the classic file starts that much earlier.
constexpr std::uint64_t CLASSIC_OFFSET_SAVING = 4;

std::optional<Required> required_size(std::FILE* f, std::uint64_t have, std::uint64_t min_records) {
    // The header may claim more than the file holds; reads stop at the file's end.
    HeaderReader r(f, have);
    Header h;
    switch (read_header(r, h)) {
    case HeaderRead::not_classic:
        return std::nullopt;
    case HeaderRead::cut:
        return Required{r.wanted(), true}; // the library would read the missing header as zeros
    case HeaderRead::whole:
        break;
    }
    std::uint64_t end = r.pos();
    if (!data_end(h.vars, std::max(h.numrecs, min_records), end))
        return std::nullopt;
    return Required{end, false};
}

} // namespace

std::optional<ClassicSize> classic_size(const std::string& path, std::uint64_t min_records) {
    struct stat sb {};
    if (stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
        return std::nullopt;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return std::nullopt;
    const auto have = static_cast<std::uint64_t>(sb.st_size);
    const std::optional<Required> need = required_size(f, have, min_records);
    std::fclose(f);
    if (!need)
        return std::nullopt;
    return ClassicSize{need->bytes, have, need->header_cut};
}

std::string classic_truncation(const std::string& path) {
    const std::optional<ClassicSize> s = classic_size(path);
    if (!s || s->have >= s->need)
        return "";
    return "the file holds " + std::to_string(s->have) + " bytes but its netCDF header requires " +
           (s->header_cut ? "at least " : "") + std::to_string(s->need) + " bytes (truncated)";
}

std::string classic_misfit(const std::string& path) {
    struct stat sb {};
    if (stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode))
        return "";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return "";
    HeaderReader r(f, static_cast<std::uint64_t>(sb.st_size));
    Header h;
    const HeaderRead read = read_header(r, h);
    std::fclose(f);
    if (read != HeaderRead::whole || h.version != 2)
        return "";
    // The library places the fixed variables first, then the record variables, each in header order.
    std::vector<const ClassicVar*> placed;
    for (const bool record : {false, true})
        for (const ClassicVar& v : h.vars)
            if (v.record == record)
                placed.push_back(&v);
    const std::uint64_t saving = CLASSIC_OFFSET_SAVING * h.vars.size();
    for (const ClassicVar* v : placed) {
        const std::uint64_t begin = v->begin - std::min(v->begin, saving);
        if (begin > CLASSIC_OFFSET_MAX)
            return "variable \"" + v->name + "\" would start at byte " + std::to_string(begin) +
                   ", but a classic file's variables must all start within its first " +
                   std::to_string(CLASSIC_OFFSET_MAX) + " bytes";
    }
    return "";
}

std::string input_file_fault(const std::string& path) {
    const std::string irregular = irregular_file_fault(path);
    return irregular.empty() ? classic_truncation(path) : irregular;
}

} // namespace velkar
