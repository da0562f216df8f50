// Deterministic scalar math: range reduction and polynomials in double precision, rounded
// once to float. Only IEEE-exact operations are used (add, multiply, divide, sqrt), so the
// results do not depend on the C library of the machine.
#include "platform/core/floatMath.h"

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <limits>

// The magic sums below rely on this: a sum held in wider precision would keep its fraction, and
// its bits would no longer yield the nearest integer.
static_assert(FLT_EVAL_METHOD == 0, "float expressions must be evaluated in single precision");
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559);

float gFloatRoundMagic = 12582912.0f;          // 1.5 x 2^23
double gDoubleRoundMagic = 6755399441055744.0; // 1.5 x 2^52

void InitFloatingPoint() {
    // The magic sums and nearbyint both follow the current rounding mode, which belongs to the
    // calling thread, so each thread that converts numbers needs round-to-nearest in force.
    std::fesetround(FE_TONEAREST);
    gFloatRoundMagic = 1.5f * 8388608.0f;
    gDoubleRoundMagic = 1.5 * 4503599627370496.0;
}

// Values whose nearest integer the magic sums cannot give.
static std::int32_t SaturateToInt(double x) {
    // NaN fails both range comparisons below and would reach the integer cast, whose result is
    // then undefined.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::nearbyint(x));
}

std::int32_t FloatToNearestInt(float x) {
    // Written as a negated "less than" so that NaN also takes the saturating path.
    if (!(std::fabs(x) < 4194304.0f)) return SaturateToInt(x);
    // Within this range the sum lies between 2^23 and 2^24, where neighbouring floats are exactly
    // 1 apart, so the addition itself rounds. For x = 2.5 the sum 12582914.5 ties to the even
    // 12582914, and the bit patterns differ by 2.
    float sum = x + gFloatRoundMagic;
    return static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(sum) -
                                     std::bit_cast<std::uint32_t>(gFloatRoundMagic));
}

std::int32_t DoubleToNearestInt(double x) {
    if (!(std::fabs(x) < 2147483647.0)) return SaturateToInt(x);
    double sum = x + gDoubleRoundMagic;
    auto lowWord = [](double d) { return std::uint32_t(std::bit_cast<std::uint64_t>(d)); };
    // Near 1.5 x 2^52 doubles are 1 apart, so the low words differ by the integer, modulo 2^32.
    // For x = -3 the difference is 0xFFFFFFFD, which the cast turns into -3.
    return static_cast<std::int32_t>(lowWord(sum) - lowWord(gDoubleRoundMagic));
}

namespace {

constexpr double kPiD = 3.14159265358979311600e+00;
constexpr double kHalfPiD = 1.57079632679489655800e+00;

// pi/2 in three parts of 33 bits each: k x part is exact for |k| < 2^20.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// Minimax polynomials for |r| <= pi/4.
double SinKernel(double r) {
    constexpr double s1 = -1.66666666666666324348e-01, s2 = 8.33333333332248946124e-03,
                     s3 = -1.98412698298579493134e-04, s4 = 2.75573137070700676789e-06,
                     s5 = -2.50507602534068634195e-08, s6 = 1.58969099521155010221e-10;
    double z = r * r;
    // r is added last: the correction is at most about a tenth of it, so rounding errors in the
    // polynomial hardly reach the result.
    return r + r * z * (s1 + z * (s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)))));
}

double CosKernel(double r) {
    constexpr double c1 = 4.16666666666666019037e-02, c2 = -1.38888888888741095749e-03,
                     c3 = 2.48015872894767294178e-05, c4 = -2.75573143513906633035e-07,
                     c5 = 2.08757232129817482790e-09, c6 = -1.13596475577881948265e-11;
    double z = r * r;
    return 1.0 - 0.5 * z + z * z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6)))));
}

