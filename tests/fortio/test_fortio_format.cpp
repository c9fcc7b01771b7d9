// Formatted output against what gfortran 12 writes for the same format and values (every expected
// text below was produced by a gfortran WRITE of the same items).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "fortio/fortio.hpp"

namespace velkar {
namespace {

// One row of the format table: a format text, the items written through it in order, and the full
// text that must come out, record ends included. A format ending in $ leaves the last record open,
// so its expected text has no final newline.
struct FormatCase {
    const char* fmt;
    std::vector<FValue> values;
    const char* expected;
};

// Parameterized fixture: each of the Fixed, Exponent, InfNan and Layout instantiations below feeds
// its rows through the single MatchesGfortran test.
class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, MatchesGfortran) {
    const FormatCase& c = GetParam();
    // The format text is streamed on failure because a parameterized case is otherwise named only
    // by its index.
    EXPECT_EQ(format_values(c.fmt, FValues(c.values)), c.expected) << c.fmt;
}

// Float infinity and NaN, so these items take the REAL(4) path; the double literals elsewhere in
// the tables take the REAL(8) one.
const float INF = std::numeric_limits<float>::infinity();
const float NAN4 = std::numeric_limits<float>::quiet_NaN();

// Fw.d: exact decimal rounding with ties to even, the sign of negative zero and of negative values
// that round to zero, the optional leading zero, overflow.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Fixed, FormatTable, ::testing::Values(
    FormatCase{"(F5.2)", {0.125f}, " 0.12\n"},
    FormatCase{"(F5.2)", {0.375f}, " 0.38\n"},
    FormatCase{"(F3.0)", {2.5f}, " 2.\n"},
    FormatCase{"(F3.0)", {3.5f}, " 4.\n"},
    FormatCase{"(F4.1)", {0.25f}, " 0.2\n"},
    FormatCase{"(F4.1)", {0.35f}, " 0.3\n"},
    FormatCase{"(F8.3)", {-0.0f}, "  -0.000\n"},
    FormatCase{"(F8.3)", {-0.0001f}, "  -0.000\n"},
    FormatCase{"(F5.2)", {0.5f}, " 0.50\n"},
    FormatCase{"(F4.2)", {0.5f}, "0.50\n"},
    FormatCase{"(F3.2)", {0.5f}, ".50\n"},
    FormatCase{"(F4.2)", {-0.5f}, "-.50\n"},
    FormatCase{"(F3.2)", {-0.5f}, "***\n"},
    FormatCase{"(F7.0)", {12.5f}, "    12.\n"},
    FormatCase{"(F7.0)", {0.4f}, "     0.\n"},
    FormatCase{"(F7.0)", {-0.4f}, "    -0.\n"},
    FormatCase{"(F2.0)", {0.4f}, "0.\n"},
    FormatCase{"(F1.0)", {0.4f}, "*\n"},
    FormatCase{"(F8.2)", {1e10f}, "********\n"},
    FormatCase{"(F8.2)", {-999.995f}, " -999.99\n"},
    FormatCase{"(F8.2)", {-9999.994f}, "-9999.99\n"},
    FormatCase{"(F8.2)", {-99999.99f}, "********\n"},
    FormatCase{"(F16.9)", {3.14159265f}, "     3.141592741\n"},
    FormatCase{"(F16.9)", {3.14159265}, "     3.141592650\n"},
    FormatCase{"(F8.2)", {0.005f}, "    0.00\n"},
    FormatCase{"(F8.2)", {0.015f}, "    0.01\n"},
    FormatCase{"(F8.1)", {0.05f}, "     0.1\n"},
    FormatCase{"(F8.1)", {0.25}, "     0.2\n"},
    FormatCase{"(F8.1)", {0.75}, "     0.8\n"},
    FormatCase{"(F8.0)", {0.5}, "      0.\n"},
    FormatCase{"(F8.0)", {1.5}, "      2.\n"},
    FormatCase{"(1P,F8.2)", {1.5f}, "   15.00\n"},
    FormatCase{"(1P,E10.3,F8.2)", {1.5f, 1.5f}, " 1.500E+00   15.00\n"},
    FormatCase{"(1P,E10.3,0P,F8.2)", {1.5f, 1.5f}, " 1.500E+00    1.50\n"},
    FormatCase{"(1P,F8.2,E10.3,F8.2)", {1.5f, 1.5f, 1.5f}, "   15.00 1.500E+00   15.00\n"},
    FormatCase{"(-2P,F8.2)", {1234.5f}, "   12.34\n"},
    FormatCase{"(1P,F8.2)", {-0.001f}, "   -0.01\n"},
    FormatCase{"(1P,F8.2)", {123456.0f}, "********\n"},
    FormatCase{"(F4.0)", {99999.0f}, "****\n"}));
// clang-format on

