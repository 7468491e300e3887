// The action interpreter: runs the frame, button and Call action lists of
// the action queue against their timelines, with string values, sprite and
// variable paths, frame references and the properties of sprites.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "swf/player.h"
#include "swf/tag_reader.h"

namespace swf {

namespace {

// Folds only A to Z, whatever the locale; all other bytes must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool IsSprite(const DisplayObject* o) {
    return o && o->character && (o->character->type == kCharSprite || o->character->type == kCharLoadedMovieRoot);
}

// The object at the top of an object's level: its parent is the list's root.
DisplayObject* LevelObject(DisplayObject* o) {
    while (o && o->parent && o->parent->character) o = o->parent;
    return o;
}

std::string Bool(bool b) { return b ? "1" : "0"; }

// Works in doubles, as the squares of 16.16 values would overflow 32 bits.
double Length(int32_t x, int32_t y) { return std::hypot(static_cast<double>(x), static_cast<double>(y)); }

int32_t Fixed32(double v) { return ToInt32(v); }

}  // namespace

// ---- values

void SPlayer::Push(std::string value) {
    // A value pushed on a full stack is dropped without a sign to the script, so the next Pop
    // returns an older value.
    if (stack_.size() >= kMaxValueStack) return;
    if (value.size() > kMaxActionString) value.resize(kMaxActionString);
    stack_.push_back(std::move(value));
}

// An empty stack gives an empty string, which ToNumber reads as 0. Actions that lack operands
// therefore run on with empty or zero values instead of stopping the list.
std::string SPlayer::Pop() {
    if (stack_.empty()) return {};
    std::string v = std::move(stack_.back());
    stack_.pop_back();
    return v;
}

// ---- paths

std::string SPlayer::TargetPath(Timeline* t) {
    // Collects names from the object up to the top of its level, leaving the top out, then writes
    // them in reverse. Sprite b inside a is "/a/b" on level 0 and "_level3/a/b" on level 3; the
    // tops themselves are "/" and "_level3". The limit of 256 names bounds the walk.
    if (!t) return {};
    std::vector<std::string> names;
    DisplayObject* o = t->Object();
    DisplayObject* top = LevelObject(o);
    for (; o && o != top && names.size() < 256; o = o->parent) names.push_back(o->name);
    const int level = top && top->timeline ? top->timeline->Level() : t->Level();
    std::string path = level != 0 ? "_level" + std::to_string(level) : "";
    if (names.empty()) return path.empty() ? "/" : path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += "/" + *it;
    return path;
}

// Walks the path one segment at a time from the object of from, or from the root movie when from
// is null. An empty path is from itself, "/" is the top of its level, and empty segments as in
// "a//b" are skipped. The first segment that cannot be found makes the whole result null.
Timeline* SPlayer::ResolveSprite(Timeline* from, std::string_view path) {
    if (!from) from = root_.get();
    if (!from) return nullptr;
    DisplayObject* cur = from->Object();
    if (path.empty()) return from;
    size_t i = 0;
    if (path[0] == '/') {
        cur = LevelObject(cur);
        i = 1;
    }
    bool first = true;
    while (i <= path.size()) {
        size_t end = path.find('/', i);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view seg = path.substr(i, end - i);
        i = end + 1;
        if (seg.empty()) {
            if (end == path.size()) break;
            continue;
        }
        if (seg.size() > 127) return nullptr;
        size_t used = 0;
        // Only the first segment that is not empty can name a level; further on, "_level3" is
        // looked up as the name of a child.
        const int level = first ? ParseLevelName(seg, &used) : -1;
        first = false;
        // The level name must fill the segment, so "_level3x" is searched for among the children
        // instead.
        if (level >= 0 && used == seg.size()) {
            Timeline* l = FindLevel(level);
            cur = l ? l->Object() : nullptr;
        } else if (seg == "..") {
            cur = cur ? cur->parent : nullptr;
            if (cur && !cur->character) cur = nullptr;  // above a level
        } else {
            DisplayObject* found = nullptr;
            // Among children with the same name the first in the list wins. Children that are not
            // sprites are passed over even if their name matches.
            for (DisplayObject* c = cur ? cur->firstChild : nullptr; c; c = c->next) {
                if (IsSprite(c) && EqualNoCase(c->name, seg)) {
                    found = c;
                    break;
                }
            }
            cur = found;
        }
        if (!cur) return nullptr;
        if (end == path.size()) break;
    }
    return cur ? cur->timeline : nullptr;
}

// Text before the last colon is a sprite path, the rest a frame number or a label: "/a:3" is frame
// index 2 of sprite a. Scripts count frames from 1, the player from 0, so "0" fails.
bool SPlayer::ResolveFrame(Timeline* from, std::string_view ref, Timeline*& target, int& frame) {
    target = from;
    const size_t colon = ref.rfind(':');
    if (colon != std::string_view::npos) {
        target = ResolveSprite(from, ref.substr(0, colon));
        ref = ref.substr(colon + 1);
    }
    if (!target) return false;
    double n = 0;
    // A reference that reads as a number is never tried as a label, and a fraction is cut: "2.9"
    // means the second frame.
    if (ParseNumber(ref, n)) {
        frame = ToInt32(n) - 1;
        return frame >= 0;
    }
    frame = target->FindLabel(ref);
    return frame >= 0;
}

