/*
 * Plays a movie from bytes that may still be arriving: AddData gathers them, checks the header and
 * counts whole frames, while DoTag takes one complete tag at pos_ and records a character or
 * drives the display list. SeekFrame and StepFrame loop over DoTag until enough ShowFrame tags
 * have passed. A level's root timeline owns the character dictionary; sprite timelines run over a
 * span of the same bytes and reach it through root_. Definitions keep byte offsets into the movie,
 * and bitmaps are decoded on the first GetBitmap.
 */
#include "swf/timeline.h"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "platform/services.h"
#include "swf/bitmap_decode.h"
#include "swf/tag_reader.h"

namespace swf {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A frame rate of 12 frames per second in 16.16, taken where the header
// gives 0 (the period would be a division by zero).
constexpr Fixed kDefaultFrameRate = 12 << 16;

}  // namespace

TagReader Character::Reader() const { return TagReader(Bytes(), data, dataEnd); }

// Characters hold offsets, not pointers, because AddData may move the byte buffer as it grows; do
// not keep this pointer across a delivery.
const uint8_t* Character::Bytes() const { return owner ? owner->Bytes() : nullptr; }

// ---- construction

Timeline::Timeline(DisplayListPort* list, int level) : level_(level), list_(list), root_(this) {
    characterPool_.ChunkInit(sizeof(Character), 32, true);
    InitState();
}

// Makes a timeline over the bytes of one sprite definition. It answers null when the root has no
// data or a limit is reached: live sprites, sprites made in the current step, or nesting depth.
// The limits stop a sprite that places itself from multiplying without end.
std::unique_ptr<Timeline> Timeline::NewSprite(Character* sprite, DisplayObject* object, DisplayListPort* list) {
    if (!sprite || sprite->type != kCharSprite || !sprite->owner) return nullptr;
    Timeline* root = sprite->owner;
    if (!root->data_ || root->liveSprites_ >= kMaxSpriteTimelines || root->spritesMade_ >= kMaxSpritesPerStep)
        return nullptr;
    int nesting = 1;
    if (object && object->parent && object->parent->timeline) nesting = object->parent->timeline->nesting_ + 1;
    if (nesting > kMaxSpriteNesting) return nullptr;
    std::unique_ptr<Timeline> t(new (std::nothrow) Timeline(list, root->level_));
    if (!t) return nullptr;
    t->root_ = root;
    t->nesting_ = nesting;
    t->object_ = object;
    t->data_ = root->data_;
    t->declaredLength_ = root->declaredLength_;
    t->dataStart_ = sprite->data;
    t->dataEnd_ = sprite->dataEnd;
    t->firstTag_ = t->pos_ = t->scanPos_ = sprite->data;
    t->frameCount_ = sprite->frameCount;
    t->framesLoaded_ = kAllFramesLoaded;  // a sprite's tag arrived whole
    t->headerRead_ = true;
    ++root->liveSprites_;
    ++root->spritesMade_;
    return t;
}

// Opens a second player over a movie that has arrived completely. The byte block is shared, but
// position, variables and dictionary are its own, so characters are defined again as its tags run.
std::unique_ptr<Timeline> Timeline::ShareMovie(const Timeline& source, DisplayListPort* list, int level) {
    const Timeline& src = *source.root_;
    if (!src.data_ || src.error_ != 0 || !src.headerRead_ || !src.AllDataIn()) return nullptr;
    std::unique_ptr<Timeline> t(new (std::nothrow) Timeline(list, level));
    if (!t) return nullptr;
    t->header_ = src.header_;
    t->headerCount_ = 8;
    t->version_ = src.version_;
    t->declaredLength_ = src.declaredLength_;
    t->data_ = src.data_;
    t->url = src.url;
    t->TryReadHeader();
    if (t->headerRead_) t->CountLoadedFrames();
    return t;
}

// A sprite timeline owns no characters and only gives back its place in the root's live count, so
// the root must still exist at this point.
Timeline::~Timeline() {
    if (IsLevelRoot()) {
        Reset();
    } else {
        --root_->liveSprites_;
    }
}

