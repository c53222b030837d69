#!/usr/bin/env python3
"""Writes program/TestExposure.txt: the record Help > Test Exposure takes in.

A current-firmware (6.10) R/F record with realistic waveforms whose values agree with its curves:
nine samples a millisecond; the radiation rises and falls linearly over a little more than a
millisecond, and the time between its rise and its fall through half the plateau is the record's
exposure time. The dose rate is that of the plateau, so the dose is the dose rate times the
exposure time (what the curve's area gives). The tube voltage has a small ripple and an overshoot
at the start; the kV value and the calibration block's reference kV are its mean over the
exposure, and under the calibration block the program's kV curve follows it
(S2 / S1 = 1 + sqrt(kV(t)) - sqrt(reference), with the quadratic kV = x^2 in both coefficient
rows). The two channels share the radiation so that their sum, the program's radiation curve,
follows it alone. Built with the record grammar of the test fixtures.
Run from the resources folder: python3 tools/make_test_exposure.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data"))
from record_fixtures import data_stream, floats, record, value, wfs_info  # noqa: E402

SAMPLES_PER_MS = 9
EXPOSURE_TIME_S = 0.1005
RISE, FALL = 12, 13  # samples; half the plateau is reached 6 and 6.5 samples into them
PRE, POST = 40, 63  # samples before the rise and after the fall
# Samples at full output: the exposure time, less the half of the rise and of the fall that lies
# outside the half-plateau crossings.
FLAT = round(EXPOSURE_TIME_S * 1000 * SAMPLES_PER_MS - (RISE + FALL) / 2)
SAMPLES = PRE + RISE + FLAT + FALL + POST
NOMINAL_KV = 80.0
PLATEAU = 150  # raw S1 + S2 sample sum at full output is twice this
DOSE_RATE = 2.503e-03  # Gy/s at full output

assert FLAT + (RISE + FALL) / 2 == EXPOSURE_TIME_S * 1000 * SAMPLES_PER_MS
assert SAMPLES <= 32767


def envelope(i):
    """Radiation output 0..1 at sample i."""
    if i < PRE:
        return 0.0
    i -= PRE
    if i < RISE:
        return i / RISE
    i -= RISE
    if i < FLAT:
        return 1.0
    i -= FLAT
    if i < FALL:
        return 1.0 - i / FALL
    return 0.0


def kv_at(i):
    """Tube voltage with a small ripple and an overshoot at the start."""
    t = max(0, i - PRE)
    return NOMINAL_KV + 1.2 * math.sin(2 * math.pi * t / 50.0) + 3.0 * math.exp(-t / 8.0)


def reported_kv():
    """The kV value: the mean tube voltage over the samples above half the plateau."""
    on = [kv_at(i) for i in range(SAMPLES) if envelope(i) >= 0.5]
    return round(sum(on) / len(on), 1)


def samples(reference_kv):
    s1, s2 = [], []
    for i in range(SAMPLES):
        total = 2 * PLATEAU * envelope(i)
        ratio = 1.0 + math.sqrt(kv_at(i)) - math.sqrt(reference_kv)
        a = round(total / (1 + ratio))
        s1.append(a)
        s2.append(min(254, round(total - a)))
    return s1, s2


def payload(reference_kv):
    # S (all 1, so S2 / S1 of the block is 1), gain ratios, C (all 1), the reference kV, then the
    # two rows of quadratic coefficients c0, c1, c2 (kV = x^2), each after 8 unused bytes.
    data = (floats(1.0, 1.0, 1.0, 1.0) + floats(1.0, 2.0, 4.0, 8.0) + floats(1.0, 1.0, 1.0, 1.0)
            + floats(reference_kv) + bytes(8) + floats(0.0, 0.0, 1.0) + bytes(8) + floats(0.0, 0.0, 1.0))
    assert len(data) == 92
    return data


ROOT = [("TavoFirmwareVersion", "6.10"), ("TavoFormat", "2.0"), ("TavoSerialNumber", "10001"),
        ("DetectorSerialNumber", "20002"), ("DetectorCalibrated", "2025-01-15"), ("ExposureNumber", "1"),
        ("Sensor", "R/F high"), ("AnodeFilter", "")]
SETTINGS = '<Settings TrigDelay="5" TrigLevel="50% of peak" CalcDelay="4 s" kVpDelay="10" GeneratorType="Other"/>'


def main():
    kv = reported_kv()
    s1, s2 = samples(kv)
    text = record(ROOT, [
        SETTINGS,
        value("kV", "kV", f"{kv:.1f}"), value("Dose", "Gy", f"{DOSE_RATE * EXPOSURE_TIME_S:.3E}"),
        value("DoseRate", "Gy/s", f"{DOSE_RATE:.3E}"), value("ExposureTime", "s", f"{EXPOSURE_TIME_S:g}"),
        value("HVL", "mmAl", "3.12"), value("TotalFiltration", "mmAl", "2.8"),
        wfs_info(payload(kv)),
        data_stream("WfsS1", SAMPLES, s1),
        data_stream("WfsS2", SAMPLES, s2),
    ])
    out = os.path.join(HERE, "..", "program", "TestExposure.txt")
    with open(out, "wb") as f:
        f.write(text)
    print("wrote", os.path.normpath(out), len(text), "bytes")


if __name__ == "__main__":
    main()
