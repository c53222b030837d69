#!/usr/bin/env python3
"""Writes program/TestExposure.txt: the record Help > Test Exposure takes in.

A current-firmware (6.10) R/F record with realistic waveforms: a 100 ms exposure at 80 kV, the
radiation rising and falling over a few milliseconds, a kV ripple, and a calibration block under
which the program's kV curve follows that ripple (S2 / S1 = 1 + sqrt(kV(t)) - sqrt(80), with the
quadratic kV = x^2 in both coefficient rows). Built with the record grammar of the test fixtures.
Run from the resources folder: python3 tools/make_test_exposure.py
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "data"))
from record_fixtures import data_stream, floats, record, value, wfs_info  # noqa: E402

SAMPLES = 600
PRE, RISE, FLAT, FALL = 40, 12, 500, 12
KV = 80.0
PLATEAU = 150  # raw S1 sample at full output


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
    return KV + 1.2 * math.sin(2 * math.pi * t / 50.0) + 3.0 * math.exp(-t / 8.0)


def samples():
    s1, s2 = [], []
    for i in range(SAMPLES):
        e = envelope(i)
        a = round(PLATEAU * e + 2)  # a little dark signal
        ratio = 1.0 + math.sqrt(kv_at(i)) - math.sqrt(KV)
        b = round(min(254, a * ratio)) if e > 0 else a
        s1.append(min(254, a))
        s2.append(b)
    return s1, s2


# S (all 1, so S2 / S1 of the block is 1), gain ratios, C (all 1), the kV, then the two rows of
# quadratic coefficients c0, c1, c2 (kV = x^2), each after 8 unused bytes.
PAYLOAD = (floats(1.0, 1.0, 1.0, 1.0) + floats(1.0, 2.0, 4.0, 8.0) + floats(1.0, 1.0, 1.0, 1.0) + floats(KV)
           + bytes(8) + floats(0.0, 0.0, 1.0) + bytes(8) + floats(0.0, 0.0, 1.0))
assert len(PAYLOAD) == 92

ROOT = [("TavoFirmwareVersion", "6.10"), ("TavoFormat", "2.0"), ("TavoSerialNumber", "10001"),
        ("DetectorSerialNumber", "20002"), ("DetectorCalibrated", "2025-01-15"), ("ExposureNumber", "1"),
        ("Sensor", "R/F high"), ("AnodeFilter", "")]
SETTINGS = '<Settings TrigDelay="5" TrigLevel="50% of peak" CalcDelay="4 s" kVpDelay="10" GeneratorType="Other"/>'


def main():
    s1, s2 = samples()
    text = record(ROOT, [
        SETTINGS,
        value("kV", "kV", "80.3"), value("Dose", "Gy", "2.516E-04"), value("DoseRate", "Gy/s", "2.503E-03"),
        value("ExposureTime", "s", "0.1005"), value("HVL", "mmAl", "3.12"), value("TotalFiltration", "mmAl", "2.8"),
        wfs_info(PAYLOAD),
        data_stream("WfsS1", SAMPLES, s1),
        data_stream("WfsS2", SAMPLES, s2),
    ])
    out = os.path.join(HERE, "..", "program", "TestExposure.txt")
    with open(out, "wb") as f:
        f.write(text)
    print("wrote", os.path.normpath(out), len(text), "bytes")


if __name__ == "__main__":
    main()
