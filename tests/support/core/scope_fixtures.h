// The scope settings' stored form for each file version, built by hand,
// with the values the tests expect back.
#pragma once

#include <cstdint>
#include <vector>

// Settings that differ from the defaults in every field the form of that
// version holds (see scope_fixtures.cpp for the values).
std::vector<uint8_t> ScopeSettingsBytes(uint16_t fileVersion);
