/*
 * Collects the family names of Pango's default Cairo font map and sorts them first, because
 * std::unique removes only neighbouring duplicates.
 */
#include "graphics/font_faces.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>

std::vector<std::string> ListFontFaces() {
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    std::vector<std::string> faces;
    for (int i = 0; i < count; ++i) {
        const char* name = pango_font_family_get_name(families[i]);
        if (name && *name && *name != '@') faces.emplace_back(name);
    }
    // Only the array is ours; the family objects belong to the font map.
    g_free(families);
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}
