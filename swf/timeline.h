// A movie timeline and its tag reader.
//
// A `Timeline` is the root movie of a level (which also owns the movie's
// character dictionary) or a sprite instance placed inside one. A level root
// receives the file as a stream of blocks, checks the header, counts the
// frames that have fully arrived, and reads tags frame by frame: it defines
// characters, hands placements to the display list, queues frame actions,
// and seeks to any frame. Bitmap characters are decoded on first use.
//
// Only uncompressed movies (signature "FWS") are read; sound tags are
// skipped, the player is silent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "swf/character.h"
#include "swf/chunk_allocator.h"
#include "swf/display_port.h"
#include "swf/geometry.h"

namespace swf {

// Results of DoTag, RunTo and SeekFrame.
constexpr int kTagDone = 0;
constexpr int kTagWait = 1;  // data missing: wait for the next block
constexpr int kTagEnd = 2;   // at the end of the timeline
// Error states.
constexpr int kErrorBadHeader = -1;
constexpr int kErrorNoMemory = -2;

// Frames loaded once the whole file is in.
constexpr int kAllFramesLoaded = 16000;

// Sprite instances nest at most this deep, and a level's movie runs at most
// this many at once: a sprite that places itself cannot recurse without end.
constexpr int kMaxSpriteNesting = 32;
constexpr int kMaxSpriteTimelines = 2048;
// And a level's movie makes at most this many sprite instances from one
// step or seek of its own to the next: a sprite that replaces itself on
// every frame cannot make work that doubles with every level of nesting.
constexpr int kMaxSpritesPerStep = 1024;

// Tag codes the reader knows.
enum TagCode : int {
    kTagCodeEnd = 0,
    kTagShowFrame = 1,
    kTagDefineShape = 2,
    kTagFreeCharacter = 3,
    kTagPlaceObject = 4,
    kTagRemoveObject = 5,
    kTagDefineBits = 6,
    kTagDefineButton = 7,
    kTagJPEGTables = 8,
    kTagSetBackgroundColor = 9,
    kTagDefineFont = 10,
    kTagDefineText = 11,
    kTagDoAction = 12,
    kTagDefineFontInfo = 13,
    kTagDefineBitsLossless = 20,
    kTagDefineBitsJPEG2 = 21,
    kTagDefineShape2 = 22,
    kTagDefineButtonCxform = 23,
    kTagProtect = 24,
    kTagPlaceObject2 = 26,
    kTagRemoveObject2 = 28,
    kTagDefineShape3 = 32,
    kTagDefineText2 = 33,
    kTagDefineButton2 = 34,
    kTagDefineBitsJPEG3 = 35,
    kTagDefineBitsLossless2 = 36,
    kTagDefineEditText = 37,
    kTagDefineSprite = 39,
    kTagFrameLabel = 43,
    kTagDefineMorphShape = 46,
    kTagDefineFont2 = 48,
};

// The bytes of one movie, shared by its level root and the sprite
// instances reading from it. Readers hold offsets, never pointers, across
// calls: the block grows as the stream arrives.
struct MovieData {
    std::vector<uint8_t> bytes;
    uint32_t declaredLength = 0;
};

// A tag's place in the movie: code, header start, body start and end.
struct TagHeader {
    int code = 0;
    size_t start = 0;
    size_t body = 0;
    size_t end = 0;
};

class Timeline {
public:
    // A level root. A null list reads the movie without placing anything.
    explicit Timeline(DisplayListPort* list = nullptr, int level = 0);
    // The timeline of a placed sprite instance, over its character's frames;
    // null beyond the nesting and instance limits. The display list owns it.
    static std::unique_ptr<Timeline> NewSprite(Character* sprite, DisplayObject* object, DisplayListPort* list);
    // A level root of its own over a completely loaded movie's data, which
    // it shares; null when the source is not completely loaded.
    static std::unique_ptr<Timeline> ShareMovie(const Timeline& source, DisplayListPort* list, int level);
    ~Timeline();
    Timeline(const Timeline&) = delete;
    Timeline& operator=(const Timeline&) = delete;

    // Appends a block of the movie file (level roots only).
    void AddData(const uint8_t* bytes, size_t count);
    // One tag: kTagDone, kTagWait, kTagEnd, or the error state.
    int DoTag();
    // DoTag until the current frame reaches the target or a non-zero result.
    int RunTo(int frame);
    int SeekFrame(int frame, bool exact);
    int StepFrame(int delta, bool force);
    void Play(bool rewind);
    void Stop() { playing_ = false; }
    int GotoFrame(int frame);
    // The frame of a label (compared without case), or -1.
    int FindLabel(std::string_view name) const;

    const std::string* GetVariable(std::string_view name) const;
    void SetVariable(std::string_view name, std::string_view value, bool notify);

    // The dictionary of the level root (sprites use their root's).
    Character* DefineCharacter(uint16_t id);  // null when the id is taken
    Character* FindCharacter(uint16_t id) const;
    void FreeCharacter(uint16_t id);
    // A character from the level root's pool that stays out of the
    // dictionary, and its return to the pool.
    Character* NewPoolCharacter(uint16_t id);
    void ReturnCharacter(Character* c);
    PlayerBitmap* GetBitmap(Character* character);
    template <class F>
    void ForEachCharacter(F f) const {
        for (Character* bucket : root_->buckets_)
            for (Character* c = bucket; c; c = c->next) f(c);
    }

