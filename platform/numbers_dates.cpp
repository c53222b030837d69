// Dates as the log stores them: days since 1899-12-30, the time of day as the fraction. Dates
// before the epoch are negative with a positive time fraction (-1.25 is 1899-12-29 06:00).
#include "platform/numbers.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vb {

namespace {

// Holds the test clock that Now calls; nullptr means the system clock. It is atomic so setClock
// may swap it while other threads read it.
std::atomic<Date (*)()> gClock{nullptr};

// Days from 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Counts years from March so that a leap day is the last day of its year, then splits them
    // into 400-year eras of 146097 days. The y - 399 makes the division round down for negative
    // years. Example: 1970-01-01 gives doy 306 and doe 135080 in era 4, and 4 * 146097 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reverses daysFromCivil. It takes days from 1970-01-01 and gives a proleptic Gregorian year,
// month 1..12 and day.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The day number of Date 0. A Date plus kEpoch is days since 1970-01-01, which is what
// daysFromCivil and civilFromDays use.
const int64_t kEpoch = daysFromCivil(1899, 12, 30);
// The old runtime's range: 100-01-01 to 9999-12-31.
const double kMinDate = static_cast<double>(daysFromCivil(100, 1, 1) - kEpoch);
// An exclusive bound: 10000-01-01 is the first day past the range. split and DateSerial reject
// values at or above it.
const double kMaxDate = static_cast<double>(daysFromCivil(10000, 1, 1) - kEpoch);

struct Parts {
    int year, month, day, hour, minute, second, weekday; // weekday 1 = Sunday
};

// Throws Overflow for non-finite values and for dates outside 100..9999, before any field is
// computed.
Parts split(Date date) {
    if (!std::isfinite(date) || date < kMinDate || date >= kMaxDate) throw Overflow("Overflow");
    int64_t days;
    int64_t secs;
    if (date >= 0) {
        // Rounds to whole seconds before splitting, so 23:59:59.6 carries into 00:00:00 of the
        // next day.
        int64_t total = std::llround(date * 86400.0);
        days = total / 86400;
        secs = total % 86400;
    } else {
        // Negative dates keep the day toward zero and read the fraction as a positive time.
        // Example: -1.25 gives day -1, and 0.25 * 86400 = 21600 seconds is 06:00.
        double whole = std::trunc(date);
        days = static_cast<int64_t>(whole);
        // The cap stops a fraction that rounds up to a whole day from showing 24:00:00.
        secs = std::min<int64_t>(std::llround((whole - date) * 86400.0), 86399);
    }
    Parts p{};
    civilFromDays(days + kEpoch, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    // Adding 4 puts Sunday at 0. Example: Date 0 gives -25565 % 7 = -1, which becomes 6, so
    // weekday 7 (Saturday).
    int64_t wd = (days + kEpoch + 4) % 7; // 1970-01-01 was a Thursday
    if (wd < 0) wd += 7;
    p.weekday = static_cast<int>(wd) + 1;
    return p;
}

// Takes the local wall-clock time, whole seconds only. The year is always above 99, so DateSerial
// leaves it as it is.
Date systemNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateSerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) +
           TimeSerial(tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// One letter of the pattern: the number as it is; two or more: two digits.
std::string numberText(int v, size_t len) {
    // Three or more letters also give two digits here. Only the callers for months and days turn
    // long runs into names.
    return len >= 2 ? twoDigits(v) : std::to_string(v);
}

// Four letters or more: the whole name; three: its first three letters.
std::string nameText(const char* name, size_t len) {
    const std::string whole = name;
    // Three letters cut the name. "May" comes out the same either way.
    return len >= 4 ? whole : whole.substr(0, 3);
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Token {
    char kind; // 'y','m','d','h','n','s' or 0 for a literal
    size_t len;
    std::string literal;
};

// Splits the pattern into tokens. A run of one date letter, in any case, is one token ("YYyy" is y
// of length 4). A backslash makes the next character a literal. Quoted text is a literal, and an
// unclosed quote runs to the end. Any other character is a one-character literal.
std::vector<Token> tokenize(std::string_view pattern) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < pattern.size();) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
        if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's') {
            size_t j = i;
            while (j < pattern.size() && std::tolower(static_cast<unsigned char>(pattern[j])) == c)
                ++j;
            tokens.push_back({c, j - i, {}});
            i = j;
        } else if (pattern[i] == '\\' && i + 1 < pattern.size()) {
            tokens.push_back({0, 0, std::string(1, pattern[i + 1])});
            i += 2;
        } else if (pattern[i] == '"') {
            size_t j = pattern.find('"', i + 1);
            if (j == std::string_view::npos) j = pattern.size();
            tokens.push_back({0, 0, std::string(pattern.substr(i + 1, j - i - 1))});
            i = j + 1;
        } else {
            tokens.push_back({0, 0, std::string(1, pattern[i])});
            ++i;
        }
    }
    // "m" right after an hour or right before a second means minutes, as in the old runtime.
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Only the nearest date token on each side counts; literals are skipped. "hh:mm" and
        // "mm:ss" become minutes, but "yyyy-mm-dd" stays months. Runs of three or more are always
        // month names.
        if (tokens[i].kind != 'm' || tokens[i].len > 2) continue;
        bool minutes = false;
        for (size_t j = i; j-- > 0;)
            if (tokens[j].kind != 0) {
                minutes = tokens[j].kind == 'h';
                break;
            }
        for (size_t j = i + 1; !minutes && j < tokens.size(); ++j)
            if (tokens[j].kind != 0) {
                minutes = tokens[j].kind == 's';
                break;
            }
        if (minutes) tokens[i].kind = 'n';
    }
    return tokens;
}