namespace {

// "path:name" into its parts; a name alone has an empty path.
void SplitVariable(std::string_view full, std::string_view& path, std::string_view& name) {
    const size_t colon = full.rfind(':');
    if (colon == std::string_view::npos) {
        path = {};
        name = full;
    } else {
        path = full.substr(0, colon);
        name = full.substr(colon + 1);
    }
}

}  // namespace

// On false, value is left untouched. A name with a dot is only ever a field property, never a
// variable, so "story.size" fails even if such a variable were stored.
bool SPlayer::GetVariable(Timeline* from, std::string_view full, std::string& value) {
    std::string_view path, name;
    SplitVariable(full, path, name);
    Timeline* t = ResolveSprite(from, path);
    if (!t) return false;
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
        // Field properties: the scroll and the maximum scroll of the field
        // bound to the name before the dot.
        const std::string_view property = name.substr(dot);
        const int operation = EqualNoCase(property, ".scroll") ? 0 : EqualNoCase(property, ".maxscroll") ? 2 : -1;
        int v = 0;
        if (operation < 0 || !display_.TextScrollProperty(t, name.substr(0, dot), operation, v)) return false;
        value = FormatNumber(v);
        return true;
    }
    const std::string* v = t->GetVariable(name);
    if (!v) return false;
    value = *v;
    return true;
}

// Reserves room for a new name and value before the caller stores them. Each call charges the full
// size, even where a value replaces an older one, so variableBytes_ runs high. Only when the limit
// seems passed is the real total counted again, which keeps the usual call cheap.
bool SPlayer::VariablesFit(size_t adding) {
    if (variableBytes_ + adding <= kMaxVariableBytes) {
        variableBytes_ += adding;
        return true;
    }
    // The running count only grows: count what the live timelines hold.
    size_t total = 0;
    auto count = [&](const Timeline* t) {
        for (const auto& [n, v] : t->Variables()) total += n.size() + v.size();
    };
    if (root_) count(root_.get());
    for (const auto& l : levels_) count(l.get());
    for (const auto& l : loaded_) count(l.get());
    for (const Timeline* t : display_.Running()) count(t);
    variableBytes_ = total;
    if (variableBytes_ + adding > kMaxVariableBytes) return false;
    variableBytes_ += adding;
    return true;
}

void SPlayer::SetVariable(Timeline* from, std::string_view full, std::string_view value) {
    std::string_view path, name;
    SplitVariable(full, path, name);
    Timeline* t = ResolveSprite(from, path);
    // A path that leads nowhere or an empty name makes the assignment do nothing; the script gets
    // no error.
    if (!t || name.empty()) return;
    if (const size_t dot = name.find('.'); dot != std::string_view::npos) {
        // Only a field's scroll can be set.
        double v = 0;
        if (EqualNoCase(name.substr(dot), ".scroll") && ParseNumber(value, v)) {
            // TextScrollProperty takes its last argument by reference, hence the local variable;
            // operation 1 sets the scroll where 0 and 2 read.
            int line = ToInt32(v);
            display_.TextScrollProperty(t, name.substr(0, dot), 1, line);
        }
        return;
    }
    // With no room left the assignment is dropped and the variable keeps its former value.
    if (!VariablesFit(name.size() + value.size())) return;
    t->SetVariable(name, value, true);
}

// ---- properties

std::string SPlayer::GetProperty(Timeline* t, int index) {
    DisplayObject* o = t ? t->Object() : nullptr;
    if (!o) return {};
    const Matrix& m = o->matrix;
    switch (index) {
        // Positions are held in twentieths of a pixel: a tx of 200 reads as 10.
        case 0: return FormatNumber(m.tx * 0.05);
        case 1: return FormatNumber(m.ty * 0.05);
        // 65536 stands for a scale of 1, so a of 32768 with b of 0 reads as 50 percent. Taking the
        // length of the axis makes the answer independent of rotation, but also never negative.
        case 2: return FormatNumber(Length(m.a, m.b) * 100.0 / 65536.0);
        case 3: return FormatNumber(Length(m.c, m.d) * 100.0 / 65536.0);
        case 4: return FormatNumber(t->CurrentFrame() + 1);
        case 5: return FormatNumber(t->FrameCount());
        case 6: return FormatNumber(o->cxform.alphaMul * 100.0 / 256.0);
        case 7: return Bool(o->visible);
        case 8:
        case 9: {
            // Measures the object with its children after its own matrix is applied, so scaling
            // and rotation change the width and height. The edges become doubles before the
            // subtraction to keep it from overflowing.
            const Rect b = display_.TreeBounds(o, o->matrix);
            if (RectIsEmpty(b)) return "0";
            return FormatNumber((index == 8 ? double(b.xmax) - b.xmin : double(b.ymax) - b.ymin) * 0.05);
        }
        // The rotation is the direction of the x axis in degrees, from -180 to 180.
        case 10: return FormatNumber(std::atan2(static_cast<double>(m.b), static_cast<double>(m.a)) * 180.0 / M_PI);
        case 11: return TargetPath(t);
        case 12:
            // The movie of a level can still be arriving, so its loaded frames are counted and
            // capped at the frame count. Every other timeline reports all its frames as loaded.
            if (t->IsLevelRoot()) return FormatNumber(std::min(t->FramesLoaded(), t->FrameCount()));
            return FormatNumber(t->FrameCount());
        case 13: return o->name;
        case 14: return dropTarget_;
        case 15: return t->Root()->url;
        case 16: return FormatNumber(bestQuality ? 2 : highQuality ? 1 : 0);
        case 17: return Bool(focusRect);
        case 18: return FormatNumber(soundBufferTime);
        default: return {};
    }
}

