/*
 * Wraps the display list so that calls leave a line of text in log while logging is on. Most
 * overrides hand the work to DisplayList and record either the outcome or the request, depending
 * on which side of the call the needed state exists. PathOf names an object in those lines by its
 * depths, and Describe prints the whole current tree, independent of the log. Tests compare this
 * text, so a change of wording or field order here shows up as a difference there.
 */
#include "support/swf/recording_display_list.h"

#include <fmt/core.h>

namespace swf::gen {

namespace {

std::string MatrixText(const Matrix& m) {
    return fmt::format("[{} {} {} {} {} {}]", m.a, m.b, m.c, m.d, m.tx, m.ty);
}

std::string CxText(const ColorTransform& cx) {
    return fmt::format("<{} {} {} {} {} {} {} {}>", cx.redMul, cx.greenMul, cx.blueMul, cx.alphaMul, cx.redAdd,
                       cx.greenAdd, cx.blueAdd, cx.alphaAdd);
}

}  // namespace

void RecordingDisplayList::Record(std::string line) {
    if (logging) log.push_back(std::move(line));
}

std::string RecordingDisplayList::PathOf(const DisplayObject* object) {
    std::string path;
    // The walk stops at the object without a parent, whose own depth is left out. An object at
    // depth 3 inside one at depth 1 gives "1/3"; the top object and null both give "root".
    for (const DisplayObject* o = object; o && o->parent; o = o->parent) {
        path = path.empty() ? std::to_string(o->depth) : std::to_string(o->depth) + "/" + path;
    }
    return path.empty() ? "root" : path;
}

DisplayObject* RecordingDisplayList::PlaceObject(DisplayObject* parent, const PlaceInfo& info) {
    // The base call comes first, so that the line shows the matrix, colours and name the node
    // ended up with, not just those asked for. A null result is passed on without a line.
    DisplayObject* node = DisplayList::PlaceObject(parent, info);
    if (logging && node) {
        Record(fmt::format("place {} char={} type={} matrix={} cx={} ratio={} clip={} name={}", PathOf(node),
                           info.character ? info.character->id : 0, info.character ? info.character->type : -1,
                           MatrixText(node->matrix), CxText(node->cxform), node->ratio, node->clipDepth, node->name));
    }
    return node;
}

DisplayObject* RecordingDisplayList::MoveObject(DisplayObject* parent, const PlaceInfo& info) {
    DisplayObject* o = DisplayList::MoveObject(parent, info);
    // Null means that nothing was moved. There is then no object to take a path from, so the line
    // is made from the parent, with null read as the root, and the depth.
    if (!o) {
        if (logging) Record(fmt::format("move {}/{} ignored", PathOf(parent ? parent : Root()), info.depth));
        return nullptr;
    }
    if (logging) {
        Record(fmt::format("move {} char={} matrix={} cx={} ratio={}", PathOf(o), o->character ? o->character->id : 0,
                           MatrixText(o->matrix), CxText(o->cxform), o->ratio));
    }
    return o;
}

void RecordingDisplayList::RemoveObject(DisplayObject* parent, uint16_t depth) {
    DisplayObject* o = ChildAt(parent, depth);
    // With nothing at that depth there is no line, and the base class is not called either.
    if (!o) return;
    // The path is read from the object and its parents, so this has to happen before the removal.
    if (logging) Record(fmt::format("remove {}", PathOf(o)));
    DisplayList::RemoveObject(parent, depth);
}

void RecordingDisplayList::BeginRebuild(DisplayObject* parent) {
    if (logging) Record(fmt::format("rebuild {}", PathOf(parent ? parent : Root())));
    DisplayList::BeginRebuild(parent);
}

void RecordingDisplayList::EndRebuild() {
    Record("rebuilt");
    DisplayList::EndRebuild();
}

void RecordingDisplayList::SetBackgroundColor(uint32_t colour, int priority) {
    // The base class weighs the priority, so the colour may stay as it was; comparing before and
    // after logs only a real change. Setting the same colour again gives no line.
    const uint32_t before = Background();
    DisplayList::SetBackgroundColor(colour, priority);
    if (logging && Background() != before) Record(fmt::format("background {:08x}", colour));
}

void RecordingDisplayList::PushAction(const ActionData& data, Timeline* timeline) {
    DisplayList::PushAction(data, timeline);
    const uint8_t* bytes = timeline ? timeline->Bytes() : nullptr;
    // The first action code helps tell actions apart in the log; -1 stands for an empty range or
    // no bytes to read.
    const int first = bytes && data.offset < data.end ? bytes[data.offset] : -1;
    if (logging) {
        Record(fmt::format("action {} frame={} length={} first={}", timeline ? PathOf(timeline->Object()) : "-",
                           timeline ? timeline->CurrentFrame() : -1, data.end - data.offset, first));
    }
}

void RecordingDisplayList::SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value) {
    // Text variables are only recorded: this override does not call the base class, so the list
    // itself sees nothing of them.
    if (logging) Record(fmt::format("text {} {}={}", timeline ? PathOf(timeline->Object()) : "-", name, value));
}

std::string RecordingDisplayList::Describe() {
    std::string out;
    // A lambda cannot name itself, so it takes itself as the argument self in order to recurse
    // into children.
    auto walk = [&](auto&& self, const DisplayObject* parent, int indent) -> void {
        for (const DisplayObject* o = parent->firstChild; o; o = o->next) {
            // The empty string padded to the indent width makes the leading spaces, two for each
            // level below the root's children.
            out += fmt::format("{:{}}{} char={} matrix={} cx={} ratio={} clip={} name={}", "", indent, o->depth,
                               o->character ? o->character->id : 0, MatrixText(o->matrix), CxText(o->cxform), o->ratio,
                               o->clipDepth, o->name);
            // The frame is shown only where the timeline belongs to this very object, not where
            // the object merely points to another one's.
            if (o->timeline && o->timeline->Object() == o) out += fmt::format(" frame={}", o->timeline->CurrentFrame());
            out += '\n';
            self(self, o, indent + 2);
        }
    };
    walk(walk, Root(), 0);
    return out;
}

}  // namespace swf::gen