// Reads an unsigned number of 1..maxLen digits at s[i].
bool readNumber(std::string_view s, size_t& i, size_t maxLen, int& out) {
    size_t start = i;
    out = 0;
    while (i < s.size() && i - start < maxLen && std::isdigit(static_cast<unsigned char>(s[i])))
        out = out * 10 + (s[i++] - '0');
    return i > start;
}

// Uses the Gregorian leap rule and the same year range as kMinDate..kMaxDate. Example: 1900-02-29
// fails, 2000-02-29 passes.
bool validDate(int y, int m, int d) {
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    static const int kLen[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= kLen[m - 1] + (m == 2 && leap ? 1 : 0);
}

// "hh:mm[:ss]" from s[i] to the end.
bool parseTime(std::string_view s, size_t i, double& out) {
    int h, m, sec = 0;
    if (!readNumber(s, i, 2, h) || i >= s.size() || s[i++] != ':' || !readNumber(s, i, 2, m)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!readNumber(s, i, 2, sec)) return false;
    }
    if (i != s.size() || h > 23 || m > 59 || sec > 59) return false;
    out = TimeSerial(h, m, sec);
    return true;
}

// Accepted: "yyyy-mm-dd", "yyyy/mm/dd", "yyyy.mm.dd", "dd.mm.yyyy", each optionally followed by
// blanks and "hh:mm[:ss]", or a time alone. Surrounding blanks are ignored.
bool parseDate(std::string_view text, Date& out) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    std::string_view s = text.substr(b, e - b);
    if (s.empty()) return false;
    double time = 0.0;
    if (s.find_first_of("-/.") == std::string_view::npos) return parseTime(s, 0, out);

    size_t i = 0;
    int a, m, c;
    size_t aStart = i;
    if (!readNumber(s, i, 4, a)) return false;
    size_t aLen = i - aStart;
    if (i >= s.size()) return false;
    char sep = s[i++];
    if (sep != '-' && sep != '/' && sep != '.') return false;
    if (!readNumber(s, i, 2, m) || i >= s.size() || s[i++] != sep) return false;
    size_t cStart = i;
    if (!readNumber(s, i, 4, c)) return false;
    size_t cLen = i - cStart;
    int y, d;
    // A four-digit first number is the year, with a day of at most two digits. Otherwise only "."
    // with a four-digit last number means dd.mm.yyyy. So "12/05/2024" is rejected.
    if (aLen == 4) {
        y = a;
        d = c;
        if (cLen > 2) return false;
    } else if (sep == '.' && cLen == 4) {
        d = a;
        y = c;
    } else {
        return false;
    }
    // Years below 100 fail here ("0099-01-01" reads 99), so parsed text never reaches the
    // two-digit year mapping in DateSerial.
    if (!validDate(y, m, d)) return false;
    if (i < s.size()) {
        // Any run of blanks and 'T' may stand between the date and the time ("2024-05-01T10:30").
        if (s[i] != ' ' && s[i] != 'T') return false;
        while (i < s.size() && (s[i] == ' ' || s[i] == 'T'))
            ++i;
        if (!parseTime(s, i, time)) return false;
    }
    out = DateSerial(y, m, d) + time;
    return true;
}

} // namespace