// Returns the stream and playback fields to those of an empty movie. A declared length of -1 means
// no header yet, and a current frame of -1 means no ShowFrame has run.
void Timeline::InitState() {
    declaredLength_ = -1;
    dataStart_ = dataEnd_ = 0;
    pos_ = tagEnd_ = firstTag_ = scanPos_ = 0;
    header_.fill(0);
    headerCount_ = 0;
    version_ = 0;
    frameRect_ = Rect{0, 1440, 0, 1440};
    frameRate_ = kDefaultFrameRate;
    framePeriod_ = 65536000 / kDefaultFrameRate;
    frameCount_ = 0;
    currentFrame_ = -1;
    framesLoaded_ = 0;
    lastLabel_ = 0;
    headerRead_ = false;
    playing_ = true;
    looping_ = true;
    atEnd_ = false;
    seeking_ = false;
    frameChanged_ = false;
    error_ = 0;
    rateFrames_ = 0;
    rateStart_ = 0;
}

void Timeline::Reset() {
    if (!IsLevelRoot()) {
        // A sprite instance lives and dies with its display object.
        variables_.clear();
        playing_ = false;
        atEnd_ = true;
        return;
    }
    // The display object goes first, while the characters and bytes behind it still exist. object_
    // is cleared before the call, so code reached from the removal no longer finds it here.
    if (list_ && object_) {
        DisplayObject* object = object_;
        object_ = nullptr;
        list_->RemoveObject(object->parent, object->depth);
    }
    object_ = nullptr;
    ReleaseCharacters();
    hasJpegTables_ = false;
    jpegTables_ = jpegTablesEnd_ = 0;
    data_.reset();
    variables_.clear();
    InitState();
}

// ---- stream input

bool Timeline::AllDataIn() const {
    if (!IsLevelRoot()) return true;
    return declaredLength_ >= 0 && data_ && data_->bytes.size() >= static_cast<size_t>(declaredLength_);
}

// Available is how far bytes have arrived and Limit is where the movie must end; ReadTagHeader
// compares both to tell a wait from a real end. For a sprite they are equal, since its tag arrived
// whole.
size_t Timeline::Available() const {
    if (!IsLevelRoot()) return dataEnd_;
    return data_ ? data_->bytes.size() : 0;
}

size_t Timeline::Limit() const {
    if (!IsLevelRoot()) return dataEnd_;
    return declaredLength_ > 0 ? static_cast<size_t>(declaredLength_) : 0;
}

void Timeline::AddData(const uint8_t* bytes, size_t count) {
    if (!IsLevelRoot() || error_ != 0 || !bytes) return;
    if (headerCount_ < 8) {
        const size_t take = std::min<size_t>(8 - headerCount_, count);
        std::copy(bytes, bytes + take, header_.begin() + headerCount_);
        headerCount_ += static_cast<int>(take);
        bytes += take;
        count -= take;
        if (headerCount_ < 8) return;
        // The length is little-endian and counts the whole file, header included, hence the
        // minimum of 8. The cast keeps the top byte out of an int's sign bit.
        const uint32_t length = header_[4] | header_[5] << 8 | header_[6] << 16 | static_cast<uint32_t>(header_[7]) << 24;
        if (header_[0] != 'F' || header_[1] != 'W' || header_[2] != 'S' || length < 8) {
            error_ = kErrorBadHeader;
            return;
        }
        version_ = header_[3];
        declaredLength_ = length;
        // The block grows with the data received, never to the declared
        // length up front: a short file declaring gigabytes costs nothing.
        try {
            data_ = std::make_shared<MovieData>();
            data_->declaredLength = length;
            // Keeping the header bytes in the block makes an index into it equal to an offset in
            // the file.
            data_->bytes.assign(header_.begin(), header_.end());
        } catch (const std::bad_alloc&) {
            data_.reset();
            error_ = kErrorNoMemory;
            return;
        }
    }
    if (!data_) return;
    std::vector<uint8_t>& buffer = data_->bytes;
    // Bytes beyond the declared length are dropped: with 1000 declared and 900 held, a delivery of
    // 300 adds 100.
    const size_t room = static_cast<size_t>(declaredLength_) - std::min(buffer.size(), static_cast<size_t>(declaredLength_));
    const size_t take = std::min(count, room);
    if (take) {
        try {
            buffer.insert(buffer.end(), bytes, bytes + take);
        } catch (const std::bad_alloc&) {
            error_ = kErrorNoMemory;
            return;
        }
    }
    if (!headerRead_) TryReadHeader();
    if (headerRead_ && error_ == 0) CountLoadedFrames();
}

