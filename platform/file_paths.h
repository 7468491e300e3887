// Small helpers for the file paths that designs store.
#pragma once

#include <string>

// Repairs stored paths whose separators were written as colons: each ':'
// that directly follows '\' or ':' becomes '\'. Paths that begin with
// "<LOCAL>=" name a built-in resource and are left alone.
std::string FixPathColons(std::string path);