// Ew.d and Ew.dEe with 0P, 1P, 2P and -1P; exponents beyond two digits.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Exponent, FormatTable, ::testing::Values(
    FormatCase{"(E13.6)", {0.0f}, " 0.000000E+00\n"},
    FormatCase{"(E13.6)", {-0.0f}, "-0.000000E+00\n"},
    FormatCase{"(E13.6)", {12.3456789f}, " 0.123457E+02\n"},
    FormatCase{"(E12.6)", {12.3456789f}, "0.123457E+02\n"},
    FormatCase{"(E11.6)", {12.3456789f}, ".123457E+02\n"},
    FormatCase{"(E12.6)", {-12.3456789f}, "-.123457E+02\n"},
    FormatCase{"(1P,E13.6)", {12.3456789f}, " 1.234568E+01\n"},
    FormatCase{"(1P,E13.6)", {-0.0f}, "-0.000000E+00\n"},
    FormatCase{"(1P,E13.6)", {0.0f}, " 0.000000E+00\n"},
    FormatCase{"(1P,E12.6)", {-12.3456789f}, "************\n"},
    FormatCase{"(E10.3)", {1.0e30f}, " 0.100E+31\n"},
    FormatCase{"(E10.3)", {1.0e-30f}, " 0.100E-29\n"},
    FormatCase{"(E10.3)", {1.0e100}, " 0.100+101\n"},
    FormatCase{"(E10.3)", {1.0e-100}, " 0.100E-99\n"},
    FormatCase{"(E12.3E3)", {1.0e30f}, "  0.100E+031\n"},
    FormatCase{"(E12.3E1)", {1.0e3f}, "    0.100E+4\n"},
    FormatCase{"(E12.3E1)", {1.0e30f}, "************\n"},
    FormatCase{"(2P,E13.6)", {12.3456789f}, " 12.34568E+00\n"},
    FormatCase{"(-1P,E13.6)", {12.3456789f}, " 0.012346E+03\n"},
    FormatCase{"(E15.6)", {9.9999999e9f}, "   0.100000E+11\n"},
    FormatCase{"(E15.6)", {0.99999999f}, "   0.100000E+01\n"},
    FormatCase{"(E13.6)", {3.40282347e38f}, " 0.340282E+39\n"},
    FormatCase{"(E13.6)", {1.17549435e-38f}, " 0.117549E-37\n"},
    FormatCase{"(E10.2)", {0.125f}, "  0.12E+00\n"},
    FormatCase{"(E10.2)", {0.375f}, "  0.38E+00\n"},
    FormatCase{"(2P,E13.6)", {0.0f}, " 00.00000E+00\n"},
    FormatCase{"(E13.6)", {1.0e-320}, " 0.999989-320\n"}));
// clang-format on

// Infinities and NaN: "Infinity" where it fits, "Inf" else, asterisks below three columns.
// clang-format off
INSTANTIATE_TEST_SUITE_P(InfNan, FormatTable, ::testing::Values(
    FormatCase{"(F8.2,E13.6,F3.0,F5.0,F8.2,E10.3,1P,E13.6)", {NAN4, NAN4, INF, INF, -INF, -INF, INF},
               "     NaN          NaNInf  Inf    -Inf -Infinity     Infinity\n"},
    FormatCase{"(F2.0,'|',F1.0,'|',F4.0,'|',F3.0)", {INF, INF, -INF, -INF}, "**|*|-Inf|***\n"},
    FormatCase{"(F7.1,'|',F8.1,'|',F8.1,'|',F9.1)", {INF, INF, -INF, -INF}, "    Inf|Infinity|    -Inf|-Infinity\n"}));
// clang-format on

