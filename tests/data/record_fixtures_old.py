#!/usr/bin/env python3
"""Writes the exposure-record fixtures of the two oldest layouts (record_v123_*.txt,
record_old_*.txt) beside this script.

v123 records (firmware 1.23 to 4.30) carry their settings, gain ratios and calibration factors as
attributes and their waveforms as DataArray elements: layout A words (magnitude bits 0-9, sign bit
10, gain bits 11-13) as raw bytes ("Tavo_SampleAndGain_Binary", low byte first) or as hex text
("Tavo_SampleAndGain_Ascii", low byte's digits first); layout B words (magnitude bits 0-10, sign
bit 11, gain bits 12-14) as hex text, high byte first ("Tavo_SampleAndGain"); "Int16"
sign-magnitude words; "CSV_Float" numbers. From firmware 2.42 on a Checksum element follows.
OLD records (firmware up to 1.22) have no checksum, sensor or calibration data.
Run it again after changing a case; the files are committed, the tests only read them.
"""
from record_fixtures import record, value, write_cases


def words_a(words):
    """Layout A words (lo, hi) as raw bytes, low byte first."""
    return "".join(chr(lo) + chr(hi) for lo, hi in words)


def words_a_hex(words):
    return "".join("%02X%02X" % (lo, hi) for lo, hi in words)


def words_b_hex(words):
    """Layout B / Int16 words (hi, lo) as hex text, high byte first."""
    return "".join("%02X%02X" % (hi, lo) for hi, lo in words)


def data_array(kind, fmt, size, payload, extra=""):
    return f'<DataArray Type="{kind}" Format="{fmt}" Size="{size}"{extra}>{payload}</DataArray>'


def root_v123(firmware, sensor, anode="", number=42):
    return [("TavoFirmwareVersion", firmware), ("TavoSerialNumber", "2001"), ("DetectorSerialNumber", "3002"),
            ("DetectorCalibrated", "2021-11-30"), ("ExposureNumber", str(number)), ("Sensor", sensor),
            ("AnodeFilter", anode)]


def settings(trig_delay="5", trig_level="25% of peak", calc_delay="0,5", kvp_delay="10", generator="AMX4P",
             gains="1;2;4;8"):
    return (f'<Settings TrigDelay="{trig_delay}" TrigLevel="{trig_level}" CalcDelay="{calc_delay}" '
            f'kVpDelay="{kvp_delay}" GeneratorType="{generator}" GainRatio="{gains}"/>')


RF_FACTOR_NAMES = ["C0", "C1", "C2", "C3", "a", "b", "c", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v",
                   "w", "x", "y", "z"]
MAMMO_FACTOR_NAMES = ["C0", "C1", "C2", "C3", "m1", "m2", "m3", "m8", "m9", "m10", "m11", "m12", "m13", "m14",
                      "m15", "m16", "m21", "m22"]


def factors(tag, names, skip=()):
    """Factor i is i + 0.25 (odd ones written with a decimal comma); names in skip are left out."""
    attrs = []
    for i, n in enumerate(names):
        if n in skip:
            continue
        text = ("%g" % (i + 0.25)).replace(".", "," if i % 2 else ".")
        attrs.append(f'{n}="{text}"')
    return f"<{tag} " + " ".join(attrs) + "/>"


# Channel 1: 784 at gain 1, 1023 at gain 0, a negative sample ("<" as its low byte), 525 at gain 2
# (a carriage return as its low byte). Channel 2: 32, 320 at gain 3, 480, 62 (">" as its low byte).
CH1 = [(0x10, 0x0B), (0xFF, 0x03), (0x3C, 0x04), (0x0D, 0x12)]
CH2 = [(0x20, 0x00), (0x40, 0x19), (0xE0, 0x01), (0x3E, 0x00)]
S_DATA = data_array("S", "CSV_Float", 4, "0,5;1.5;2,5;3.5")
RF_VALUES = [value("kV", "kV", "81.5"), value("Dose", "Gy", "1.5E-03"), value("ExposureTime", "s", "0,2")]


def rf_record(fmt):
    payload = words_a if fmt == "Tavo_SampleAndGain_Binary" else words_a_hex
    return record(root_v123("2.20", "R/F high"), [
        settings(), factors("kVpCalibrationFactors", RF_FACTOR_NAMES, skip=("z",)), *RF_VALUES,
        data_array("Tavo_WaveformData_Channel1", fmt, 4, payload(CH1)),
        data_array("Tavo_WaveformData_Channel2", fmt, 4, payload(CH2)), S_DATA], checksum=None)


CASES = {}

# The same R/F exposure with its waveforms in raw bytes and in hex text (firmware 2.20: no checksum).
CASES["record_v123_rf_ascii.txt"] = rf_record("Tavo_SampleAndGain_Ascii")
CASES["record_v123_rf_binary.txt"] = rf_record("Tavo_SampleAndGain_Binary")

# Layout B hex words, firmware 3.10 with its checksum; an unknown trigger text and a calculation
# delay text that this layout does not know.
CH_B = [(0x25, 0x10), (0x08, 0x05), (0x13, 0x00), (0x07, 0xFF)]
CASES["record_v123_rf_hex.txt"] = record(root_v123("3.10", "R/F low", number=43), [
    settings(trig_level="50%", calc_delay="2 s", generator="Other", gains="1;2;4;8"),
    factors("kVpCalibrationFactors", RF_FACTOR_NAMES), value("kV", "kV", "70"),
    data_array("Tavo_WaveformData_Channel1", "Tavo_SampleAndGain", 4, words_b_hex(CH_B)),
    data_array("Tavo_WaveformData_Channel3", "Tavo_SampleAndGain", 4, words_b_hex(CH_B))], eol="\r\n")

