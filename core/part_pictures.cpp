#include "core/part_pictures.h"

#include "graphics/visual/picture_library.h"

CVisual* SharedPictures(int setId) { return CPictureLibrary::Instance().FindSet(setId); }
