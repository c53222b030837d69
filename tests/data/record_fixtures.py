#!/usr/bin/env python3
"""Writes the exposure-record fixtures (record_*.txt) beside this script.

Records are built from the record grammar: a root Tavo element with header attributes, Settings,
Value elements, DataStruct calibration blocks (hex payloads of little-endian floats), DataStream
waveforms (hex byte streams with FF gain markers) and a Checksum element holding the CRC-16
(CCITT-FALSE: polynomial 0x1021, initial 0xFFFF) of the bytes from "<Tavo " up to "<Checksum ".
Run it again after changing a case; the files are committed, the tests only read them.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16(data: bytes) -> int:
    crc = 0xFFFF
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return crc


def floats(*values) -> bytes:
    return b"".join(struct.pack("<f", v) for v in values)


def hexof(data: bytes) -> str:
    return data.hex().upper()


def stream(samples) -> str:
    """samples: ints 0..255 and ('gain', g) markers."""
    out = bytearray()
    for s in samples:
        if isinstance(s, tuple):
            out += bytes([0xFF, s[1]])
        elif s == 255:
            out += bytes([0xFF, 0xFF])
        else:
            out.append(s)
    return hexof(bytes(out))


def record(root_attrs, elements, eol="\n", checksum="crc", declaration=True, trailer="\r\n"):
    """checksum: "crc" (over the bytes as written), "crc_skip_cr" (over them without CRs),
    None (no element) or a literal text."""
    head = '<?xml version="1.0"?>' + eol if declaration else ""
    body = "<Tavo " + " ".join(f'{k}="{v}"' for k, v in root_attrs) + ">" + eol
    for e in elements:
        body += e + eol
    raw = body.encode("latin-1")
    if checksum == "crc":
        text = "%04X" % crc16(raw)
    elif checksum == "crc_skip_cr":
        text = "%04X" % crc16(raw.replace(b"\r", b""))
    else:
        text = checksum
    if text is not None:
        body += f'<Checksum Type="CRC16">{text}</Checksum>' + eol
    body += "</Tavo>"
    return (head + body + trailer).encode("latin-1")


def root(firmware, sensor, anode="", number=17, detector="67890", calibrated="2024-03-05"):
    return [("TavoFirmwareVersion", firmware), ("TavoFormat", "2.0"), ("TavoSerialNumber", "12345"),
            ("DetectorSerialNumber", detector), ("DetectorCalibrated", calibrated),
            ("ExposureNumber", str(number)), ("Sensor", sensor), ("AnodeFilter", anode)]


SETTINGS = '<Settings TrigDelay="5" TrigLevel="50% of peak" CalcDelay="4 s" kVpDelay="10" GeneratorType="AMX4P"/>'
GAINS = (1.0, 2.0, 4.0, 8.0)
S_VALUES = (0.5, 1.5, 2.5, 3.5)
C_VALUES = (10.0, 20.0, 30.0, 40.0)


def wfs_info(payload: bytes) -> str:
    return f'<DataStruct Type="WfsInfo" V="1.0">{hexof(payload)}</DataStruct>'


def wfs_info_mas(payload: bytes) -> str:
    return f'<DataStruct Type="WfsInfo_mAs" V="1.0">{hexof(payload)}</DataStruct>'


def data_stream(kind, size, samples) -> str:
    return f'<DataStream Type="{kind}" Size="{size}">{stream(samples)}</DataStream>'


def value(kind, unit, number, index=None) -> str:
    idx = f' Index="{index}"' if index is not None else ""
    return f'<Value Type="{kind}" Unit="{unit}"{idx}>{number}</Value>'


# Waveforms: S1 plain samples, S2 with a gain switch, S3 with a sample of 255.
STREAMS = [
    data_stream("WfsS1", 6, [10, 20, 30, 40, 50, 60]),
    data_stream("WfsS2", 6, [1, 2, ("gain", 2), 3, 4, 5, 6]),
    data_stream("WfsS3", 5, [255, 7, ("gain", 9), 8, 9, 10]),
]

RF_V600_PAYLOAD = (floats(*S_VALUES, *GAINS, *C_VALUES, 81.0) + bytes(8) + floats(1.1, 1.2, 1.3) + bytes(8)
                   + floats(2.1, 2.2, 2.3))
assert len(RF_V600_PAYLOAD) == 92

# v450: kV limits 80, 120, 40, 150 at bytes 52..55 (limits 1, 2, 0, 3), then three rows of three
# floats, each row written coefficient 2, 1, 0.
RF_V450_PAYLOAD = (floats(*S_VALUES, *GAINS, *C_VALUES, 0.0) + bytes([80, 120, 40, 150])
                   + floats(0.32, 0.31, 0.30) + floats(1.32, 1.31, 1.30) + floats(2.32, 2.31, 2.30))
assert len(RF_V450_PAYLOAD) == 92

MAMMO_V450_PAYLOAD = floats(*S_VALUES, *GAINS, *C_VALUES, 0.75, 3.0, 2.0, 1.0, 0.5)  # fw 5.10, code 2
MAMMO_V600_PAYLOAD = floats(*S_VALUES, *GAINS, *C_VALUES)

MAS_WFSINFO = floats(*S_VALUES, *GAINS, 0.5)
MAS_WFSINFO_MAS = bytes(16) + floats(1.0, 3.0, 9.0, 27.0, 0.25)

CASES = {}

CASES["record_v600_rf.txt"] = record(root("6.10", "R/F high"), [
    SETTINGS, value("kV", "kV", "80.5"), value("Dose", "Gy", "1.234E-03"), value("ExposureTime", "s", "0.1"),
    wfs_info(RF_V600_PAYLOAD), *STREAMS])

CASES["record_v600_mammography.txt"] = record(root("6.10", "Mammography", "W/Rh Paddle", 18), [
    '<Settings TrigDelay="2.5" TrigLevel="Low" CalcDelay="0,5" kVpDelay="0" GeneratorType="Other"/>',
    value("kV", "kV", "28.1"), value("HVL", "mmAl", "0.35"), value("Dose", "Gy", "5E-04"),
    wfs_info(MAMMO_V600_PAYLOAD), *STREAMS])

CASES["record_v450_rf.txt"] = record(root("5.20", "DENT low"), [
    SETTINGS, value("kV", "kV", "100"), value("Dose", "Gy", "2E-03"),
    wfs_info(RF_V450_PAYLOAD), *STREAMS])

CASES["record_v450_mammography.txt"] = record(root("5.10", "Mammography", "Mo/Rh Paddle", 19), [
    '<Settings TrigDelay="1" TrigLevel="25%" CalcDelay="2 s" kVpDelay="3" GeneratorType="AMX4P"/>',
    value("kV", "kV", "27"), value("HVL", "mmAl", "0.31"),
    wfs_info(MAMMO_V450_PAYLOAD), *STREAMS])

CASES["record_v600_mas.txt"] = record(root("6.10", "mAs/mA"), [
    '<Settings TrigDelay="7" TrigLevel="75%" CalcDelay="6 s" kVpDelay="0" GeneratorType="AMX4P"/>',
    value("mAs", "mAs", "12.5"), value("mA", "mA", "250"),
    wfs_info(MAS_WFSINFO), wfs_info_mas(MAS_WFSINFO_MAS),
    data_stream("WfsS1_mAs", 4, [5, ("gain", 1), 5, ("gain", 3), 5, 6])])

CASES["record_v600_light.txt"] = record(root("6.10", "Light"), [
    value("Illuminance", "lx", "120.5", 1), value("Illuminance", "lx", "130", 2),
    value("Illuminance", "lx", "140.25", 3)])

# Line ends CR LF between elements; checksum over the bytes as sent, and one over them without CRs.
CASES["record_v600_crlf.txt"] = record(root("6.10", "R/F low"), [
    SETTINGS, value("kV", "kV", "70"), wfs_info(RF_V600_PAYLOAD), *STREAMS], eol="\r\n")
CASES["record_v600_crlf_skipcr.txt"] = record(root("6.10", "R/F low"), [
    SETTINGS, value("kV", "kV", "70"), wfs_info(RF_V600_PAYLOAD), *STREAMS], eol="\r\n", checksum="crc_skip_cr")
CASES["record_v450_crlf.txt"] = record(root("4.31", "RAD"), [
    SETTINGS, value("kV", "kV", "90"), wfs_info(RF_V450_PAYLOAD), *STREAMS], eol="\r\n")

# Damaged copies of the v600 R/F record.
good = CASES["record_v600_rf.txt"]
changed = bytearray(good)
changed[good.index(b"80.5")] = ord("9")  # 80.5 -> 90.5 after the checksum was made
CASES["record_v600_changed_byte.txt"] = bytes(changed)
CASES["record_v600_missing_end_tag.txt"] = good.replace(b"</Tavo>", b"")
CASES["record_v600_missing_checksum.txt"] = record(root("6.10", "R/F high"), [
    SETTINGS, value("kV", "kV", "80.5"), wfs_info(RF_V600_PAYLOAD), *STREAMS], checksum=None)
CASES["record_v600_wrong_checksum.txt"] = record(root("6.10", "R/F high"), [
    SETTINGS, value("kV", "kV", "80.5"), wfs_info(RF_V600_PAYLOAD), *STREAMS], checksum="1234")
# Short payloads with a good checksum: a WfsInfo too short for C, a WfsInfo_mAs without its end
# tag, and a stream that ends inside a gain marker.
CASES["record_v600_short_payloads.txt"] = record(root("6.10", "R/F high"), [
    SETTINGS, value("kV", "kV", "80.5"), wfs_info(floats(*S_VALUES, *GAINS, 10.0, 20.0)),
    data_stream("WfsS1", 4, [1, 2, 3]) + "", '<DataStream Type="WfsS2" Size="4">0102FF</DataStream>',
    '<DataStruct Type="WfsInfo_mAs" V="1.0">' + hexof(MAS_WFSINFO_MAS)])
CASES["record_v600_wrong_size.txt"] = record(root("6.10", "R/F high"), [
    SETTINGS, value("kV", "kV", "80.5"), wfs_info(RF_V600_PAYLOAD),
    data_stream("WfsS1", 3, [1, 2, 3, 4, 5]), data_stream("WfsS2", 6, [1, 2])])
# A record whose version cannot be read still has its CRC checked.
CASES["record_noversion_wrong_checksum.txt"] = record(
    [("TavoSerialNumber", "1"), ("Sensor", "R/F high")], [SETTINGS, value("kV", "kV", "80")], checksum="BEEF")

# Detector 77, last calibrated long ago: its exposures bring the calibration warning. And one whose
# calibration date cannot be read as a date.
CASES["record_v600_old_calibration.txt"] = record(
    root("6.10", "R/F high", number=21, detector="77", calibrated="2020-05-01"),
    [SETTINGS, value("kV", "kV", "81.2"), value("Dose", "Gy", "1.5E-03"), wfs_info(RF_V600_PAYLOAD), *STREAMS])
CASES["record_v600_unreadable_calibration.txt"] = record(
    root("6.10", "R/F high", number=22, detector="78", calibrated="2020-13-45"),
    [SETTINGS, value("kV", "kV", "81.2"), wfs_info(RF_V600_PAYLOAD), *STREAMS])


# Waveforms of a real exposure's length: a 100 ms R/F exposure (kV settling onto 81 kV with a
# 300 Hz ripple, radiation following it, tube current on the mA channel) and a 200 ms exposure
# on the mAs probe. Nine samples per millisecond.
def exposure_shape(n, start, rise, length, fall):
    """0..1 envelope: flat, linear rise, plateau, linear fall, flat."""
    out = []
    for i in range(n):
        t = i - start
        if t < 0 or t > rise + length + fall:
            out.append(0.0)
        elif t < rise:
            out.append(t / rise)
        elif t <= rise + length:
            out.append(1.0)
        else:
            out.append(1.0 - (t - rise - length) / fall)
    return out


def rf_curves():
    n, start, rise, length, fall = 1080, 60, 18, 864, 27
    shape = exposure_shape(n, start, rise, length, fall)
    s1, s2, ma = [], [], []
    for i, a in enumerate(shape):
        t = i - start - rise
        overshoot = 7.0 * math.exp(-t / 40.0) if t >= 0 else 0.0
        kv = 81.0 + overshoot + 1.2 * math.sin(2 * math.pi * i / 30.0)
        # The channel ratio that gives this kV with the calibration rows of RF_V600_PAYLOAD.
        q = S_VALUES[2] / S_VALUES[1] + (kv - 81.0) / 20.4
        b = a * 140.0 * (kv / 81.0) ** 2
        s1.append(max(1, int(round(b))) if a > 0 else 1)
        s2.append(max(1, int(round(b * q / 1.5))) if a > 0 else 1)
        ma.append(int(round(a * (69.0 + 2.0 * math.sin(2 * math.pi * i / 30.0 + 1.0)))))
    return [data_stream("WfsS1", n, s1), data_stream("WfsS2", n, s2), data_stream("WfsS1_mAs", n, ma)]


def mas_curve():
    n, start, rise, length, fall = 2160, 90, 45, 1800, 36
    shape = exposure_shape(n, start, rise, length, fall)
    raw = [int(round(a * (55.0 + 1.5 * math.sin(2 * math.pi * i / 30.0)))) for i, a in enumerate(shape)]
    return data_stream("WfsS1", n, raw)


CASES["record_v600_rf_curves.txt"] = record(root("6.10", "R/F high", number=21), [
    SETTINGS, value("kV", "kV", "81.2"), value("Dose", "Gy", "2.46E-03"), value("ExposureTime", "s", "0.1"),
    wfs_info(RF_V600_PAYLOAD), wfs_info_mas(bytes(16) + floats(1.0, 3.0, 9.0, 27.0, 0.0001)), *rf_curves()])

CASES["record_v600_mas_curves.txt"] = record(root("6.10", "mAs/mA", number=22), [
    '<Settings TrigDelay="0" TrigLevel="75%" CalcDelay="6 s" kVpDelay="0" GeneratorType="AMX4P"/>',
    value("mAs", "mAs", "40.1"), value("mA", "mA", "199"),
    wfs_info(floats(*S_VALUES, *GAINS, 0.0001)), mas_curve()])


def write_cases(cases, folder=HERE, what="fixtures"):
    """Writes each case's bytes to a file of its name in folder."""
    for name, data in cases.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"wrote {len(cases)} {what}")


def main():
    write_cases(CASES)


if __name__ == "__main__":
    main()