Date DateSerial(int year, int month, int day) {
    // Two-digit years as the old runtime read them: 0..29 are 2000s, 30..99 are 1900s.
    int64_t y = year;
    // The two-digit mapping happens before the month carry. DateSerial(99, 13, 1) is 2000-01-01.
    if (y >= 0 && y < 30)
        y += 2000;
    else if (y >= 30 && y < 100)
        y += 1900;
    int64_t m0 = static_cast<int64_t>(month) - 1;
    // Month overflow moves into the year. Example: month 14 gives m0 13 and carry 1, so February
    // of the next year. Month 0 gives carry -1 and m0 11, so December of the year before. Extra
    // days are added to the day count: day 0 is the last day of the month before.
    const int64_t carry = m0 >= 0 ? m0 / 12 : -((11 - m0) / 12); // floor(m0 / 12)
    y += carry;
    m0 -= carry * 12;
    double days = static_cast<double>(daysFromCivil(y, m0 + 1, 1) - kEpoch + (static_cast<int64_t>(day) - 1));
    if (days < kMinDate || days >= kMaxDate) throw Overflow("Overflow");
    return days;
}

Date TimeSerial(int hour, int minute, int second) {
    // Out-of-range parts are not checked: TimeSerial(25, 0, 0) is 25/24.
    return (static_cast<double>(hour) * 3600.0 + minute * 60.0 + second) / 86400.0;
}

int Year(Date d) {
    return split(d).year;
}
int Month(Date d) {
    return split(d).month;
}
int Day(Date d) {
    return split(d).day;
}
int Hour(Date d) {
    return split(d).hour;
}
int Minute(Date d) {
    return split(d).minute;
}
int Second(Date d) {
    return split(d).second;
}

Date Now() {
    Date (*clock)() = gClock.load();
    return clock != nullptr ? clock() : systemNow();
}

void setClock(Date (*clock)()) {
    gClock.store(clock);
}

std::string FormatDate(Date d, std::string_view pattern) {
    // Named patterns match in any case. The two simple names are handled before split, and the
    // helpers they call check the range themselves.
    if (equalsNoCase(pattern, "Short Date")) return ShortDateText(d);
    if (equalsNoCase(pattern, "Long Time")) return LongTimeText(d);
    Parts p = split(d);
    if (equalsNoCase(pattern, "General Date")) {
        double whole = std::trunc(d);
        // Whole part zero shows the time only; this also holds for -0.5, whose trunc is -0.0. A
        // date with no fraction shows the date only.
        if (whole == 0.0) return LongTimeText(d);
        if (d == whole) return ShortDateText(d);
        return ShortDateText(d) + " " + LongTimeText(d);
    }
    std::string out;
    for (const Token& t : tokenize(pattern)) {
        switch (t.kind) {
        case 0:
            out += t.literal;
            break;
        case 'y':
            // "yyy" or more gives four digits and "yy" the last two. A single y is the day of the
            // year. Example: 2024-03-01 gives 31 + 29 + 1 = 61.
            if (t.len >= 3) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "%04d", p.year);
                out += buf;
            } else if (t.len == 2) {
                out += twoDigits(p.year % 100);
            } else {
                int64_t doy = daysFromCivil(p.year, p.month, p.day) - daysFromCivil(p.year, 1, 1) + 1;
                out += std::to_string(doy);
            }
            break;
        case 'm':
            out += t.len >= 3 ? nameText(kMonths[p.month - 1], t.len) : numberText(p.month, t.len);
            break;
        case 'd':
            // Three or more d letters name the weekday from split: "dddd" on Date 0 is "Saturday".
            out += t.len >= 3 ? nameText(kDays[p.weekday - 1], t.len) : numberText(p.day, t.len);
            break;
        case 'h':
            out += numberText(p.hour, t.len);
            break;
        case 'n':
            out += numberText(p.minute, t.len);
            break;
        case 's':
            out += numberText(p.second, t.len);
            break;
        }
    }
    return out;
}

std::string ShortDateText(Date d) {
    return FormatDate(d, "yyyy-mm-dd");
}
std::string LongTimeText(Date d) {
    // Uses "nn" so that minutes never depend on the m rule.
    return FormatDate(d, "hh:nn:ss");
}

bool IsDate(std::string_view text) {
    Date d;
    return parseDate(text, d);
}

Date CDate(std::string_view text) {
    Date d;
    // IsDate and CDate accept the same texts, because both go through parseDate.
    if (!parseDate(text, d)) throw TypeMismatch("Type mismatch");
    return d;
}

} // namespace vb