// Runs again on each delivery until the frame header is complete. It sets an error only when the
// declared length rules out a complete header.
void Timeline::TryReadHeader() {
    const std::vector<uint8_t>& b = data_->bytes;
    if (b.size() < 9) {
        if (AllDataIn()) error_ = kErrorBadHeader;
        return;
    }
    // The rectangle's size says where the rate and frame count lie; reading
    // waits for all of them instead of a fixed count of bytes.
    const int bits = b[8] >> 3;
    // Five size bits and four fields of that size, rounded up to bytes: a size of 15 gives 65
    // bits, so 9 bytes, and the header ends at 8 + 9 + 4 = 21.
    const size_t rectBytes = static_cast<size_t>(5 + 4 * bits + 7) / 8;
    const size_t headerEnd = 8 + rectBytes + 4;
    if (static_cast<size_t>(declaredLength_) < headerEnd) {
        error_ = kErrorBadHeader;
        return;
    }
    if (b.size() < headerEnd) return;
    TagReader r(b.data(), 8, headerEnd);
    frameRect_ = r.ReadRect();
    r.SetPosition(8 + rectBytes);
    const uint16_t rate = r.GetWord();  // 8.8 frames per second
    frameRate_ = rate ? static_cast<Fixed>(rate) << 8 : kDefaultFrameRate;
    framePeriod_ = 65536000 / frameRate_;
    frameCount_ = r.GetWord();
    firstTag_ = pos_ = scanPos_ = headerEnd;
    tagEnd_ = headerEnd;
    currentFrame_ = -1;
    headerRead_ = true;
}

// Scanning resumes at scanPos_, which is separate from the playback position, so a tag is counted
// once however the deliveries split it.
void Timeline::CountLoadedFrames() {
    if (AllDataIn()) {
        framesLoaded_ = kAllFramesLoaded;
        return;
    }
    TagHeader tag;
    while (ReadTagHeader(scanPos_, tag) == 1) {
        if (tag.code == kTagShowFrame) ++framesLoaded_;
        scanPos_ = tag.end;
    }
}

// Answers 1 when the whole tag is present, 0 when more bytes may still complete it, and -1 when it
// cannot fit before the limit. The limit is tested ahead of the available count, so a tag that can
// never complete is not waited for.
int Timeline::ReadTagHeader(size_t pos, TagHeader& tag) const {
    const uint8_t* b = Bytes();
    const size_t available = Available();
    const uint64_t limit = Limit();
    if (!b) return 0;
    if (pos + 2 > limit) return -1;
    if (pos + 2 > available) return 0;
    // The low six bits hold the length and the rest the code: 0x0045 is code 1 with 5 bytes. A
    // length of 63 means that a 32-bit length follows and the body starts four bytes later.
    const uint16_t word = static_cast<uint16_t>(b[pos] | b[pos + 1] << 8);
    uint64_t length = word & 0x3F;
    size_t body = pos + 2;
    if (length == 0x3F) {
        if (pos + 6 > limit) return -1;
        if (pos + 6 > available) return 0;
        length = b[pos + 2] | b[pos + 3] << 8 | b[pos + 4] << 16 | static_cast<uint32_t>(b[pos + 5]) << 24;
        body = pos + 6;
    }
    // Summed in 64 bits, so that a length near 4 GB cannot wrap round and pass the checks.
    const uint64_t end = body + length;
    if (end > limit) return -1;
    if (end > available) return 0;
    tag.code = word >> 6;
    tag.start = pos;
    tag.body = body;
    tag.end = static_cast<size_t>(end);
    return 1;
}

// ---- tags

int Timeline::DoTag() {
    if (error_ != 0) return error_;
    if (!root_->headerRead_) return kTagWait;
    if (atEnd_) return kTagEnd;
    TagHeader tag;
    const int got = ReadTagHeader(pos_, tag);
    if (got == 0) return kTagWait;
    if (got < 0) {
        // The movie stops without an End tag, or a tag claims more bytes
        // than the movie (or the sprite) holds: that is its end.
        atEnd_ = true;
        return kTagEnd;
    }
    pos_ = tag.end;
    tagEnd_ = tag.end;
    Dispatch(tag);
    return kTagDone;
}

