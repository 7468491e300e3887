// A character of a movie's dictionary: a shape, bitmap, button, font, text,
// sprite, morph shape or edit text defined by a tag, found by its 16-bit id.
// Its data are the defining tag's body from the point noted by the type,
// and no reader of the character goes past the end of that tag.
#pragma once

#include <cstdint>
#include <memory>

#include "swf/bitmap.h"
#include "swf/geometry.h"
#include "swf/tag_reader.h"

namespace swf {

class Timeline;

enum CharacterType : int {
    kCharShape = 0,
    kCharBitmap = 1,
    kCharButton = 2,
    kCharFont = 3,
    kCharText = 4,
    kCharSprite = 6,
    kCharMorphShape = 7,
    kCharEditText = 9,
    kCharLoadedMovieRoot = 97,
    kCharLevelRoot = 98,
};

// The id of a level root's own character.
constexpr uint16_t kLevelRootId = 0xFFFE;
// Characters made for one display object, outside any dictionary: one
// from the heap, freed with its object, and one from a movie's character
// pool, returned there when its object goes.
constexpr uint16_t kObjectCharacterId = 0xFFFD;
constexpr uint16_t kPoolCharacterId = 0xFFFC;

struct Character {
    Character* next = nullptr;  // next in its dictionary bucket
    Timeline* owner = nullptr;  // the level root whose movie holds the data
    uint16_t id = 0;
    int type = kCharShape;
    int tagCode = 0;   // defining tag
    uint32_t data = 0;     // offset of the data in the movie
    uint32_t dataEnd = 0;  // end of the defining tag
    Rect bounds;

    // Type-specific words.
    Rect endBounds;              // morph shape: bounds of the end shape
    uint16_t frameCount = 0;     // sprite
    uint32_t scriptLength = 0;   // sprite: bytes from the data to the tag's end
    uint8_t flags = 0;           // button 2: track as menu (bit 0); font 2: its flags
    uint16_t glyphCount = 0;     // font
    uint32_t nameOffset = 0;     // font 2: the font name and its length
    uint8_t nameLength = 0;
    uint32_t infoData = 0;       // font: DefineFontInfo body after the id (0: none)
    uint32_t infoEnd = 0;
    uint32_t cxformData = 0;     // button: DefineButtonCxform body after the id (0: none)
    uint32_t cxformEnd = 0;

    // Bitmaps: the decoded image, made on first use.
    std::unique_ptr<PlayerBitmap> bitmap;
    bool bitmapTried = false;

    // A reader over the character's data, bounded by its tag.
    TagReader Reader() const;
    const uint8_t* Bytes() const;
};

}  // namespace swf