void SPlayer::SetProperty(Timeline* t, int index, std::string_view text) {
    DisplayObject* o = t ? t->Object() : nullptr;
    if (!o) return;
    double v = 0;
    // Parsed once for all cases. Text that is not a number leaves each numeric property as it was;
    // only the name, 13, takes any text. Indexes without a case here, such as 4 for the current
    // frame, cannot be set.
    const bool number = ParseNumber(text, v);
    Matrix& m = o->matrix;
    // Whatever a script sets, placement tags no longer move.
    auto touch = [&] {
        o->scriptPlaced = true;
        display_.Changed(o);
    };
    switch (index) {
        case 0:
        case 1:
            if (!number) return;
            (index == 0 ? m.tx : m.ty) = ToInt32(v * 20.0);
            touch();
            return;
        case 2:
        case 3: {
            if (!number) return;
            int32_t& x = index == 2 ? m.a : m.c;
            int32_t& y = index == 2 ? m.b : m.d;
            const double was = Length(x, y);
            const double want = v * 65536.0 / 100.0;
            // This stands before the tolerance test, so setting nearly the same scale still takes
            // the sprite away from the placement tags.
            touch();
            // A difference of up to 16 in 65536 is ignored, so writing back a scale just read does
            // not wear the matrix down through truncation. From 50 percent, 50.02 wants 32781
            // against 32768 and changes nothing.
            if (std::fabs(want - was) <= 16) return;
            if (was == 0) {
                // No direction to keep: along the axis.
                (index == 2 ? x : y) = Fixed32(want);
                (index == 2 ? y : x) = 0;
            } else {
                // Both parts get the same factor, which keeps the direction: an axis of (0, 65536)
                // set to 50 becomes (0, 32768). A negative value turns the axis round.
                x = Fixed32(x * want / was);
                y = Fixed32(y * want / was);
            }
            return;
        }
        case 6:
            if (!number) return;
            // 100 percent is 256, so 50 gives 128. The clamp comes before the cast because the
            // field has only 16 bits.
            o->cxform.alphaMul = static_cast<int16_t>(std::clamp(v * 2.56, -32768.0, 32767.0));
            CxUpdateFlags(o->cxform);
            touch();
            return;
        case 7:
            if (!number) return;
            o->visible = v != 0;
            touch();
            return;
        case 10: {
            if (!number) return;
            // Only the difference from the present angle is applied, to both axes alike, so scale
            // and skew stay: a sprite at 30 degrees set to 90 turns by 60.
            const double turn = v * M_PI / 180.0 - std::atan2(static_cast<double>(m.b), static_cast<double>(m.a));
            const double c = std::cos(turn), s = std::sin(turn);
            // Every new entry needs two old ones, so the old matrix is copied before any entry is
            // written.
            const double a = m.a, b = m.b, cc = m.c, d = m.d;
            m.a = Fixed32(a * c - b * s);
            m.b = Fixed32(a * s + b * c);
            m.c = Fixed32(cc * c - d * s);
            m.d = Fixed32(cc * s + d * c);
            touch();
            return;
        }
        case 13:
            // The top of a level keeps its name; other objects can be renamed, and paths then find
            // them under the new name.
            if (o->character && !t->IsLevelRoot()) o->name = std::string(text.substr(0, kMaxActionString));
            return;
        case 16:
            if (!number) return;
            // An explicit choice ends the automatic quality. A value of 0 is low, 1 is high and 2
            // is best, the same numbers GetProperty returns; the setting belongs to the player,
            // not to the sprite named.
            autoQuality = false;
            highQuality = v != 0;
            bestQuality = v > 1.5;
            UpdateView();
            return;
        case 17:
            if (number) focusRect = v != 0;
            return;
        case 18:
            if (number) soundBufferTime = ToInt32(v);
            return;
        default:
            return;
    }
}

