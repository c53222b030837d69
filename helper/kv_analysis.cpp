/*
 * Computes a kV waveform from an exposure record. It reads calibration factors, the HVL and, for
 * mammography, four S numbers, then picks a channel pair and smooths both channels with a moving
 * average. Each smoothed pair is turned into kV by an R/F or a mammography formula. Samples whose
 * first channel is weak against the largest smoothed value are written as 0. It returns the sample
 * count or a negative code.
 */
#include "helper/analyses.h"
#include "helper/number_text.h"
#include "helper/record_analysis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon_impl {

namespace {

// The array s holds the four S numbers, which are read and used only for mammography records.
struct KvInputs {
    float f[32] = {}; // calibration factors; R/F uses 0..25 for "a".."z"
    float c2 = 0, c3 = 0;
    float hvl = 0;
    float s[4] = {};
};

float factorOf(const StdString& block, const char* name) {
    return toFloat(GetAttribute(name, block).ToDouble(0));
}

// A division whose divisor is zero spoils the sample: the caller then writes 0 for it.
struct Divider {
    bool failed = false;
    double operator()(double x, double y) {
        if (y == 0) {
            failed = true;
            return 0;
        }
        return x / y;
    }
};

// With x = b/a, pair 1-2 takes a quadratic in x (m, n, o) corrected by s, t, u. Other pairs take a
// cubic (l, p, q, r) with a y, z correction, and both measure d as the HVL minus the v, w, x
// polynomial of q.
double rfKv(const KvInputs& in, bool pairOneTwo, double a, double b, Divider& div) {
    auto F = [&](char letter) { return static_cast<double>(in.f[letter - 'a']); };
    const double x = div(b, a);
    const double hvl = in.hvl;
    if (pairOneTwo) {
        const double q = F('m') * x * x + F('n') * x + F('o');
        const double d = hvl - (F('v') * q * q + F('w') * q + F('x'));
        return q * (F('s') * d * d + F('t') * d + F('u'));
    }
    const double q = F('l') * x * x * x + F('p') * x * x + F('q') * x + F('r');
    const double d = hvl - (F('v') * q * q + F('w') * q + F('x'));
    return q * (1 - d * (q - F('y')) * F('z'));
}

double mammographyKv(const KvInputs& in, const RecordSetup& setup, double a, double b, Divider& div) {
    auto M = [&](int k) { return static_cast<double>(in.f[k]); };
    const double s0 = in.s[0], s1 = in.s[1], s2 = in.s[2], s3 = in.s[3];
    const double ca = in.c2 * a, cb = in.c3 * b;
    const Version& fw = setup.firmware;
    double r;
    // The firmware tests run newest first, so a wAl sensor at 3.22 or later never reaches the 3.20
    // branch.
    if (setup.wAlFamily && fw.AtLeast(3, 22))
        r = div(cb * s1 * cb, ca * s0 * ca);
    else if (setup.wAlFamily && fw.AtLeast(3, 20))
        r = div(div(s0, s1), div(cb, ca));
    else
        r = div(div(s1, s0), div(cb, ca));
    if (!setup.wAlFamily && fw.major >= 3 && r > 0) r = r - div(s2, s3) * div(s2 * s2, s1 * s0) * 5.40657;
    const double q = M(8) * r * r * r + M(9) * r * r + M(10) * r + M(11);
    const double hvl = in.hvl;
    // An HVL below 0.4 uses factors m12 to m16, and any other HVL uses a straight line in HVL with
    // m21 and m22.
    if (hvl < 0.4) return q * (1 - (hvl - (M(12) * q * q + M(13) * q + M(14))) * ((q - M(15)) * M(16)));
    return q * (hvl * M(21) + M(22));
}

} // namespace

int32_t KVFromRecord(double* out, int32_t count, const char* record) {
    RecordSetup setup;
    if (const int32_t r = prepareRecord(out, count, record, &setup); r != 1) return r;
    const bool mammography = setup.kind == SensorKind::Mammography;

    KvInputs in;
    const StdString block = FindElement(setup.root, "kVpCalibrationFactors");
    if (mammography) {
        StdString name;
        for (int k = 0; k < 32; ++k) {
            name.Format("m%d", k);
            in.f[k] = factorOf(block, name.c_str());
        }
    } else {
        for (int k = 0; k < 26; ++k) {
            const char name[2] = {static_cast<char>('a' + k), '\0'};
            in.f[k] = factorOf(block, name);
        }
    }
    in.c2 = factorOf(block, "C2");
    in.c3 = factorOf(block, "C3");
    in.hvl = toFloat(FindValueByType(setup.root, "HVL").ToDouble(0));
    if (in.hvl == 0) return kBadInput;
    if (mammography && readNumberList(FindDataArrayByType(setup.root, "S"), in.s, 4) < 4) return kBadInput;

    const Channel ch1 = readChannel(setup.root, 1, count);
    const Channel ch2 = readChannel(setup.root, 2, count);
    const Channel ch3 = readChannel(setup.root, 3, count);
    const Channel* first;
    const Channel* second;
    // Channels 1 and 2 come first; without channel 1 the pair is 2 and 3, which also selects the
    // other R/F formula.
    if (ch1.present) {
        if (!ch2.present) return kBadInput;
        first = &ch1;
        second = &ch2;
    } else {
        if (!ch2.present || !ch3.present) return kBadInput;
        first = &ch2;
        second = &ch3;
    }
    const int32_t n = std::min({first->size, second->size, count});
    const bool pairOneTwo = first == &ch1;

    std::vector<double> A(n), B(n);
    for (int32_t i = 0; i < n; ++i) {
        A[i] = convertSample(first->samples[i], setup.gains);
        B[i] = convertSample(second->samples[i], setup.gains);
    }
    const int32_t w = setup.window;
    // With n = 100 and a window of 10, N = 90. Each average overwrites its own start index, and
    // later windows only read indexes above it.
    const int32_t N = n - w;
    double largest = 0;
    for (int32_t i = 0; i < N; ++i) {
        double sa = 0, sb = 0;
        for (int32_t j = 0; j < w; ++j) {
            sa += A[i + j];
            sb += B[i + j];
        }
        A[i] = sa / w;
        B[i] = sb / w;
        largest = std::max(largest, A[i]);
    }
    // With no positive average or no window at all, 100 becomes the reference, so the scale below
    // divides by 1.
    if (largest == 0 || N <= 0) largest = 100;

    const double threshold = mammography ? 20 : 10;
    for (int32_t i = 0; i < N; ++i) {
        const double a = A[i], b = B[i];
        out[i] = 0;
        if (a < 25 || b < 25) continue;
        if (mammography && (in.s[0] <= 0 || in.s[1] <= 0 || in.c2 <= 0)) continue;
        Divider div;
        const double kv = mammography ? mammographyKv(in, setup, a, b, div) : rfKv(in, pairOneTwo, a, b, div);
        // A zero divisor or an overflowing chain gives no kV for this sample.
        if (div.failed || !std::isfinite(kv) || kv <= 0) continue;
        const double candidate = kv > 200 ? 200 : kv;
        // With largest 400 and a = 100, t = 100/4 * 0.8 = 20. That passes the R/F threshold of 10
        // but not mammography's 20, which must be exceeded.
        const double t = (a / (largest / 100)) * 0.8;
        out[i] = t > threshold ? candidate : 0;
    }
    return n;
}

} // namespace quillon_impl