// Registers a character and its byte span. It answers null when the caller has nothing to fill in:
// the id is taken, the same tag was read before, or the pool gave no memory.
Character* Timeline::Define(uint16_t id, int type, const TagHeader& tag) {
    if (root_->FindCharacter(id)) return nullptr;  // the first definition wins
    // A character freed by its tag comes back when a replay defines it again,
    // so that looping over a FreeCharacter tag does not pile up copies.
    for (Character** link = &root_->retired_; *link; link = &(*link)->next) {
        Character* c = *link;
        // The same code and end offset identify the tag the character came from, so its fields and
        // any decoded bitmap still hold.
        if (c->id == id && c->tagCode == tag.code && c->dataEnd == tag.end) {
            *link = c->next;
            Character*& bucket = root_->buckets_[id & 0x7F];
            c->next = bucket;
            bucket = c;
            return nullptr;  // already read from this tag
        }
    }
    Character* c = root_->DefineCharacter(id);
    if (!c) return nullptr;
    c->type = type;
    c->tagCode = tag.code;
    c->data = static_cast<uint32_t>(std::min(tag.body + 2, tag.end));
    c->dataEnd = static_cast<uint32_t>(tag.end);
    return c;
}

void Timeline::Dispatch(const TagHeader& tag) {
    TagReader r(Bytes(), tag.body, tag.end);
    switch (tag.code) {
        case kTagCodeEnd:
            atEnd_ = true;
            break;
        case kTagShowFrame:
            // currentFrame_ starts at -1, so the first ShowFrame makes it 0; the tags before a
            // ShowFrame belong to the frame it completes.
            ++currentFrame_;
            frameChanged_ = true;
            break;
        case kTagFreeCharacter:
            root_->FreeCharacter(r.GetWord());
            break;
        case kTagPlaceObject:
            PlaceTag(tag);
            break;
        case kTagPlaceObject2:
            PlaceTag2(tag);
            break;
        case kTagRemoveObject:
        case kTagRemoveObject2: {
            if (tag.code == kTagRemoveObject) r.GetWord();  // the character id
            const uint16_t depth = r.GetWord();
            if (list_) list_->RemoveObject(object_, depth);
            break;
        }
        case kTagJPEGTables:
            if (!root_->hasJpegTables_) {
                root_->hasJpegTables_ = true;
                root_->jpegTables_ = static_cast<uint32_t>(tag.body);
                root_->jpegTablesEnd_ = static_cast<uint32_t>(tag.end);
            }
            break;
        case kTagSetBackgroundColor:
            if (list_) list_->SetBackgroundColor(r.ReadRGB(), 1);
            break;
        case kTagDoAction:
            // Actions are handed over as a byte range, not run here. Seeking drops them, so
            // skipped frames build the display without scripts.
            if (!seeking_ && list_) {
                list_->PushAction({static_cast<uint32_t>(tag.body), static_cast<uint32_t>(tag.end)}, this);
            }
            break;
        case kTagDefineFontInfo:
        case kTagDefineButtonCxform: {
            Character* c = root_->FindCharacter(r.GetWord());
            if (!c) break;
            // An offset of 0 means not set yet, as no tag body starts there; later tags for the
            // same character are ignored.
            if (tag.code == kTagDefineFontInfo && c->type == kCharFont && c->infoData == 0) {
                c->infoData = static_cast<uint32_t>(r.Position());
                c->infoEnd = static_cast<uint32_t>(tag.end);
            } else if (tag.code == kTagDefineButtonCxform && c->type == kCharButton && c->cxformData == 0) {
                c->cxformData = static_cast<uint32_t>(r.Position());
                c->cxformEnd = static_cast<uint32_t>(tag.end);
            }
            break;
        }
        case kTagFrameLabel:
            lastLabel_ = tag.body;
            break;
        default:
            DefineTag(tag);
            break;
    }
}