// ---- the run

namespace {

// The DoAction lists of a frame of a timeline, in tag order.
std::vector<std::pair<uint32_t, uint32_t>> FrameActionLists(const Timeline* t, int frame) {
    // Reads the tags from the start of the timeline and counts the ShowFrame tags passed, since a
    // tag of frame n stands after n of them. The pairs are byte ranges in the movie's data, from
    // the tag's body to its end. A frame can have several lists, or none.
    std::vector<std::pair<uint32_t, uint32_t>> lists;
    TagHeader tag;
    int at = 0;
    for (size_t p = t->FirstTag(); t->ReadTagHeader(p, tag) == 1; p = tag.end) {
        if (tag.code == kTagCodeEnd || at > frame) break;
        if (tag.code == kTagShowFrame) ++at;
        if (tag.code == kTagDoAction && at == frame) {
            lists.emplace_back(static_cast<uint32_t>(tag.body), static_cast<uint32_t>(tag.end));
        }
    }
    return lists;
}

}  // namespace

// Empties the action queue, then sends the URL requests the actions left behind. A call made while
// actions run returns at once. After an abort the queue is cleared instead of run, and abort_ is
// not reset here.
void SPlayer::DoActions() {
    if (!root_ || !root_->HeaderRead()) return;
    if (abort_) {
        display_.Actions().Clear();
        return;
    }
    if (running_ > 0) return;  // the running loop takes new entries
    ++running_;
    // Loading movies queues their first frames' actions: a few rounds, so
    // that two movies loading each other cannot keep the player here.
    for (int round = 0; round < 8; ++round) {
        // The allowance of actions is renewed for each round and shared by all the lists run in
        // it.
        actionCount_ = 0;
        ActionQueue::Entry e;
        while (!abort_ && display_.Actions().Pop(e)) {
            if (e.timeline) RunActions(e.timeline, e.data.offset, e.data.end, 1);
        }
        if (abort_) display_.Actions().Clear();
        std::vector<PendingUrl> urls;
        // Requests wait until the queue is empty, so no movie is loaded in the middle of a list.
        // They are swapped out first because handling one may add to pending_ while the loop is
        // reading.
        urls.swap(pending_);
        for (const PendingUrl& u : urls) {
            if (!u.url.empty() || !u.target.empty()) GetURLRequest(u.url, u.target, u.post, u.flags);
        }
        // Ends early when the requests queued no new actions. What is still queued after the
        // eighth round waits for the next call.
        if (abort_ || display_.Actions().Size() == 0) break;
    }
    --running_;
}

namespace {

// The bytes of one action, copied: a run may change the movie's buffers.
struct Action {
    uint8_t code = 0;
    std::string data;
    // Reading past the operands gives 0, so the cases below need no length check of their own for
    // bytes and words.
    uint8_t Byte(size_t i) const { return i < data.size() ? static_cast<uint8_t>(data[i]) : 0; }
    int Word(size_t i) const { return Byte(i) | Byte(i + 1) << 8; }
    // Words are low byte first: 2C 01 is 300. Jump offsets are signed, so FE FF is -2.
    int SignedWord(size_t i) const { return static_cast<int16_t>(static_cast<uint16_t>(Word(i))); }
    // Reads up to a zero byte or the end of the data. next receives the place after the zero, so
    // two strings in a row are read by passing it to the second call.
    std::string String(size_t i, size_t* next = nullptr) const {
        if (i >= data.size()) {
            if (next) *next = data.size();
            return {};
        }
        const size_t z = data.find('\0', i);
        const size_t end = z == std::string::npos ? data.size() : z;
        if (next) *next = std::min(end + 1, data.size());
        return data.substr(i, end - i);
    }
};

}  // namespace