// I, L, A and the layout of a whole statement: repeat counts, groups, reversion to the last
// top-level group, literals, X, / and the end of the values.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, FormatTable, ::testing::Values(
    FormatCase{"(I4)", {-5}, "  -5\n"},
    FormatCase{"(I2)", {-50}, "**\n"},
    FormatCase{"(I2)", {100}, "**\n"},
    FormatCase{"(I4.3)", {5}, " 005\n"},
    FormatCase{"(I4.3)", {-5}, "-005\n"},
    FormatCase{"(I4.0)", {0}, "    \n"},
    FormatCase{"(I4.4)", {-5}, "****\n"},
    FormatCase{"(I4)", {0}, "   0\n"},
    FormatCase{"(I11)", {-2147483647 - 1}, "-2147483648\n"},
    FormatCase{"(L4)", {true}, "   T\n"},
    FormatCase{"(L1)", {false}, "F\n"},
    FormatCase{"(A3)", {"abcdef"}, "abc\n"},
    FormatCase{"(A5)", {"ab"}, "   ab\n"},
    FormatCase{"(A,'|')", {"ab "}, "ab |\n"},
    FormatCase{"(A,1P,10I13)", {"[", 1, 2, 3}, "[            1            2            3\n"},
    FormatCase{"(1X,2I3)", {1, 2, 3, 4, 5}, "   1  2\n   3  4\n   5\n"},
    FormatCase{"(I2,2(I3,1X))", {1, 2, 3, 4, 5, 6, 7}, " 1  2   3\n  4   5\n  6   7\n"},
    FormatCase{"(I2,2(I3,3(I1)))", {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4}, " 1  2345  6789\n  1234\n"},
    FormatCase{"(I3,' x',I3,' y')", {1}, "  1 x\n"},
    FormatCase{"(I3,' x')", {1}, "  1 x\n"},
    FormatCase{"(' title')", {}, " title\n"},
    FormatCase{"(I3,/,I3)", {1, 2}, "  1\n  2\n"},
    FormatCase{"(I3,/)", {1}, "  1\n\n"},
    FormatCase{"(I3,5X)", {1}, "  1\n"},
    FormatCase{"(I3,5X,A)", {1, "|"}, "  1     |\n"},
    FormatCase{"('[','It''s',\"x\"\"y\",']')", {}, "[It'sx\"y]\n"},
    FormatCase{"(2I4,45X,' Output Parameters / NetCDF')", {30, 21},
               "  30  21                                              Output Parameters / NetCDF\n"},
    FormatCase{"(1p,2e13.6)", {1.0f, -2.0f, 3.0f}, " 1.000000E+00-2.000000E+00\n 3.000000E+00\n"},
    FormatCase{"( I4 , 1 X , A )", {7, "x"}, "   7 x\n"},
    FormatCase{"(1PE10.3)", {1.5f}, " 1.500E+00\n"},
    FormatCase{"(I4,$)", {7}, "   7"},
    FormatCase{"(I4,$)", {1, 2, 3}, "   1   2   3"},
    FormatCase{"(2(I2,1X),$)", {1, 2, 3, 4, 5}, " 1  2 3  4 5"},
    FormatCase{"(I4,I4,$)", {1}, "   1\n"},
    FormatCase{"(I4)", {}, "\n"},
    FormatCase{"(/)", {}, "\n\n"},
    FormatCase{"(3/)", {}, "\n\n\n\n"},
    FormatCase{"(A,\"x\" \"y\")", {"a"}, "axy\n"}));
// clang-format on

// The grid summary of the run log: literals, F items and a final '/' that leaves an empty line.
TEST(FormatValues, GridSummaryLayout) {
    // Two adjacent literals joined by the compiler into one format. Traced: 96 and 165 in I4 give
    // "  96" and " 165". F7.0 gives "    20." for 20.0f, and -12.4f rounds to "   -12.". The
    // closing '/' ends the third record, and the end of the format ends one more, so the text ends
    // in an empty line.
    const char* fmt = "(' Grid points           : ',I4,' * ',I4,/,' Horizontal resolution : ',F7.0,' km.',/,"
                      "' Domain orientation    : ',F7.0,' deg.',/)";
    EXPECT_EQ(format_values(fmt, {96, 165, 20.0f, -12.4f}), " Grid points           :   96 *  165\n"
                                                            " Horizontal resolution :     20. km.\n"
                                                            " Domain orientation    :    -12. deg.\n\n");
}

// Twelve values through ten E13.6 items. After the tenth value the format reverts and starts a new
// record, which holds values 11 and 12 and ends where the values end.
TEST(FormatValues, TenValuesPerLineWithRemainder) {
    std::vector<FValue> v;
    // The values are floats because E items refuse an int, as WrongKindNamesTheFormat shows for a
    // mismatched kind.
    for (int i = 1; i <= 12; ++i)
        v.emplace_back(static_cast<float>(i));
    // The 1P scale puts one digit before the point, so 10 becomes " 1.000000E+01", not "
    // 0.100000E+02" as under 0P.
    const std::string out = format_values("(1P,10E13.6)", FValues(v));
    EXPECT_EQ(out, " 1.000000E+00 2.000000E+00 3.000000E+00 4.000000E+00 5.000000E+00 6.000000E+00"
                   " 7.000000E+00 8.000000E+00 9.000000E+00 1.000000E+01\n 1.100000E+01 1.200000E+01\n");
}

// The second item is the int 2 facing F8.2. The logic_error must name both the format text and the
// 1-based item position.
TEST(FormatValues, WrongKindNamesTheFormat) {
    try {
        format_values("(I4,F8.2)", {1, 2});
        // Reached only when format_values returns instead of throwing.
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("(I4,F8.2)"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("item 2"), std::string::npos) << e.what();
    }
    // Other kind mismatches are refused too: a float for A, an int for L.
    EXPECT_THROW(format_values("(A)", {1.0f}), std::logic_error);
    EXPECT_THROW(format_values("(L2)", {1}), std::logic_error);
}

TEST(FormatValues, MalformedFormatsAreLogicErrors) {
    // In order: no parentheses, an unclosed group, an unknown descriptor, F without .d, an
    // unterminated literal, a zero width for I, and an extra closing parenthesis.
    for (const char* f : {"I4", "(I4", "(Q4)", "(F8)", "('abc)", "(I0)", "(I4))"}) {
        EXPECT_THROW(format_values(f, {1}), std::logic_error) << f;
    }
    // A format with no data descriptor cannot take an item. The same literal-only form passes with
    // no items in the Layout table.
    EXPECT_THROW(format_values("('no data')", {1}), std::logic_error);
}

} // namespace
} // namespace velkar
