// Plain substring routines over record and log tag text. The record layouts were written against
// exactly these matching rules, so this is deliberately no XML parser: no entities, comments,
// nesting or single quotes; searches are case-sensitive and find the first occurrence.
// Texts are bytes. Absent tags and attributes give "" (or the given default), never an error.
#pragma once

#include <string>
#include <string_view>

// The first start tag "<tag " ... ">" (a blank after the name is required); "" when absent.
std::string GetXMLStartTag(std::string_view text, std::string_view tag);
// The value between the double quotes after `name=` in a start tag; "" when absent. Names are
// compared whole; the first attribute of that name wins; the value is returned untrimmed.
std::string GetTagAttribute(std::string_view tagText, std::string_view name);
// GetTagAttribute(GetXMLStartTag(text, tag), name).
std::string GetXMLAttribute(std::string_view text, std::string_view tag, std::string_view name);
// The attribute, its separator adapted to the user's one, as a number; `def` when not numeric.
double GetXMLAttributeDbl(std::string_view tagText, std::string_view name, double def);
// The text between the first start tag ("<tag " or "<tag>") and the next "</tag>"; "" when absent.
std::string GetXMLElementText(std::string_view text, std::string_view tag);
// The whole first element "<tag ...>...</tag>", or its start tag alone when it ends with "/>";
// "" when absent. A start tag without attributes is not found.
std::string GetXMLElement(std::string_view text, std::string_view tag);
// Cuts the first start tag "<tag ...>" out of text (used with "?xml" to drop a declaration).
void RemoveXMLElement(std::string& text, std::string_view tag);
