// A drawing scope on a design view's backing image, when the view has one
// (the null window of the converter has none: nothing is drawn then).
#pragma once

#include <optional>

#include "graphics/drawing_context.h"
#include "shell/vexo_view.h"

class ViewDrawScope {
public:
    explicit ViewDrawScope(CVexoView& view) {
        if (!view.BackingImage().IsNull()) display_.emplace(&view);
    }

private:
    std::optional<CDisplay> display_;
};