# Mammography, firmware 4.10: binary waveforms under a checksum over the raw bytes, and the
# instrument's "kVp invalid" (not withdrawn for mammography in this layout).
CASES["record_v123_mammography.txt"] = record(root_v123("4.10", "Mammography", "W/Al Fischer", 44), [
    settings(trig_level="Low", calc_delay="1.5", kvp_delay="0", generator="Other", gains="1;1,5;2;2.5"),
    factors("kVpCalibrationFactors", MAMMO_FACTOR_NAMES), '<Error Type="kVp invalid"/>',
    value("kV", "kV", "28"), value("HVL", "mmAl", "0.35"),
    data_array("Tavo_WaveformData_Channel1", "Tavo_SampleAndGain_Binary", 4, words_a(CH1)),
    data_array("S", "CSV_Float", 2, "7;8")])

# R/F, firmware 4.20: binary waveforms whose bytes XML does not allow (NUL and other control
# bytes, bytes Windows-1252 leaves undefined) and "&" and "<", under a checksum over the raw bytes.
CH_CONTROL = [(0x00, 0x01), (0x1F, 0x0B), (0x81, 0x0C), (0x26, 0x1D)]
CH_CONTROL2 = [(0x3C, 0x02), (0x8D, 0x00), (0x9D, 0x18), (0x0E, 0x08)]
CASES["record_v123_rf_binary_control_bytes.txt"] = record(root_v123("4.20", "R/F high", number=49), [
    settings(), factors("kVpCalibrationFactors", RF_FACTOR_NAMES), *RF_VALUES,
    data_array("Tavo_WaveformData_Channel1", "Tavo_SampleAndGain_Binary", 4, words_a(CH_CONTROL)),
    data_array("Tavo_WaveformData_Channel2", "Tavo_SampleAndGain_Binary", 4, words_a(CH_CONTROL2)), S_DATA])

# mAs probe, firmware 4.20: the mAs factor and an Int16 waveform at the element's gain index.
CASES["record_v123_mas.txt"] = record(root_v123("4.20", "mAs/mA", number=45), [
    settings(trig_level="25%", calc_delay="0", kvp_delay="0", gains="1;2;4;8"),
    '<mAsCalibrationFactors a="0,125"/>', value("mAs", "mAs", "12.5"), value("mA", "mA", "250"),
    data_array("Tavo_WaveformData_Channel1", "Int16", 3, words_b_hex([(0x01, 0x00), (0x81, 0x00), (0x00, 0x64)]),
               ' GainIndex="1"')])

# CT Dose: firmware 4.03 had its Fahrenheit temperature 218.52 too high; 4.06 did not.
CT_VALUES = [value("Dose", "Gy", "2.5E-02"), value("Temperature", "\xb0F", "100"), value("Temperature", "F", "50"),
             value("Temperature", "\xb0C", "20"), value("Pressure", "kPa", "101.3")]
CASES["record_v123_ct_temperature.txt"] = record(root_v123("4.03", "CT Dose", number=46), [
    settings(trig_level="25%", calc_delay="7"), *CT_VALUES])
CASES["record_v123_ct_temperature_406.txt"] = record(root_v123("4.06", "CT Dose", number=47), [
    settings(trig_level="25%", calc_delay="7"), *CT_VALUES])

# Light, firmware 4.30: three readings, one exposure each.
CASES["record_v123_light.txt"] = record(root_v123("4.30", "Light", number=48), [
    value("Illuminance", "lx", "120.5", 1), value("Illuminance", "lx", "130", 2),
    value("Illuminance", "lx", "140.25", 3)])


def old_root(firmware="1.10"):
    attrs = [("TavoFirmwareVersion", firmware)] if firmware else []
    return attrs + [("TavoSerialNumber", "501"), ("ExternalProbeSerialNumber", "602"), ("ExposureNumber", "7")]


OLD_SETTINGS = '<Settings kVpDelay="12" TriggDelay="3" GainRatio="1;2,5;4;8"/>'

# OLD: line ends before and after the record, which keeps its XML declaration.
CASES["record_old_rf.txt"] = b"\r\n\n" + record(old_root(), [
    OLD_SETTINGS, value("kV", "kV", "66"), value("Dose", "Gy", "1E-03"),
    data_array("Tavo_WaveformData_Channel1", "Tavo_SampleAndGain_Ascii", 4, words_a_hex(CH1)),
    data_array("Tavo_WaveformData_Channel2", "Tavo_SampleAndGain_Binary", 4, words_a(CH2))], checksum=None)
# Without a version, with the instrument's "kVp invalid", ending right at "</Tavo>".
CASES["record_old_noversion_error.txt"] = record(old_root(None), [
    OLD_SETTINGS, '<Error Type="kVp invalid" />', value("kV", "kV", "150")],
    checksum=None, declaration=False, trailer="")
# No Settings element: cannot be read.
CASES["record_old_no_settings.txt"] = record(old_root(), [value("kV", "kV", "66")], checksum=None)


def main():
    write_cases(CASES)


if __name__ == "__main__":
    main()