// sin and cos of a float angle in radians; NaN for NaN and infinities.
void SinCosDouble(float radians, double& sine, double& cosine) {
    double x = radians;
    if (!std::isfinite(x)) {
        sine = cosine = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // k is the nearest whole number of quarter turns, leaving r within about pi/4 of zero. For x =
    // 2, k is 1 and r is about 0.4292; case 1 below then gives sine = cos(r), about 0.909.
    double k = std::floor(x * kTwoOverPi + 0.5);
    // The largest part goes first so that the leading digits cancel before the smaller parts are
    // taken off. Merging the three products into one would lose the low bits of r.
    double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    double s = SinKernel(r);
    double c = CosKernel(r);
    // Quadrant from k mod 4 (k is an exact integer in a double).
    double quarter = k - 4.0 * std::floor(k * 0.25);
    // Because the quotient was floored, the remainder is 0 to 3 for negative k too: k = -1 gives
    // 3, the default case. Reducing k as a double first also keeps huge values from overflowing
    // the int cast.
    switch (static_cast<int>(quarter)) {
    case 0:
        sine = s;
        cosine = c;
        break;
    case 1:
        sine = c;
        cosine = -s;
        break;
    case 2:
        sine = -s;
        cosine = -c;
        break;
    default:
        sine = -c;
        cosine = s;
        break;
    }
    // For -0 the kernel's correction term is +0, and adding it would turn the result into +0.
    if (radians == 0.0f) sine = radians; // keep the sign of zero
}

// atan on doubles: reduced to |t| < 7/16 around atan(0.5), atan(1), atan(1.5), pi/2.
double AtanDouble(double x) {
    static constexpr double kAtanHi[4] = {4.63647609000806093515e-01, 7.85398163397448278999e-01,
                                          9.82793723247329054082e-01, 1.57079632679489655800e+00};
    // The remainders of the angles in kAtanHi that do not fit in a double; both tables are indexed
    // by id.
    static constexpr double kAtanLo[4] = {2.26987774529616870924e-17, 3.06161699786838301793e-17,
                                          1.39033110312309984516e-17, 6.12323399573676603587e-17};
    static constexpr double kAt[11] = {
        3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
        -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
        6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
        -3.65315727442169155270e-02, 1.62858201153657823623e-02};
    if (std::isnan(x)) return x;
    bool negative = std::signbit(x);
    double a = std::fabs(x);
    // From here on 1/a is too small to change pi/2 in double precision.
    if (a >= 7.378697629483821e19) return negative ? -kHalfPiD : kHalfPiD; // 2^66
    int id;
    if (a < 0.4375) {
        if (a < 1e-150) return x; // atan(x) = x to double precision (and keeps -0)
        id = -1;
    } else if (a < 0.6875) {
        id = 0;
        // Uses atan(a) = atan(c) + atan((a - c) / (1 + a c)) with c = 0.5, scaled by 2. For a =
        // 0.6 the new argument is 0.2 / 2.6, about 0.0769, and 0.4636 + 0.0768 gives 0.5404.
        a = (2.0 * a - 1.0) / (2.0 + a);
    } else if (a < 1.1875) {
        id = 1;
        a = (a - 1.0) / (a + 1.0);
    } else if (a < 2.4375) {
        id = 2;
        a = (a - 1.5) / (1.0 + 1.5 * a);
    } else {
        id = 3;
        // The same identity with c at infinity: a = 4 becomes -0.25, and pi/2 - 0.2450 gives
        // 1.3258.
        a = -1.0 / a;
    }
    double z = a * a;
    double w = z * z;
    // The odd and even coefficients are summed as separate chains in w. Regrouping the terms can
    // change the last bits of the result.
    double s1 =
        z * (kAt[0] + w * (kAt[2] + w * (kAt[4] + w * (kAt[6] + w * (kAt[8] + w * kAt[10])))));
    double s2 = w * (kAt[1] + w * (kAt[3] + w * (kAt[5] + w * (kAt[7] + w * kAt[9]))));
    // The small terms are combined before the large table angle joins them, so the bits from
    // kAtanLo are not rounded away.
    double result = id < 0 ? a - a * (s1 + s2) : kAtanHi[id] - ((a * (s1 + s2) - kAtanLo[id]) - a);
    return negative ? -result : result;
}

double Atan2Double(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    bool yNegative = std::signbit(y);
    bool xNegative = std::signbit(x);
    auto withSignOfY = [yNegative](double v) { return yNegative ? -v : v; };
    // Tested before x == 0 so that two zeros never reach the division. Returning y itself keeps
    // -0, and a negative x, -0 included, gives pi with the sign of y.
    if (y == 0.0) return xNegative ? withSignOfY(kPiD) : y;
    if (x == 0.0) return withSignOfY(kHalfPiD);
    if (std::isinf(x)) {
        // Infinity over infinity would be NaN, so the diagonals are given directly: pi/4, or 3
        // pi/4 when x is negative.
        if (std::isinf(y)) return withSignOfY(xNegative ? 3.0 * kPiD / 4.0 : kPiD / 4.0);
        return xNegative ? withSignOfY(kPiD) : withSignOfY(0.0);
    }
    if (std::isinf(y)) return withSignOfY(kHalfPiD);
    double a = AtanDouble(std::fabs(y / x)); // no overflow: the inputs were floats
    // The absolute ratio gives a first-quadrant angle, which is mirrored for negative x and then
    // signed by y. For y = 1 and x = -1, pi - pi/4 is 3 pi/4.
    return withSignOfY(xNegative ? kPiD - a : a);
}

// sqrt(1 - x^2) for |x| <= 1, exact products in double.
double SqrtOneMinusSquare(double x) {
    // Callers reject arguments outside -1..1 first, so neither factor is negative under the root.
    return std::sqrt((1.0 - x) * (1.0 + x));
}

} // namespace