void Timeline::DefineTag(const TagHeader& tag) {
    TagReader r(Bytes(), tag.body, tag.end);
    const uint16_t id = r.GetWord();
    switch (tag.code) {
        case kTagDefineShape:
        case kTagDefineShape2:
        case kTagDefineShape3:
        case kTagDefineText:
        case kTagDefineText2:
        case kTagDefineEditText: {
            const int type = tag.code == kTagDefineEditText ? kCharEditText
                             : (tag.code == kTagDefineText || tag.code == kTagDefineText2) ? kCharText
                                                                                            : kCharShape;
            // Define sets data just after the id; once the bounds are read, it moves to the first
            // byte after the rectangle.
            if (Character* c = Define(id, type, tag)) {
                c->bounds = r.ReadRect();
                c->data = static_cast<uint32_t>(r.Position());
            }
            break;
        }
        case kTagDefineMorphShape:
            if (Character* c = Define(id, kCharMorphShape, tag)) {
                c->bounds = r.ReadRect();
                c->endBounds = r.ReadRect();
                c->data = static_cast<uint32_t>(r.Position());
            }
            break;
        case kTagDefineBits:
        case kTagDefineBitsLossless:
        case kTagDefineBitsJPEG2:
        case kTagDefineBitsJPEG3:
        case kTagDefineBitsLossless2:
            // The data start where the body really starts, after the id,
            // whether the tag has a short or a long header.
            Define(id, kCharBitmap, tag);
            break;
        case kTagDefineButton:
            Define(id, kCharButton, tag);
            break;
        case kTagDefineButton2:
            if (Character* c = Define(id, kCharButton, tag)) {
                c->flags = r.GetByte();
                c->data = static_cast<uint32_t>(r.Position());
            }
            break;
        case kTagDefineFont:
            // A first offset of 20 stands for ten two-byte entries, so ten glyphs; data stays at
            // the start of the table.
            if (Character* c = Define(id, kCharFont, tag)) {
                // The offset table's first entry is its own size.
                c->glyphCount = static_cast<uint16_t>(r.GetWord() / 2);
            }
            break;
        case kTagDefineFont2:
            if (Character* c = Define(id, kCharFont, tag)) {
                c->flags = r.GetByte();
                r.GetByte();  // language code
                c->nameLength = r.GetByte();
                c->nameOffset = static_cast<uint32_t>(r.Position());
                r.Skip(c->nameLength);
                c->glyphCount = r.GetWord();
                c->data = static_cast<uint32_t>(std::min(r.Position(), tag.end));
            }
            break;
        case kTagDefineSprite:
            if (Character* c = Define(id, kCharSprite, tag)) {
                c->frameCount = r.GetWord();
                c->data = static_cast<uint32_t>(std::min(r.Position(), tag.end));
                c->scriptLength = c->dataEnd - c->data;
            }
            break;
        default:
            break;  // sound, protection and every other tag
    }
}

// The colour transform has no flag here; bytes left after the aligned matrix show that it is
// present. The depth is cleared before placing, but an unknown character leaves the list
// untouched.
void Timeline::PlaceTag(const TagHeader& tag) {
    TagReader r(Bytes(), tag.body, tag.end);
    PlaceInfo info;
    const uint16_t id = r.GetWord();
    info.depth = r.GetWord();
    info.matrix = r.ReadMatrix();
    info.flags = kPlaceCharacter | kPlaceMatrix;
    if (r.Remaining() > 0) {
        info.cxform = r.ReadCxform(false);
        info.flags |= kPlaceCxform;
    }
    info.character = root_->FindCharacter(id);
    if (!info.character || !list_) return;
    list_->RemoveObject(object_, info.depth);
    list_->PlaceObject(object_, info);
}

void Timeline::PlaceTag2(const TagHeader& tag) {
    TagReader r(Bytes(), tag.body, tag.end);
    PlaceInfo info;
    // 0x80 (clip actions) is not a flag of these movies; the display list
    // uses the bit for duplicates.
    info.flags = r.GetByte() & 0x7F;
    info.depth = r.GetWord();
    if (info.flags & kPlaceCharacter) {
        info.character = root_->FindCharacter(r.GetWord());
        if (!info.character) return;
    }
    // Optional fields follow one another without markers, so these tests must stay in the order of
    // the data.
    if (info.flags & kPlaceMatrix) info.matrix = r.ReadMatrix();
    if (info.flags & kPlaceCxform) info.cxform = r.ReadCxform(true);
    if (info.flags & kPlaceRatio) info.ratio = r.GetWord();
    if (info.flags & kPlaceName) info.name = r.ReadStringCopy();
    if (info.flags & kPlaceClipDepth) info.clipDepth = r.GetWord();
    if (!list_) return;
    if (info.flags & kPlaceMove) {
        list_->MoveObject(object_, info);
    } else if (info.flags & kPlaceCharacter) {
        list_->RemoveObject(object_, info.depth);
        list_->PlaceObject(object_, info);
    }
}

