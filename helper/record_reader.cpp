/*
 * Finds what the analyses need in record text by substring search rather than parsing. FindElement
 * locates an element by its start tag and the first matching end tag and can report where it
 * stood. findByType and ReadWaveformArray walk FindElement forward by position until an element's
 * Type attribute matches. GetAttribute and GetElementContent then cut values and payloads out of
 * the element found, and ReadWaveformArray turns a hexadecimal payload into a freshly allocated
 * block of sample words.
 */
#include "helper/record_reader.h"

namespace quillon_impl {

StdString GetAttribute(const char* name, const StdString& text) {
    StdString pattern;
    // The leading blank keeps "Size" from matching inside a longer name ending in Size; the first
    // match anywhere in text wins, even inside a nested element.
    pattern.Format(" %s=\"", name);
    const int32_t p = text.Find(pattern.c_str(), 0);
    if (p < 0) return StdString();
    const int32_t a = p + pattern.GetLength();
    const int32_t b = text.FindChar('"', a);
    // An empty value ("") gives b == a, and a missing closing quote gives b < 0; both return the
    // empty text.
    if (b > a) return text.Mid(a, b - a);
    return StdString();
}

int32_t GetAttributeInt(const char* name, const StdString& text) {
    return GetAttribute(name, text).ToInt(0);
}

StdString GetElementContent(const StdString& element) {
    const int32_t a = element.FindChar('>');
    const int32_t b = element.ReverseFindChar('<');
    // A self-closing element such as "<x/>" has no character between its first '>' and last '<',
    // so it yields the empty text.
    if (a < 0 || b < 0 || b <= a + 1) return StdString();
    return element.Mid(a + 1, b - a - 1);
}

StdString FindElement(const StdString& text, const char* name, int32_t* position) {
    const int32_t start = position ? *position : 0;
    if (position) *position = -1;
    StdString startTag;
    // The trailing blank means a start tag with no attributes, such as "<Tavo>", is never found.
    startTag.Format("<%s ", name);
    const int32_t a = text.Find(startTag.c_str(), start);
    if (a < 0) return StdString();
    const int32_t g = text.Find(">", a);
    if (g < 0) return StdString();
    int32_t end = g + 1; // a start tag closed by "/>" is the whole element
    // A '/' just before '>' marks a self-closing element, which then needs no end tag.
    if (text.GetAt(g - 1) != '/') {
        StdString endTag;
        endTag.Format("</%s>", name);
        // The first end tag after the start tag is taken, so an element nesting another of the
        // same name ends at the inner one's end tag.
        const int32_t e = text.Find(endTag.c_str(), g);
        if (e < 0) return StdString();
        end = e + endTag.GetLength();
    }
    // position is written only on success; every failure above has already left it at -1.
    if (position) *position = a;
    return text.Mid(a, end - a);
}

namespace {

// The first element of that name whose Type is type, searching as the record reader always
// has: the search also ends at an element standing at index 0.
bool findByType(const StdString& text, const char* elementName, const char* type, StdString* found) {
    int32_t k = -1;
    for (;;) {
        int32_t pos = k + 1;
        *found = FindElement(text, elementName, &pos);
        if (GetAttribute("Type", *found).Compare(type) == 0) return true;
        // Candidates at 10 and 50 that both fail: searches start at 0, then 11, then 51, which
        // finds nothing, sets pos to -1 and ends the loop.
        k = pos;
        if (k <= 0) return false;
    }
}

} // namespace

StdString FindValueByType(const StdString& text, const char* type) {
    StdString element;
    return findByType(text, "Value", type, &element) ? GetElementContent(element) : StdString();
}

StdString FindDataArrayByType(const StdString& text, const char* type, int32_t* size) {
    StdString element;
    if (!findByType(text, "DataArray", type, &element)) return StdString();
    // Size comes from the attribute, not from the length of the content.
    if (size) *size = GetAttributeInt("Size", element);
    return GetElementContent(element);
}

int ReadWaveformArray(WaveformArray* array, int32_t* size, const StdString& text, const char* type,
                      int32_t limit) {
    if (!size) return 0;
    *size = 0;
    if (!array) return 0;
    int32_t pos = 0;
    for (;;) {
        const StdString element = FindElement(text, "DataArray", &pos);
        if (pos == -1) return 0;
        if (element.GetLength() > 0 && GetAttribute("Type", element).Compare(type) == 0) {
            int32_t n = GetAttributeInt("Size", element);
            // A negative Size ends the search instead of trying later DataArray elements.
            if (n < 0) return 0;
            // A negative limit means no cap.
            if (limit >= 0 && n > limit) n = limit;
            // calloc: entries beyond the payload stay 0.
            auto* block =
                static_cast<uint32_t*>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(uint32_t)));
            if (!block) return 0;
            const StdString content = GetElementContent(element);
            // A trailing group of fewer than 4 characters is ignored; with Size 5 and 12 payload
            // characters, entries 3 and 4 stay 0.
            const int32_t whole = content.GetLength() / 4; // samples the payload holds
            for (int32_t i = 0; i < n && i < whole; ++i)
                block[i] = content.HexWordAt(4 * i, 0);
            // Any block the array held before is released through FreeBlock.
            array->reset(block);
            *size = n;
            return 1;
        }
        // The next search starts one past the element just rejected.
        ++pos;
    }
}

} // namespace quillon_impl
