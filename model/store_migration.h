// Stores of the layouts before this version's, read once and written again in this version's
// layout (see stored_records.h).
#pragma once

#include "model/stored_records.h"

#include <string>
#include <string_view>
#include <vector>

// Whether the text is a store of an earlier layout: the first line or end mark in it that reads as
// one of either layout tells; a text without any is one of records one after the other.
bool earlierLayout(std::string_view text);
// The records, comments and save notes of a store of an earlier layout, in order, as the versions
// that wrote it read them.
std::vector<StoreEntry> earlierEntries(const std::string& text);