// ---- frames

int Timeline::RunTo(int frame) {
    // A movie already at or past the frame gives kTagDone without reading. Otherwise the loop may
    // end early with a wait, an end or an error.
    int result = kTagDone;
    while (currentFrame_ < frame) {
        result = DoTag();
        if (result != kTagDone) break;
    }
    return result;
}

namespace {
// The outermost step or seek of a level's movie opens a new allowance of
// sprite instances; calls made while it runs share it.
class StepAllowance {
public:
    // The depth counts nested calls on the level root: StepFrame takes it to 1 and resets the
    // count, and the SeekFrame inside takes it to 2 without a reset. Sprite timelines leave both
    // numbers alone.
    StepAllowance(Timeline* self, Timeline* root, int& depth, int& made) : depth_(depth) {
        if (self == root && depth_++ == 0) made = 0;
        counted_ = self == root;
    }
    ~StepAllowance() {
        if (counted_) --depth_;
    }
    StepAllowance(const StepAllowance&) = delete;
    StepAllowance& operator=(const StepAllowance&) = delete;

private:
    int& depth_;
    bool counted_ = false;
};
}  // namespace

// Moves playback to a frame. Without exact it only goes forwards and the frames passed run their
// actions; with exact it can also go back, and only the target frame's actions run. kTagWait means
// that the target has not arrived yet.
int Timeline::SeekFrame(int frame, bool exact) {
    StepAllowance allowance(this, root_, root_->stepDepth_, root_->spritesMade_);
    if (error_ != 0) return error_;
    if (!root_->headerRead_) return kTagWait;
    // The first seek places an object for the level itself, at a depth equal to the level. The
    // character may remain from an earlier try whose PlaceObject failed, so it is looked up first.
    if (!object_ && IsLevelRoot() && list_) {
        Character* c = FindCharacter(kLevelRootId);
        if (!c) {
            c = DefineCharacter(kLevelRootId);
            if (!c) return kErrorNoMemory;
            c->type = kCharLevelRoot;
        }
        PlaceInfo info;
        info.flags = kPlaceCharacter;
        info.character = c;
        info.depth = static_cast<uint16_t>(level_);
        object_ = list_->PlaceObject(nullptr, info);
        if (!object_) return kErrorNoMemory;
        object_->timeline = this;
    }
    const int before = currentFrame_;
    int result;
    if (!exact) {
        result = RunTo(frame);
    } else if (frame < currentFrame_) {
        // Back: replay from the first frame with actions suppressed, and let
        // the display list keep what the replay places again.
        pos_ = firstTag_;
        // Back to the state before any ShowFrame. Going from frame 9 to 3 replays 0 to 2 silently,
        // then 3 with its actions.
        currentFrame_ = -1;
        atEnd_ = false;
        if (list_) list_->BeginRebuild(object_);
        seeking_ = true;
        RunTo(frame - 1);
        seeking_ = false;
        result = RunTo(frame);
        if (list_) list_->EndRebuild();
    } else {
        seeking_ = true;
        RunTo(frame - 1);
        seeking_ = false;
        result = RunTo(frame);
    }
    if (currentFrame_ != before) frameChanged_ = true;
    return result;
}

