// Text crosses into and out of wxWidgets as UTF-8, the program's own form.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

inline wxString FromUtf8(std::string_view s) { return wxString::FromUTF8(s.data(), s.size()); }

inline std::string ToUtf8(const wxString& s) {
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}