float FloatSin(float radians) {
    double s, c;
    SinCosDouble(radians, s, c);
    return static_cast<float>(s);
}

float FloatCos(float radians) {
    double s, c;
    SinCosDouble(radians, s, c);
    return static_cast<float>(c);
}

void FloatSinCos(float radians, float& sine, float& cosine) {
    double s, c;
    SinCosDouble(radians, s, c);
    sine = static_cast<float>(s);
    cosine = static_cast<float>(c);
}

float SinDegrees(float degrees) {
    // The product is rounded to float before the sine is taken, so 180 degrees gives a tiny value
    // rather than exactly 0.
    return FloatSin(degrees * kDegreesToRadians);
}
float CosDegrees(float degrees) {
    return FloatCos(degrees * kDegreesToRadians);
}
void SinCosDegrees(float degrees, float& sine, float& cosine) {
    FloatSinCos(degrees * kDegreesToRadians, sine, cosine);
}

float FloatAtan(float x) {
    return static_cast<float>(AtanDouble(x));
}
float FloatAtan2(float y, float x) {
    return static_cast<float>(Atan2Double(y, x));
}

float FloatAcos(float x) {
    double d = x;
    // The negated comparison catches NaN as well as values beyond 1.
    if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    // The angle of the point (x, sqrt(1 - x^2)) on the unit circle: x = -1 gives atan2(0, -1),
    // which is pi.
    return static_cast<float>(Atan2Double(SqrtOneMinusSquare(d), d));
}

float FloatAsin(float x) {
    double d = x;
    if (!(std::fabs(d) <= 1.0)) return std::numeric_limits<float>::quiet_NaN();
    // With the arguments swapped the second is never negative, which keeps the result within
    // -pi/2..pi/2.
    return static_cast<float>(Atan2Double(d, SqrtOneMinusSquare(d)));
}

float Atan2Degrees(float y, float x) {
    return FloatAtan2(y, x) * kRadiansToDegrees;
}
float AcosDegreesClamped(float x) {
    // An argument rounded just past 1 gives 0 degrees instead of NaN; a NaN argument passes the
    // clamp and stays NaN.
    return FloatAcos(FloatClamp(x, -1.0f, 1.0f)) * kRadiansToDegrees;
}

float FloatSqrt(float x) {
    return std::sqrt(x);
}
float FloatAbs(float x) {
    return std::fabs(x);
}
float FloatFloor(float x) {
    return std::floor(x);
}
float FloatMin(float a, float b) {
    // A comparison with NaN is false, so a is returned whenever either argument is NaN; FloatMax
    // behaves alike, and swapping the arguments would change the result.
    return b < a ? b : a;
}
float FloatMax(float a, float b) {
    return a < b ? b : a;
}
float FloatClamp(float x, float low, float high) {
    if (x < low) return low;
    if (x > high) return high;
    return x;
}