// Advances playback by delta. An error stops playing, the end loops or stops, and a wait leaves
// the movie playing, so that a later step tries again.
int Timeline::StepFrame(int delta, bool force) {
    StepAllowance allowance(this, root_, root_->stepDepth_, root_->spritesMade_);
    if (!playing_ && !force) return kTagDone;
    int target = currentFrame_ + delta;
    // Frames not yet complete are not asked for: with 5 loaded and frame 4 current, a step of 1
    // keeps the target at 4.
    if (IsLevelRoot() && target >= framesLoaded_) target = framesLoaded_ - 1;
    int result;
    if (force) {
        // The next frame plays with its actions, then the exact seek passes the frames between
        // silently. From frame 2 with delta 3, frames 3 and 5 run actions and frame 4 does not.
        SeekFrame(currentFrame_ + 1, false);
        result = SeekFrame(target, true);
    } else {
        result = SeekFrame(target, false);
    }
    if (result < 0) {
        playing_ = false;
    } else if (result == kTagEnd) {
        // A movie that ended on frame 0 has nothing to loop over, so it stops instead of
        // rebuilding that frame at each step.
        if (looping_ && currentFrame_ > 0) {
            SeekFrame(0, true);
        } else {
            playing_ = false;
        }
    }
    if (IsLevelRoot() && level_ == 0 && result != kTagWait) ReportRate();
    return result;
}

void Timeline::ReportRate() {
    const uint64_t now = GetServices().clock ? GetServices().clock->Milliseconds() : 0;
    // The first call only starts the clock, and the thirteenth closes twelve intervals: 999
    // elapsed give 12000 / 1000 = 12. The added 1 avoids a division by zero. That call also opens
    // the next measurement.
    if (rateFrames_ == 0) rateStart_ = now;
    if (++rateFrames_ <= 12) return;
    // A diagnostic of the playing movie: standard error, never standard
    // output, which carries the converter's document.
    const uint64_t elapsed = now - rateStart_;
    fmt::print(stderr, "fps = {:3d}\n", static_cast<int>(12 * 1000 / (elapsed + 1)));
    rateFrames_ = 1;
    rateStart_ = now;
}

void Timeline::Play(bool rewind) {
    frameChanged_ = true;
    // Rewinds only a movie that does not loop and stands on its last frame. GotoFrame calls Stop,
    // so playing_ must be set after it.
    if (rewind && !looping_ && currentFrame_ >= frameCount_ - 1) GotoFrame(0);
    playing_ = true;
}

int Timeline::GotoFrame(int frame) {
    Stop();
    return SeekFrame(std::max(frame, 0), true);
}

// Scans the tags without moving playback. A label names the frame whose ShowFrame follows it, so
// after two ShowFrame tags the answer is 2. The scan ends at the first incomplete tag, so -1 can
// also mean that the label has not arrived.
int Timeline::FindLabel(std::string_view name) const {
    if (!root_->headerRead_) return -1;
    int frame = 0;
    TagHeader tag;
    for (size_t pos = firstTag_; ReadTagHeader(pos, tag) == 1; pos = tag.end) {
        if (tag.code == kTagCodeEnd) break;
        if (tag.code == kTagShowFrame) {
            ++frame;
        } else if (tag.code == kTagFrameLabel) {
            TagReader r(Bytes(), tag.body, tag.end);
            if (EqualNoCase(r.ReadString(), name)) return frame;
        }
    }
    return -1;
}

// ---- variables

const std::string* Timeline::GetVariable(std::string_view name) const {
    // The pointer leads into variables_ and may go stale at the next SetVariable or Reset.
    for (const auto& v : variables_) {
        if (EqualNoCase(v.first, name)) return &v.second;
    }
    return nullptr;
}

void Timeline::SetVariable(std::string_view name, std::string_view value, bool notify) {
    auto it = std::find_if(variables_.begin(), variables_.end(), [&](const auto& v) { return EqualNoCase(v.first, name); });
    if (it == variables_.end()) {
        variables_.emplace_back(std::string(name), std::string(value));
    } else {
        it->second.assign(value);
    }
    if (notify && list_) list_->SetTextVariable(this, name, value);
}

// ---- dictionary

Character* Timeline::DefineCharacter(uint16_t id) {
    if (root_ != this) return root_->DefineCharacter(id);
    if (FindCharacter(id)) return nullptr;
    void* slot = characterPool_.ChunkAlloc();
    if (!slot) return nullptr;
    // Built in place in pool memory, so DestroyCharacter must end it. The low seven bits of the id
    // pick the bucket: 5 and 133 share bucket 5.
    auto* c = new (slot) Character;
    c->id = id;
    c->owner = this;
    Character*& bucket = buckets_[id & 0x7F];
    c->next = bucket;
    bucket = c;
    return c;
}

