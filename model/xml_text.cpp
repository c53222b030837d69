#include "model/xml_text.h"

#include "model/utils.h"
#include "platform/numbers.h"

#include <vector>

namespace {

std::string concat(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string s;
    s.reserve(a.size() + b.size() + c.size());
    s.append(a).append(b).append(c);
    return s;
}

constexpr auto npos = std::string_view::npos;

// Where "<tag " starts and the ">" that ends that start tag; end is npos when either is missing.
struct StartTag {
    size_t start = npos;
    size_t end = npos;
};

StartTag findStartTag(std::string_view text, std::string_view tag) {
    StartTag t;
    t.start = text.find(concat("<", tag, " "));
    if (t.start != npos) t.end = text.find('>', t.start);
    return t;
}

} // namespace

std::string GetXMLStartTag(std::string_view text, std::string_view tag) {
    const StartTag t = findStartTag(text, tag);
    if (t.end == npos) return "";
    return std::string(text.substr(t.start, t.end - t.start + 1));
}

std::string GetTagAttribute(std::string_view tagText, std::string_view name) {
    if (tagText.find('"') == npos) return "";
    std::string_view s = tagText;
    while (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    // Drops "<" and the tag name; a text without any blank runs out here.
    while (!s.empty() && s.front() != ' ')
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '>' || s.back() == '"'))
        s.remove_suffix(1);

    // Between the quotes: key, value, key, value...
    const std::vector<std::string_view> fields = SplitText(s, '"');
    for (size_t i = 0; i < fields.size(); i += 2) {
        std::string_view key = fields[i];
        while (!key.empty() && key.front() == ' ')
            key.remove_prefix(1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '='))
            key.remove_suffix(1);
        if (key == name) return i + 1 < fields.size() ? std::string(fields[i + 1]) : std::string();
    }
    return "";
}

std::string GetXMLAttribute(std::string_view text, std::string_view tag, std::string_view name) {
    return GetTagAttribute(GetXMLStartTag(text, tag), name);
}

double GetXMLAttributeDbl(std::string_view tagText, std::string_view name, double def) {
    std::string s = FixDecimalSeparator(GetTagAttribute(tagText, name));
    if (!vb::IsNumeric(s)) return def;
    return vb::CDbl(s);
}

std::string GetXMLElementText(std::string_view text, std::string_view tag) {
    size_t p = text.find(concat("<", tag, " "));
    if (p == npos) p = text.find(concat("<", tag, ">"));
    if (p == npos) return "";
    size_t q = text.find('>', p);
    if (q == npos) return "";
    size_t e = text.find(concat("</", tag, ">"), q);
    if (e == npos) return "";
    return std::string(text.substr(q + 1, e - q - 1));
}

std::string GetXMLElement(std::string_view text, std::string_view tag) {
    const StartTag t = findStartTag(text, tag);
    if (t.end == npos) return "";
    const size_t p = t.start;
    if (text[t.end - 1] == '/') return std::string(text.substr(p, t.end - p + 1));
    const std::string endTag = concat("</", tag, ">");
    // The end tag is searched from the start of the text, as the log and records were read;
    // one lying before the start tag gives nothing rather than a slice of the wrong element.
    size_t e = text.find(endTag);
    if (e == npos || e < p) return "";
    return std::string(text.substr(p, e + endTag.size() - p));
}

void RemoveXMLElement(std::string& text, std::string_view tag) {
    const StartTag t = findStartTag(text, tag);
    if (t.end != npos) text.erase(t.start, t.end - t.start + 1);
}
