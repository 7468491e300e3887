// What the tag reader asks of the display list: placing, moving and removing
// character instances under a parent object, the replay bracket of a jump
// backwards, the background colour, frame actions and bound text fields.
// The display list implements it; tests use a recording stand-in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "swf/color.h"
#include "swf/geometry.h"

namespace swf {

struct Character;
class Timeline;
class DisplayListPort;

// Flags of a placement.
constexpr uint8_t kPlaceMove = 0x01;
constexpr uint8_t kPlaceCharacter = 0x02;
constexpr uint8_t kPlaceMatrix = 0x04;
constexpr uint8_t kPlaceCxform = 0x08;
constexpr uint8_t kPlaceRatio = 0x10;
constexpr uint8_t kPlaceName = 0x20;
constexpr uint8_t kPlaceClipDepth = 0x40;
constexpr uint8_t kPlaceDuplicate = 0x80;

// A placement or move, from PlaceObject and PlaceObject2 tags or actions.
struct PlaceInfo {
    Matrix matrix;
    ColorTransform cxform;
    uint8_t flags = 0;
    Character* character = nullptr;
    uint16_t depth = 0;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    bool scriptPlaced = false;
    std::string name;
};

// One placed instance of a character: the part of the display object that
// the tag reader and its callers share.
struct DisplayObject {
    DisplayListPort* list = nullptr;
    DisplayObject* parent = nullptr;
    DisplayObject* next = nullptr;        // the sibling above (higher depth)
    DisplayObject* firstChild = nullptr;  // lowest depth first
    Character* character = nullptr;
    uint16_t depth = 0;
    uint16_t ratio = 0;
    std::string name;
    Timeline* timeline = nullptr;  // a sprite's own, else the parent's
    Matrix matrix;
    ColorTransform cxform;
    uint16_t clipDepth = 0;
    bool scriptPlaced = false;
    bool visible = true;
    // Buttons: 0 none, 1 up, 2 over, 3 down, 4 out-down.
    uint8_t buttonState = 0;
};

// Frame actions: the bytes from offset up to end of the timeline's movie.
struct ActionData {
    uint32_t offset = 0;
    uint32_t end = 0;
};

class DisplayListPort {
public:
    virtual ~DisplayListPort() = default;
    // A null parent is the list's root object.
    virtual DisplayObject* PlaceObject(DisplayObject* parent, const PlaceInfo& info) = 0;
    virtual DisplayObject* MoveObject(DisplayObject* parent, const PlaceInfo& info) = 0;
    virtual void RemoveObject(DisplayObject* parent, uint16_t depth) = 0;
    virtual void BeginRebuild(DisplayObject* parent) = 0;
    virtual void EndRebuild() = 0;
    // Colour word red | green << 8 | blue << 16 | alpha << 24.
    virtual void SetBackgroundColor(uint32_t colour, int priority) = 0;
    virtual void PushAction(const ActionData& actions, Timeline* timeline) = 0;
    // The edit-text fields bound to a variable of the timeline take its text.
    virtual void SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value) {
        (void)timeline;
        (void)name;
        (void)value;
    }
};

}  // namespace swf