Character* Timeline::FindCharacter(uint16_t id) const {
    for (Character* c = root_->buckets_[id & 0x7F]; c; c = c->next) {
        if (c->id == id) return c;
    }
    return nullptr;
}

// Takes the id out of the dictionary, so it can be defined anew, but keeps the character on
// retired_, where Define can find it.
void Timeline::FreeCharacter(uint16_t id) {
    if (root_ != this) {
        root_->FreeCharacter(id);
        return;
    }
    for (Character** link = &buckets_[id & 0x7F]; *link; link = &(*link)->next) {
        if ((*link)->id == id) {
            Character* c = *link;
            *link = c->next;
            // Objects placed from the character may still draw it; its
            // memory goes with the movie.
            c->next = retired_;
            retired_ = c;
            return;
        }
    }
}

// Makes a character outside the dictionary: FindCharacter does not see it and ReleaseCharacters
// does not destroy it, so its user hands it back through ReturnCharacter.
Character* Timeline::NewPoolCharacter(uint16_t id) {
    if (root_ != this) return root_->NewPoolCharacter(id);
    void* slot = characterPool_.ChunkAlloc();
    if (!slot) return nullptr;
    auto* c = new (slot) Character;
    c->id = id;
    c->owner = this;
    return c;
}

// Nothing is unlinked here, so a character still in a bucket or on retired_ must not be passed.
void Timeline::ReturnCharacter(Character* c) {
    if (!c) return;
    if (root_ != this) {
        root_->ReturnCharacter(c);
        return;
    }
    DestroyCharacter(c);
}

void Timeline::DestroyCharacter(Character* c) {
    c->~Character();
    characterPool_.ChunkFree(c);
}

// Runs the destructors before the pool drops its memory, as the characters were built in place.
// Pointers from FindCharacter and GetBitmap must not be used afterwards.
void Timeline::ReleaseCharacters() {
    for (Character*& bucket : buckets_) {
        while (bucket) {
            Character* c = bucket;
            bucket = c->next;
            DestroyCharacter(c);
        }
    }
    while (retired_) {
        Character* c = retired_;
        retired_ = c->next;
        DestroyCharacter(c);
    }
    characterPool_.ChunkReleaseAll();
}

// Decodes on first use and keeps the result in the character, so callers get a borrowed pointer.
// Null also covers characters that are not bitmaps.
PlayerBitmap* Timeline::GetBitmap(Character* c) {
    if (!c || c->type != kCharBitmap || !c->owner) return nullptr;
    if (c->bitmap) return c->bitmap.get();
    if (c->bitmapTried) return nullptr;
    c->bitmapTried = true;  // a broken image is not decoded again at every use
    Timeline* owner = c->owner;
    const uint8_t* bytes = owner->Bytes();
    if (!bytes || c->dataEnd < c->data) return nullptr;
    const uint8_t* body = bytes + c->data;
    const size_t size = c->dataEnd - c->data;
    switch (c->tagCode) {
        case kTagDefineBits:
            if (!owner->hasJpegTables_) return nullptr;
            c->bitmap = DecodeJpegBitmap(bytes + owner->jpegTables_, owner->jpegTablesEnd_ - owner->jpegTables_, body, size);
            break;
        case kTagDefineBitsJPEG2:
            c->bitmap = DecodeJpegBitmap(nullptr, 0, body, size);
            break;
        case kTagDefineBitsJPEG3: {
            if (size < 4) return nullptr;
            TagReader r(body, 0, size);
            const size_t alphaOffset = std::min<size_t>(r.GetDWord(), r.Remaining());
            c->bitmap = DecodeJpegBitmap(nullptr, 0, body + 4, alphaOffset);
            if (c->bitmap) ApplyJpegAlpha(*c->bitmap, body + 4 + alphaOffset, r.Remaining() - alphaOffset);
            break;
        }
        case kTagDefineBitsLossless:
        case kTagDefineBitsLossless2:
            c->bitmap = DecodeLosslessBitmap(body, size, c->tagCode == kTagDefineBitsLossless2);
            break;
        default:
            break;
    }
    return c->bitmap.get();
}

}  // namespace swf
