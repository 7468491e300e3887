#include "support/swf/recording_display_list.h"

#include <fmt/core.h>

#include <algorithm>

namespace swf::gen {

// An object of the stand-in and the sprite timeline it owns.
struct RecordingDisplayList::Node : DisplayObject {
    std::unique_ptr<Timeline> ownTimeline;
    std::list<Timeline*>::iterator runningPos;  // its entry in running
};

namespace {

std::string MatrixText(const Matrix& m) {
    return fmt::format("[{} {} {} {} {} {}]", m.a, m.b, m.c, m.d, m.tx, m.ty);
}

std::string CxText(const ColorTransform& cx) {
    return fmt::format("<{} {} {} {} {} {} {} {}>", cx.redMul, cx.greenMul, cx.blueMul, cx.alphaMul, cx.redAdd,
                       cx.greenAdd, cx.blueAdd, cx.alphaAdd);
}

}  // namespace

RecordingDisplayList::RecordingDisplayList() { root_.list = this; }

RecordingDisplayList::~RecordingDisplayList() {
    logging = false;
    if (oldChildren_) {
        DisplayObject* o = oldChildren_;
        oldChildren_ = nullptr;
        while (o) {
            DisplayObject* next = o->next;
            Destroy(o);
            o = next;
        }
    }
    DestroyChildren(&root_);
}

void RecordingDisplayList::Record(std::string line) {
    if (logging) log.push_back(std::move(line));
}

std::string RecordingDisplayList::PathOf(const DisplayObject* object) {
    std::string path;
    for (const DisplayObject* o = object; o && o->parent; o = o->parent) {
        path = path.empty() ? std::to_string(o->depth) : std::to_string(o->depth) + "/" + path;
    }
    return path.empty() ? "root" : path;
}

DisplayObject* RecordingDisplayList::ChildAt(DisplayObject* parent, uint16_t depth) {
    for (DisplayObject* c = (parent ? parent : &root_)->firstChild; c; c = c->next) {
        if (c->depth == depth) return c;
    }
    return nullptr;
}

DisplayObject* RecordingDisplayList::PlaceObject(DisplayObject* parent, const PlaceInfo& info) {
    DisplayObject* p = parent ? parent : &root_;
    auto* node = new Node;
    ++objects_;
    node->list = this;
    node->parent = p;
    node->character = info.character;
    node->depth = info.depth;
    node->ratio = info.ratio;
    node->matrix = info.matrix;
    node->cxform = info.cxform;
    node->scriptPlaced = info.scriptPlaced;
    node->clipDepth = (info.flags & kPlaceClipDepth) ? info.clipDepth : 0;
    node->timeline = p->timeline;
    if (info.flags & kPlaceName) {
        node->name = info.name;
    } else if (info.character && info.character->type == kCharSprite) {
        node->name = "instance" + std::to_string(++instances_);
    }
    // Below any object already at that depth.
    DisplayObject** link = &p->firstChild;
    while (*link && (*link)->depth < node->depth) link = &(*link)->next;
    node->next = *link;
    *link = node;
    if (logging) {
        Record(fmt::format("place {} char={} type={} matrix={} cx={} ratio={} clip={} name={}", PathOf(node),
                           info.character ? info.character->id : 0, info.character ? info.character->type : -1,
                           MatrixText(node->matrix), CxText(node->cxform), node->ratio, node->clipDepth, node->name));
    }
    if (info.character && info.character->type == kCharSprite) {
        node->ownTimeline = Timeline::NewSprite(info.character, node, this);
        if (node->ownTimeline) {
            node->timeline = node->ownTimeline.get();
            running.push_front(node->timeline);
            node->runningPos = running.begin();
            live_.insert(node->timeline);
            node->timeline->SeekFrame(0, false);
        }
    }
    return node;
}

DisplayObject* RecordingDisplayList::MoveObject(DisplayObject* parent, const PlaceInfo& info) {
    DisplayObject* o = ChildAt(parent, info.depth);
    if (!o || o->scriptPlaced) {
        if (logging) Record(fmt::format("move {}/{} ignored", PathOf(parent ? parent : &root_), info.depth));
        return nullptr;
    }
    if ((info.flags & kPlaceCharacter) && info.character && o->character) {
        const int oldType = o->character->type;
        const int newType = info.character->type;
        const bool special = [](int t) { return t == kCharSprite || t == kCharButton; }(oldType) ||
                             newType == kCharSprite || newType == kCharButton;
        if (oldType == newType || !special) o->character = info.character;
    }
    if (info.flags & kPlaceMatrix) o->matrix = info.matrix;
    if (info.flags & kPlaceCxform) o->cxform = info.cxform;
    if (info.flags & kPlaceRatio) o->ratio = info.ratio;
    if (logging) {
        Record(fmt::format("move {} char={} matrix={} cx={} ratio={}", PathOf(o), o->character ? o->character->id : 0,
                           MatrixText(o->matrix), CxText(o->cxform), o->ratio));
    }
    return o;
}

void RecordingDisplayList::Unlink(DisplayObject* object) {
    DisplayObject* p = object->parent;
    for (DisplayObject** link = &p->firstChild; *link; link = &(*link)->next) {
        if (*link == object) {
            *link = object->next;
            break;
        }
    }
    object->next = nullptr;
}

void RecordingDisplayList::DestroyChildren(DisplayObject* parent) {
    while (DisplayObject* c = parent->firstChild) {
        parent->firstChild = c->next;
        Destroy(c);
    }
}

void RecordingDisplayList::Destroy(DisplayObject* object) {
    DestroyChildren(object);
    auto* node = static_cast<Node*>(object);
    if (node->ownTimeline) {
        Timeline* t = node->ownTimeline.get();
        running.erase(node->runningPos);
        live_.erase(t);
        // Only a timeline that queued actions has any to drop.
        if (auto queued = queuedBy_.find(t); queued != queuedBy_.end()) {
            queuedBy_.erase(queued);
            std::erase_if(actions, [t](const QueuedAction& a) { return a.timeline == t; });
        }
    }
    // A level root still pointing at its object forgets it.
    if (node->timeline && node->timeline->IsLevelRoot() && node->timeline->Object() == node) {
        node->timeline->SetObject(nullptr);
    }
    node->ownTimeline.reset();
    delete node;
    --objects_;
}

void RecordingDisplayList::RemoveObject(DisplayObject* parent, uint16_t depth) {
    DisplayObject* o = ChildAt(parent, depth);
    if (!o) return;
    if (logging) Record(fmt::format("remove {}", PathOf(o)));
    Unlink(o);
    Destroy(o);
}

void RecordingDisplayList::BeginRebuild(DisplayObject* parent) {
    DisplayObject* p = parent ? parent : &root_;
    if (oldChildren_) EndRebuild();  // one replay at a time
    if (logging) Record(fmt::format("rebuild {}", PathOf(p)));
    rebuildParent_ = p;
    oldChildren_ = p->firstChild;
    p->firstChild = nullptr;
}

void RecordingDisplayList::EndRebuild() {
    // The stand-in keeps what the replay placed and drops the old objects.
    Record("rebuilt");
    DisplayObject* o = oldChildren_;
    oldChildren_ = nullptr;
    rebuildParent_ = nullptr;
    while (o) {
        DisplayObject* next = o->next;
        Destroy(o);
        o = next;
    }
}

void RecordingDisplayList::SetBackgroundColor(uint32_t colour, int priority) {
    if (priority <= backgroundPriority) return;
    background = colour;
    backgroundPriority = priority;
    if (logging) Record(fmt::format("background {:08x}", colour));
}

void RecordingDisplayList::PushAction(const ActionData& data, Timeline* timeline) {
    actions.push_back({data, timeline});
    ++queuedBy_[timeline];
    const uint8_t* bytes = timeline ? timeline->Bytes() : nullptr;
    const int first = bytes && data.offset < data.end ? bytes[data.offset] : -1;
    if (logging) {
        Record(fmt::format("action {} frame={} length={} first={}", timeline ? PathOf(timeline->Object()) : "-",
                           timeline ? timeline->CurrentFrame() : -1, data.end - data.offset, first));
    }
}

void RecordingDisplayList::SetTextVariable(Timeline* timeline, std::string_view name, std::string_view value) {
    if (logging) Record(fmt::format("text {} {}={}", timeline ? PathOf(timeline->Object()) : "-", name, value));
}

void RecordingDisplayList::StepSprites() {
    const std::vector<Timeline*> now(running.begin(), running.end());
    for (Timeline* t : now) {
        // Stepping one sprite may remove another.
        if (live_.count(t)) t->StepFrame(1, false);
    }
}

std::string RecordingDisplayList::Describe() const {
    std::string out;
    auto walk = [&](auto&& self, const DisplayObject* parent, int indent) -> void {
        for (const DisplayObject* o = parent->firstChild; o; o = o->next) {
            out += fmt::format("{:{}}{} char={} matrix={} cx={} ratio={} clip={} name={}", "", indent, o->depth,
                               o->character ? o->character->id : 0, MatrixText(o->matrix), CxText(o->cxform), o->ratio,
                               o->clipDepth, o->name);
            if (o->timeline && o->timeline->Object() == o) out += fmt::format(" frame={}", o->timeline->CurrentFrame());
            out += '\n';
            self(self, o, indent + 2);
        }
    };
    walk(walk, &root_, 0);
    return out;
}

}  // namespace swf::gen
