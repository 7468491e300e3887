// The string table: user texts by numeric id, UTF-8, compiled in. Leading
// and trailing blanks are part of the texts.
#pragma once

#include <string>

// The text of the id; empty when the table has no such id.
std::string LoadStringResource(int id);
// True when the table holds the id.
bool HasStringResource(int id);