// Executes the actions in the bytes from start to end of home's movie. self is the timeline whose
// bytes are read, target the one the actions work on; they begin equal, and target can change or
// become null while the list goes on. depth counts nested Call actions.
void SPlayer::RunActions(Timeline* home, uint32_t start, uint32_t end, int depth) {
    Timeline* self = home;
    Timeline* target = home;
    // The display list is given the addresses of these locals, so they must be unwatched before
    // the function returns. Leave the loop with break, not return.
    display_.WatchTimeline(&self);
    display_.WatchTimeline(&target);
    size_t pos = start;
    int skip = 0;
    while (!abort_ && self) {
        // Fetched again for every action, since the one before may have changed the movie's buffer
        // or the number of bytes received.
        const uint8_t* bytes = self->Bytes();
        const size_t limit = std::min<size_t>(end, self->BytesReceived());
        if (!bytes || pos >= limit) break;
        Action a;
        a.code = bytes[pos];
        if (a.code == 0) break;
        size_t next = pos + 1;
        // Codes from 0x80 up carry a 16-bit length, low byte first, and that many bytes of
        // operands; lower codes are a single byte.
        if (a.code >= 0x80) {
            if (pos + 3 > limit) break;
            const size_t length = bytes[pos + 1] | bytes[pos + 2] << 8;
            next = pos + 3 + length;
            if (next > limit) break;  // an action past the list's end ends it
            a.data.assign(reinterpret_cast<const char*>(bytes + pos + 3), length);
        }
        // Moved on before the action runs, so jump offsets count from the action that follows.
        pos = next;
        // The count includes skipped actions and those of called frames. It ends a script that
        // jumps back forever, and abort_ then stops the calling lists too.
        if (++actionCount_ > kMaxActionsPerRun) {
            abort_ = true;
            break;
        }
        // skip counts whole actions, not bytes, which is why each one is still decoded above.
        if (skip > 0) {
            --skip;
            continue;
        }
        // A target path that was not found leaves t null. Frame actions then do nothing, while
        // variable and path actions start from the root movie through ResolveSprite.
        Timeline* const t = target;
        auto binary = [&](auto f) {
            // The right operand was pushed last and comes off first: after pushing 7 and 2,
            // subtraction has x as 7 and b as 2 and pushes 5.
            const double b = ToNumber(Pop());
            const double x = ToNumber(Pop());
            Push(f(x, b));
        };
        auto jump = [&](int offset) {
            // Computed in 64 bits so that a jump back past the start is seen as such and not as a
            // huge size. With the next action at 150, an offset of -20 goes on at 130.
            const int64_t to = static_cast<int64_t>(pos) + offset;
            if (to < static_cast<int64_t>(start) || to > static_cast<int64_t>(limit)) {
                pos = limit;  // out of the list: the list ends
            } else {
                pos = static_cast<size_t>(to);
            }
        };
        switch (a.code) {
            case 0x04:
                if (t) t->GotoFrame(t->CurrentFrame() + 1);
                break;
            case 0x05:
                if (t) t->GotoFrame(std::max(t->CurrentFrame() - 1, 0));
                break;
            case 0x06:
                if (t) t->Play(false);
                break;
            case 0x07:
                if (t) t->Stop();
                break;
            case 0x08:
                highQuality = !highQuality;
                autoQuality = false;
                UpdateView();
                break;
            case 0x0A: binary([](double x, double y) { return FormatNumber(x + y); }); break;
            case 0x0B: binary([](double x, double y) { return FormatNumber(x - y); }); break;
            case 0x0C: binary([](double x, double y) { return FormatNumber(x * y); }); break;
            case 0x0D:
                // The text "#ERROR#" reads as 0 in later arithmetic, as it is not a number.
                binary([](double x, double y) { return y == 0 ? std::string("#ERROR#") : FormatNumber(x / y); });
                break;
            case 0x0E: binary([](double x, double y) { return Bool(x == y); }); break;
            case 0x0F: binary([](double x, double y) { return Bool(x < y); }); break;
            case 0x10:
                // Operands are cut to whole numbers first, so 0.5 counts as false; the same holds
                // for Or below.
                binary([](double x, double y) { return Bool(std::trunc(x) != 0 && std::trunc(y) != 0); });
                break;
            case 0x11:
                binary([](double x, double y) { return Bool(std::trunc(x) != 0 || std::trunc(y) != 0); });
                break;
            case 0x12: Push(Bool(ToNumber(Pop()) == 0.0)); break;
            case 0x13: {
                const std::string b = Pop(), x = Pop();
                // Compared as text, byte by byte and with case: "1.0" and "1" are equal for the
                // numeric action 0x0E but not here.
                Push(Bool(x == b));
                break;
            }
            case 0x29: {
                const std::string b = Pop(), x = Pop();
                // Byte order, not numeric order: "10" comes before "9".
                Push(Bool(x.compare(b) < 0));
                break;
            }
            case 0x14:
            case 0x31: Push(FormatNumber(static_cast<double>(Pop().size()))); break;
            case 0x15:
            case 0x35: {
                // Count is on top, then the index, then the text. The index starts at 1 and lower
                // ones are taken as 1; a negative count means up to the end. "hello" with 2 and 3
                // gives "ell".
                const int32_t count = ToInt32(ToNumber(Pop()));
                const int64_t index = static_cast<int64_t>(ToInt32(ToNumber(Pop()))) - 1;
                const std::string text = Pop();
                const size_t from = static_cast<size_t>(std::max<int64_t>(index, 0));
                if (from >= text.size()) {
                    Push({});
                } else if (count < 0 || from + static_cast<size_t>(count) > text.size()) {
                    Push(text.substr(from));
                } else {
                    Push(text.substr(from, static_cast<size_t>(count)));
                }
                break;
            }
            case 0x17: Pop(); break;
            case 0x26: TraceAction(Pop()); break;
            case 0x18: Push(FormatNumber(std::trunc(ToNumber(Pop())))); break;
            case 0x1C: {
                std::string value;
                // A variable that is not found leaves value empty, so the script still gets one
                // result on the stack.
                GetVariable(t, Pop(), value);
                Push(std::move(value));
                break;
            }
            case 0x1D: {
                // Popped in its own statement because C++ does not fix the order in which call
                // arguments are evaluated, and the value must come off before the name.
                const std::string value = Pop();
                SetVariable(t, Pop(), value);
                break;
            }
            case 0x20:
            case 0x8B: {
                const std::string path = a.code == 0x20 ? Pop() : a.String(0);
                // Resolved from self, not from the present target, so a second path does not build
                // on the first. An empty path goes back to self.
                target = path.empty() ? self : ResolveSprite(self, path);
                break;
            }
            case 0x21: {
                const std::string b = Pop();
                std::string x = Pop();
                // Appends only what still fits in kMaxActionString: to a text of 65000 bytes at
                // most 536 more are added.
                x.append(b, 0, std::min(b.size(), kMaxActionString - std::min(x.size(), kMaxActionString)));
                Push(std::move(x));
                break;
            }
            case 0x22: {
                const int index = ToInt32(ToNumber(Pop()));
                Push(GetProperty(ResolveSprite(t, Pop()), index));
                break;
            }
            case 0x23: {
                const std::string value = Pop();
                const int index = ToInt32(ToNumber(Pop()));
                SetProperty(ResolveSprite(t, Pop()), index, value);
                break;
            }
            case 0x24: {
                const double depth = ToNumber(Pop());
                const std::string name = Pop();
                Timeline* source = ResolveSprite(t, Pop());
                DisplayObject* o = source ? source->Object() : nullptr;
                // The depth must fit the 16-bit field, and the source needs a parent with a
                // character, which excludes the top of a level.
                if (depth < 0 || depth > 65535 || !o || !o->parent || !o->parent->character) {
                    break;
                }
                // A clone onto its own source's depth would destroy what it copies.
                if (o->depth == static_cast<uint16_t>(depth)) break;
                // A character made for one object is copied for its clone.
                std::unique_ptr<Character> own;
                if (o->character->id == kObjectCharacterId) {
                    // own holds the copied character until it is placed; if placing fails, it is
                    // freed on leaving the case.
                    own.reset(new (std::nothrow) Character);
                    if (!own) break;
                    own->id = kObjectCharacterId;
                    own->type = o->character->type;
                    own->owner = o->character->owner;
                }
                PlaceInfo info;
                info.flags = kPlaceCharacter | kPlaceMatrix | kPlaceCxform | kPlaceRatio | kPlaceName;
                info.character = own ? own.get() : o->character;
                info.matrix = o->matrix;
                info.cxform = o->cxform;
                info.ratio = o->ratio;
                info.name = name;
                info.depth = static_cast<uint16_t>(depth);
                info.scriptPlaced = true;
                // A loaded movie's clone plays a copy of the movie.
                if (o->character->type == kCharLoadedMovieRoot) info.flags |= kPlaceDuplicate;
                DisplayObject* parent = o->parent;
                // A clone replaces whatever stands at its depth.
                display_.RemoveObject(parent, info.depth);
                // Once placed, the copy is no longer freed here. When the character is shared own
                // is null, and the release does nothing.
                if (display_.PlaceObject(parent, info)) own.release();
                break;
            }
            case 0x25: {
                // Removal needs a path: an empty one names nothing here.
                const std::string path = Pop();
                Timeline* s = path.empty() ? nullptr : ResolveSprite(t, path);
                DisplayObject* o = s ? s->Object() : nullptr;
                if (!o) break;
                // The top of a level takes the whole level with it. Any other object is removed
                // only at or above kScriptDepthBase, so the lower depths are out of a script's
                // reach.
                if (s->IsLevelRoot() && LevelObject(o) == o) {
                    UnloadLevel(s->Level());
                } else if (o->depth >= kScriptDepthBase && o->parent) {
                    display_.RemoveObject(o->parent, o->depth);
                }
                break;
            }
            case 0x27: {
                // The order on the stack is sprite, lock-centre flag, limit flag, and then four
                // edges only if the limit flag is set. Popping the edges without that flag would
                // take values meant for later actions.
                Timeline* s = ResolveSprite(t, Pop());
                dragLockCenter_ = ToNumber(Pop()) != 0;
                RectSetEmpty(dragConstraint_);
                if (ToNumber(Pop()) != 0) {
                    const double y2 = ToNumber(Pop()), x2 = ToNumber(Pop());
                    const double y1 = ToNumber(Pop()), x1 = ToNumber(Pop());
                    dragConstraint_ = RectFromPoints(ToInt32(x1 * 20), ToInt32(y1 * 20), ToInt32(x2 * 20),
                                                     ToInt32(y2 * 20));
                }
                // A path that is not found drags the current target instead.
                drag_ = s ? s : t;
                dragOffset_ = {};
                // Without lock-centre the sprite keeps its offset from the mouse.
                if (DisplayObject* d = drag_ ? drag_->Object() : nullptr; d && d->parent && !dragLockCenter_) {
                    // The mouse is brought into the parent's coordinates, where the sprite's tx
                    // and ty are measured. With tx at 300 and the mouse at 100 the offset is 200.
                    const Point at = TransformPoint(MatrixInvert(display_.FullMatrix(d->parent)), mouse_);
                    dragOffset_ = {d->matrix.tx - at.x, d->matrix.ty - at.y};
                }
                break;
            }
            case 0x28:
                if (drag_ && drag_->Object()) {
                    // The drop target: the sprite under the dragged one's origin.
                    DisplayObject* dragged = drag_->Object();
                    const Matrix m = display_.FullMatrix(dragged);
                    DisplayObject* under = display_.HitTestObject({m.tx, m.ty}, dragged);
                    // The hit can be a shape inside a sprite, so this climbs to the nearest object
                    // that has a timeline of its own. With none found the drop target becomes
                    // empty; property 14 reads it.
                    while (under && !IsSprite(under) && !(under->timeline && under->timeline->Object() == under)) {
                        under = under->parent;
                    }
                    dropTarget_ = under && under->character ? TargetPath(under->timeline) : std::string();
                }
                drag_ = nullptr;
                break;
            case 0x30: Push(FormatNumber(RandomInt(ToInt32(ToNumber(Pop()))))); break;
            case 0x32:
            case 0x36: {
                const std::string s = Pop();
                // The byte is taken as unsigned, so the result lies between 0 and 255; an empty
                // string gives 0.
                Push(FormatNumber(s.empty() ? 0 : static_cast<uint8_t>(s[0])));
                break;
            }
            case 0x33:
            case 0x37: {
                const int32_t v = ToInt32(ToNumber(Pop()));
                std::string s;
                // Only 0x37 writes two bytes, the high one first. 0x33 keeps just the low byte:
                // 321 gives 65, which is "A".
                if (a.code == 0x37 && v > 255) s += static_cast<char>((v >> 8) & 0xFF);
                s += static_cast<char>(v & 0xFF);
                Push(std::move(s));
                break;
            }
            case 0x34: Push(FormatNumber(static_cast<double>(Now() - startTime_))); break;
            case 0x81:
                // This operand already counts from 0, unlike the references read by ResolveFrame.
                if (t) t->GotoFrame(a.Word(0));
                break;
            case 0x83: {
                size_t next = 0;
                PendingUrl u;
                u.url = a.String(0, &next);
                u.target = a.String(next);
                // The request is only noted here and sent by DoActions after the queue has run.
                // Beyond kMaxPendingUrls it is dropped.
                if (pending_.size() < kMaxPendingUrls) pending_.push_back(std::move(u));
                break;
            }
            case 0x8A:
                if (t) {
                    const int loaded = t->IsLevelRoot() ? std::min(t->FramesLoaded(), t->FrameCount()) : t->FrameCount();
                    // The third operand byte tells how many actions to pass over while the frame
                    // is missing. With 9 frames loaded, index 9 is not there yet and the skip
                    // applies.
                    if (a.Word(0) >= loaded) skip = a.Byte(2);
                }
                break;
            case 0x8C:
                if (t) {
                    const int frame = t->FindLabel(a.String(0));
                    if (frame >= 0) t->GotoFrame(frame);
                }
                break;
            case 0x8D: {
                Timeline* ft = nullptr;
                int frame = 0;
                const int n = a.Byte(0);
                if (ResolveFrame(t, Pop(), ft, frame)) {
                    const int loaded =
                        ft->IsLevelRoot() ? std::min(ft->FramesLoaded(), ft->FrameCount()) : ft->FrameCount();
                    if (frame >= loaded) skip = n;
                } else {
                    // A reference that leads nowhere is treated like a frame that has not arrived.
                    skip = n;
                }
                break;
            }
            case 0x96:
                if (a.Byte(0) == 0) {
                    Push(a.String(1));
                } else if (a.Byte(0) == 1 && a.data.size() >= 5) {
                    float f = 0;
                    // Copied with memcpy because the four bytes after the type need not be aligned
                    // for a float. The float 0.1 is widened to a double and prints as
                    // 0.100000001490116.
                    std::memcpy(&f, a.data.data() + 1, 4);
                    Push(FormatNumber(f));
                }
                break;
            case 0x99: jump(a.SignedWord(0)); break;
            case 0x9D:
                if (ToNumber(Pop()) != 0) jump(a.SignedWord(0));
                break;
            case 0x9A: {
                const int flags = a.Byte(0);
                std::string targetText = Pop();
                std::string url = Pop();
                if (flags & kUrlSpriteTarget) {
                    Timeline* s = ResolveSprite(t ? t : root_.get(), targetText);
                    if (!s) break;
                    // Made a full path now, since the request is sent later, when a path relative
                    // to the current target would have lost its starting point.
                    targetText = TargetPath(s);
                    if (targetText == "/") targetText = "_level0";
                }
                int urlFlags = flags;
                size_t used = 0;
                // A target that is a whole level is passed on as a level, without the sprite flag;
                // "/" was turned into "_level0" above so that it takes this way too.
                if ((flags & kUrlSpriteTarget) && ParseLevelName(targetText, &used) >= 0 && used == targetText.size()) {
                    urlFlags &= ~kUrlSpriteTarget;
                }
                const int method = flags & 3;
                std::string post;
                // The target's variables go along in the URL for method 1 and as the post body for
                // the other nonzero methods. Without variables the URL stays as it was.
                if (t && method != 0 && !t->Variables().empty()) {
                    const std::string form = FormEncodePairs(t->Variables());
                    if (method == 1) {
                        // "scheme://host" takes a "/" before its query.
                        const size_t scheme = url.find("://");
                        if (scheme != std::string::npos && url.find('/', scheme + 3) == std::string::npos) url += '/';
                        url += '?';
                        url += form;
                    } else {
                        post = form;
                    }
                }
                if (pending_.size() < kMaxPendingUrls) pending_.push_back({url, targetText, post, urlFlags});
                break;
            }
            case 0x9E: {
                Timeline* ft = nullptr;
                int frame = 0;
                // Call runs the frame's lists at once, inside this action, and then goes on with
                // the next one. Past kMaxRunLevels the call is ignored, which bounds the recursion
                // when a frame calls itself.
                if (ResolveFrame(t, Pop(), ft, frame) && depth < kMaxRunLevels) {
                    Timeline* callee = ft;
                    display_.WatchTimeline(&callee);
                    for (const auto& [b, e] : FrameActionLists(callee, frame)) {
                        // Tested before every list, since the one before may have ended the run or
                        // cleared callee.
                        if (!callee || abort_) break;
                        RunActions(callee, b, e, depth + 1);
                    }
                    display_.UnwatchTimeline(&callee);
                }
                break;
            }
            case 0x9F: {
                Timeline* ft = nullptr;
                int frame = 0;
                const bool play = a.Byte(0) & 1;
                if (ResolveFrame(t, Pop(), ft, frame)) {
                    ft->GotoFrame(frame);
                    if (play) ft->Play(false);
                }
                break;
            }
            default:
                break;  // StopSounds and unknown actions
        }
    }
    display_.UnwatchTimeline(&target);
    display_.UnwatchTimeline(&self);
}