    // Unloads everything and returns to the initial state.
    void Reset();

    // Level roots: the URL the movie came from.
    std::string url;

    // A tag header at pos: 1 when complete, 0 when bytes are missing, -1
    // when the tag cannot fit before the timeline's end.
    int ReadTagHeader(size_t pos, TagHeader& tag) const;

    // State.
    int Error() const { return error_; }
    bool HeaderRead() const { return root_->headerRead_; }
    int Version() const { return root_->version_; }
    const Rect& FrameRect() const { return root_->frameRect_; }
    Fixed FrameRate() const { return root_->frameRate_; }
    int FramePeriod() const { return root_->framePeriod_; }
    int FrameCount() const { return frameCount_; }
    int CurrentFrame() const { return currentFrame_; }
    int FramesLoaded() const { return framesLoaded_; }
    bool Playing() const { return playing_; }
    bool Looping() const { return looping_; }
    void SetLooping(bool on) { looping_ = on; }
    bool AtEnd() const { return atEnd_; }
    bool Seeking() const { return seeking_; }
    bool FrameChanged() const { return frameChanged_; }
    void ClearFrameChanged() { frameChanged_ = false; }
    int Level() const { return level_; }
    bool IsLevelRoot() const { return root_ == this; }
    Timeline* Root() const { return root_; }
    DisplayObject* Object() const { return object_; }
    void SetObject(DisplayObject* object) { object_ = object; }
    DisplayListPort* List() const { return list_; }
    int64_t DeclaredLength() const { return declaredLength_; }
    size_t BytesReceived() const { return data_ ? data_->bytes.size() : 0; }
    size_t BytesReserved() const { return data_ ? data_->bytes.capacity() : 0; }
    const uint8_t* Bytes() const { return data_ ? data_->bytes.data() : nullptr; }
    size_t FirstTag() const { return firstTag_; }
    size_t Position() const { return pos_; }
    size_t TagEnd() const { return tagEnd_; }
    size_t LastLabelPosition() const { return lastLabel_; }
    int Nesting() const { return nesting_; }
    int LiveSprites() const { return root_->liveSprites_; }
    // Sprite instances made since the level's movie last stepped or sought.
    int SpritesMadeThisStep() const { return root_->spritesMade_; }
    const std::vector<std::pair<std::string, std::string>>& Variables() const { return variables_; }

private:
    void InitState();
    void TryReadHeader();
    void CountLoadedFrames();
    bool AllDataIn() const;
    size_t Available() const;  // bytes present for this timeline's reads
    size_t Limit() const;      // end of this timeline's data
    void Dispatch(const TagHeader& tag);
    Character* Define(uint16_t id, int type, const TagHeader& tag);
    void DefineTag(const TagHeader& tag);
    void PlaceTag(const TagHeader& tag);
    void PlaceTag2(const TagHeader& tag);
    void ReleaseCharacters();
    void DestroyCharacter(Character* c);
    void ReportRate();

    // Movie data.
    std::shared_ptr<MovieData> data_;
    int64_t declaredLength_ = -1;
    size_t dataStart_ = 0;  // sprites: their part of the movie
    size_t dataEnd_ = 0;
    size_t pos_ = 0;
    size_t tagEnd_ = 0;
    size_t firstTag_ = 0;
    size_t scanPos_ = 0;
    std::array<uint8_t, 8> header_{};
    int headerCount_ = 0;
    int version_ = 0;

    // Frames.
    Rect frameRect_{0, 1440, 0, 1440};
    Fixed frameRate_ = 12 << 16;
    int framePeriod_ = 83;
    int frameCount_ = 0;
    int currentFrame_ = -1;
    int framesLoaded_ = 0;
    size_t lastLabel_ = 0;

    bool headerRead_ = false;
    bool playing_ = true;
    bool looping_ = true;
    bool atEnd_ = false;
    bool seeking_ = false;
    bool frameChanged_ = false;
    int error_ = 0;

    int level_ = 0;
    int nesting_ = 0;
    DisplayListPort* list_ = nullptr;
    DisplayObject* object_ = nullptr;
    Timeline* root_ = nullptr;

    std::vector<std::pair<std::string, std::string>> variables_;

    // Level roots: the dictionary, characters freed by their tag (kept until
    // Reset, since placed objects may still show them), the shared JPEG
    // tables, and the count of running sprite instances.
    std::array<Character*, 128> buckets_{};
    Character* retired_ = nullptr;
    ChunkAllocator characterPool_;
    bool hasJpegTables_ = false;
    uint32_t jpegTables_ = 0;
    uint32_t jpegTablesEnd_ = 0;
    int liveSprites_ = 0;
    int spritesMade_ = 0;
    int stepDepth_ = 0;

    // Frame-rate report of the level-0 movie.
    int rateFrames_ = 0;
    uint64_t rateStart_ = 0;
};

}  // namespace swf