// Queues the lists of the frame and runs them through DoActions, so nothing happens at once if a
// run is already going on; that run picks them up. running_ must be lowered again before the call,
// or DoActions would return without doing anything.
void SPlayer::CallFrame(Timeline* t, int frame) {
    if (!t) return;
    ++running_;
    for (const auto& [b, e] : FrameActionLists(t, frame)) display_.Actions().Push({b, e}, t);
    --running_;
    DoActions();
    UpdateScreen();
}

// ---- random numbers

namespace {
// 0 means not seeded yet. Both values are shared by all players in the process.
uint32_t gRandomState = 0;
uint32_t gRandomTaps = 0;
}  // namespace

uint32_t SPlayer::RandomState() { return gRandomState; }

int SPlayer::RandomInt(int n) {
    if (gRandomState == 0) {
        gRandomState = static_cast<uint32_t>(Now()) & 0x7FFFFFFFu;
        // A state of 0 would be taken for unseeded, and shifting it would give only zeros.
        if (gRandomState == 0) gRandomState = 1;
        gRandomTaps = 0xA3000000u;
    }
    // One step of a shift register: an even state is halved, an odd one is halved and mixed with
    // the taps. A state of 4 becomes 2, and 5 becomes 2 xor gRandomTaps.
    gRandomState = (gRandomState & 1) ? (gRandomState >> 1) ^ gRandomTaps : gRandomState >> 1;
    if (gRandomState == 0) gRandomState = 1;
    // The integer hash in wrapping 32-bit arithmetic.
    auto shl = [](uint32_t v, int s) { return v << s; };
    // The shift goes through a signed type so that the top bit is copied down; a plain unsigned
    // shift would give other numbers.
    auto sar = [](uint32_t v, int s) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> s); };
    const uint32_t x = gRandomState * 71u;
    const uint32_t y = (x ^ shl(x, 13)) - sar(x, 21);
    const uint32_t t = ((y * y * 15731u + 789221u) * y - 771171059u) & 0x7FFFFFFFu;
    const uint32_t z = y + t;
    const uint32_t h = (z ^ shl(z, 13)) - sar(z, 21);
    // Tested only after the state has moved on, so a call with 0 or less still changes the numbers
    // that follow.
    if (n <= 0) return 0;
    // Clearing the top bit keeps the result from 0 to n - 1: a hash of 20 with n of 6 gives 2.
    return static_cast<int>((h & 0x7FFFFFFFu) % static_cast<uint32_t>(n));
}

}  // namespace swf
