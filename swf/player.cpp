/*
 * Feeds movies into timelines, steps them against a clock and paints the result into an off-screen
 * buffer. A stream is opened, written in pieces and destroyed; opening it picks the timeline that
 * receives the bytes, or marks it as variables to be decoded at the end. DoFrame, called
 * repeatedly by the host, steps the sprites, the root and the side movies when a frame is due,
 * then runs actions, tracks the button and paints. The display list is shared by all these
 * timelines, so each one is detached from it before being reset or freed.
 */
#include "swf/player.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/services.h"

namespace swf {

SPlayer::SPlayer() {
    startTime_ = Now();
    display_.textHost = this;
    display_.WatchObject(&focusButton_);
    display_.WatchObject(&focusField_);
}

SPlayer::~SPlayer() {
    // The movies' objects go before the list that holds them.
    display_.RemoveChildren(display_.Root());
    loaded_.clear();
    loaders_.clear();
    levels_.clear();
    root_.reset();
}

// With no clock service the time stays 0: DoFrame shows the first frame and sets the next one a
// period ahead, a moment that time never reaches on its own.
uint64_t SPlayer::Now() {
    Clock* clock = GetServices().clock;
    return clock ? clock->Milliseconds() : 0;
}

void SPlayer::StreamInNew(const std::string& url) {
    firstStreamIsRoot_ = true;
    rootStream_ = StreamInNew(url, nullptr);
}

void SPlayer::StreamInWrite(const uint8_t* bytes, size_t count) {
    if (rootStream_) StreamInWrite(rootStream_, bytes, count);
}

void SPlayer::StreamInDestroy() {
    if (rootStream_) StreamInDestroy(rootStream_);
    rootStream_ = nullptr;
}

void SPlayer::LoadMovie(const std::vector<uint8_t>& bytes, const std::string& url) {
    StreamInNew(url);
    StreamInWrite(bytes.data(), bytes.size());
    StreamInDestroy();
}

void SPlayer::CloseMovie() { UnloadAll(); }

// Empties the player but keeps the root Timeline object and the open streams. Objects leave the
// display list first, then each timeline is forgotten there before it is freed or reset.
void SPlayer::UnloadAll() {
    Stop();
    display_.RemoveChildren(display_.Root());
    for (auto& t : loaded_) display_.ForgetTimeline(t.get());
    for (auto& t : levels_) display_.ForgetTimeline(t.get());
    loaded_.clear();
    levels_.clear();
    // The root stays (callers hold it): it is emptied.
    if (root_) {
        display_.ForgetTimeline(root_.get());
        root_->Reset();
        root_->url.clear();
    }
    display_.Actions().Clear();
    // A movie stream still open would otherwise feed a freed timeline; with null here, its later
    // writes return -1.
    for (auto& st : streams_) st->timeline = nullptr;
    RectSetEmpty(zoom_);
    drag_ = nullptr;
    focusButton_ = focusField_ = nullptr;
    fieldState_.Clear();
    caretOn_ = false;
    started_ = false;
    steps_ = 0;
    // A view size of -1 matches no client size, so the next EnsureBuffer discards the old bitmap
    // and sets the camera up again.
    viewWidth_ = viewHeight_ = -1;
}

Timeline* SPlayer::FindLevel(int n) {
    if (n == 0) return root_.get();
    for (auto& t : levels_) {
        if (t->Level() == n) return t.get();
    }
    return nullptr;
}

Timeline* SPlayer::GetLevel(int n, bool keep) {
    if (n < 0 || n > kMaxLevelNumber) return nullptr;
    if (n == 0) {
        if (!root_) {
            root_ = std::make_unique<Timeline>(&display_, 0);
            SetVersion(root_.get());
        } else if (!keep) {
            // Replacing level 0 clears the other levels and the loaded movies too, not just the
            // root.
            UnloadAll();
            SetVersion(root_.get());
        }
        return root_.get();
    }
    Timeline* t = FindLevel(n);
    if (!t) {
        // The added 1 counts the root: with 63 entries in levels_, 63 + 1 reaches kMaxLevels (64)
        // and a further level is refused.
        if (static_cast<int>(levels_.size()) + 1 >= kMaxLevels) return nullptr;
        levels_.push_back(std::make_unique<Timeline>(&display_, n));
        t = levels_.back().get();
        SetVersion(t);
    } else if (!keep) {
        display_.ForgetTimeline(t);
        t->Reset();
        SetVersion(t);
    }
    return t;
}

void SPlayer::SetVersion(Timeline* t) {
    // What a movie reads to learn which player runs it.
    if (t) t->SetVariable("$version", "WIN 4.1001", false);
}

void SPlayer::DeleteTimeline(std::unique_ptr<Timeline> t) {
    if (!t) return;
    display_.ForgetTimeline(t.get());
    // Detaches streams before the timeline is freed, so that data still arriving for it is
    // dropped.
    for (auto& st : streams_) {
        if (st->timeline == t.get()) st->timeline = nullptr;
    }
    t.reset();
}

void SPlayer::UnloadLevel(int n) {
    if (n == 0) {
        UnloadAll();
        return;
    }
    for (auto it = levels_.begin(); it != levels_.end(); ++it) {
        if ((*it)->Level() == n) {
            std::unique_ptr<Timeline> t = std::move(*it);
            // The timeline is moved out before its slot is erased, and the return follows because
            // the erase invalidates the iterator.
            levels_.erase(it);
            DeleteTimeline(std::move(t));
            return;
        }
    }
}

// ---- streams

void SPlayer::SetQueryVariables(Timeline* t, const std::string& url) {
    const size_t q = url.find('?');
    if (!t || q == std::string::npos) return;
    // For "m.swf?a=1&b=2" the pairs come from "a=1&b=2". A pair that does not fit is skipped and
    // the later ones are still tried.
    for (const auto& [name, value] : FormDecodePairs(std::string_view(url).substr(q + 1))) {
        if (VariablesFit(name.size() + value.size())) t->SetVariable(name, value, true);
    }
}

DisplayObject* SPlayer::ReplaceObject(DisplayObject* o, Character* c) {
    // Everything is copied out of the old object first, since the placement happens after its
    // removal, at the same parent and depth.
    PlaceInfo info;
    info.flags = kPlaceCharacter | kPlaceMatrix | kPlaceCxform | kPlaceRatio | kPlaceName |
                 (o->clipDepth ? kPlaceClipDepth : 0);
    info.character = c;
    info.depth = o->depth;
    info.matrix = o->matrix;
    info.cxform = o->cxform;
    info.ratio = o->ratio;
    info.clipDepth = o->clipDepth;
    info.name = o->name;
    info.scriptPlaced = o->scriptPlaced;
    DisplayObject* parent = o->parent;
    display_.RemoveObject(parent, o->depth);
    return display_.PlaceObject(parent, info);
}

void SPlayer::LoadIntoSprite(PlayerStream& s, const LoadRequest& request) {
    Timeline* sprite = ResolveSprite(root_.get(), request.path);
    DisplayObject* o = sprite ? sprite->Object() : nullptr;
    // Level roots and sprites without a placed parent cannot be replaced. Returning here leaves
    // the stream without a timeline, so its bytes are dropped.
    if (!o || !o->parent || !o->parent->character || sprite->IsLevelRoot()) return;
    DisplayObject* parent = o->parent;
    const int level = parent->timeline ? parent->timeline->Root()->Level() : 0;
    auto movie = std::make_unique<Timeline>(&display_, level);
    Character* c = movie->DefineCharacter(kLevelRootId);
    if (!c) return;
    c->type = kCharLoadedMovieRoot;
    if (!ReplaceObject(o, c)) return;
    // The raw pointer is taken before ownership moves into loaded_; the move does not change the
    // timeline's address.
    s.timeline = movie.get();
    loaded_.push_back(std::move(movie));
}

// The order of the cases matters: a root stream ignores the request, and variables are tested
// before the path because they may carry one as well. The returned pointer stays good until
// StreamInDestroy, as the list owns each stream separately.
PlayerStream* SPlayer::StreamInNew(const std::string& url, const LoadRequest* request) {
    streams_.push_back(std::make_unique<PlayerStream>());
    PlayerStream& s = *streams_.back();
    s.url = url;
    if (firstStreamIsRoot_ || !request) {
        s.firstRoot = firstStreamIsRoot_ && resizeToMovie_;
        // GetLevel may run UnloadAll, which nulls the timeline of every listed stream, this one
        // included; the assignment comes after that.
        s.timeline = GetLevel(0, false);
    } else if (request->level < -1) {
        return &s;
    } else if (request->variables) {
        s.variables = true;
        s.request = *request;
    } else if (!request->path.empty()) {
        LoadIntoSprite(s, *request);
    } else {
        // Level -1 with no path becomes level 0, so such a request replaces the main movie.
        s.timeline = GetLevel(std::max(request->level, 0), false);
    }
    if (s.timeline) {
        // Variables and url are set only once the level has been reset, or the reset would wipe
        // the url.
        SetQueryVariables(s.timeline, url);
        s.timeline->url = url;
    }
    if (firstStreamIsRoot_) firstUrl_ = url;
    firstStreamIsRoot_ = false;
    return &s;
}

int SPlayer::StreamInWrite(PlayerStream* s, const uint8_t* bytes, size_t count) {
    if (!s) return -1;
    if (s->variables) {
        // The min keeps the unsigned subtraction from wrapping. With 10 bytes of room and 100
        // arriving, 10 are kept and the rest dropped, yet 100 is returned so the sender carries
        // on.
        const size_t room = kMaxVariablesStream - std::min(kMaxVariablesStream, s->variableData.size());
        s->variableData.append(reinterpret_cast<const char*>(bytes), std::min(room, count));
        return static_cast<int>(count);
    }
    Timeline* t = s->timeline;
    if (!t) return -1;
    if (count == 0) return 0;
    const bool hadHeader = t->HeaderRead();
    t->AddData(bytes, count);
    if (t == root_.get()) {
        // The camera depends on the frame rectangle, which is known only from the write that
        // completes the header.
        if (!hadHeader && t->HeaderRead()) UpdateView();
        if (s->firstRoot && !s->resized && t->HeaderRead() && t->Error() == 0) {
            s->resized = true;
            const Rect& f = t->FrameRect();
            // Twips become pixels at 20 to 1: a frame 11000 twips wide asks for a window of 550.
            ResizeWindow((f.xmax - f.xmin) / 20, (f.ymax - f.ymin) / 20);
        }
    } else if (t->CurrentFrame() < 0 && t->FramesLoaded() >= 1) {
        t->SeekFrame(0, false);  // a loaded movie shows its first frame at once
    }
    return static_cast<int>(count);
}

// Variables take effect only here, when all their text has arrived, so a pair split between two
// writes is decoded whole. The stream is freed, and the caller's pointer with it.
void SPlayer::StreamInDestroy(PlayerStream* s) {
    if (!s) return;
    if (s->variables) {
        Timeline* target = nullptr;
        if (!s->request.path.empty()) {
            target = ResolveSprite(root_.get(), s->request.path);
        } else if (s->request.level >= 0) {
            target = s->request.level == 0 && root_ ? root_.get() : GetLevel(s->request.level, true);
        }
        if (target) {
            for (const auto& [name, value] : FormDecodePairs(s->variableData)) {
                if (VariablesFit(name.size() + value.size())) target->SetVariable(name, value, true);
            }
        }
    }
    std::erase_if(streams_, [s](const auto& p) { return p.get() == s; });
}

void SPlayer::Play() {
    if (root_) root_->Play(true);
    // Makes a frame due at once and keeps time spent stopped from counting as lateness.
    nextFrameTime_ = Now();
}

void SPlayer::Stop() {
    if (root_) root_->Stop();
}

// Levels other than 0 and movies loaded into sprites run beside the root.
void SPlayer::StepLevels() {
    // Both lists are gathered before any movie steps. A movie not yet on a frame goes to frame 0
    // as soon as one has loaded, instead of stepping.
    std::vector<Timeline*> now;
    for (auto& t : levels_) now.push_back(t.get());
    for (auto& t : loaded_) now.push_back(t.get());
    for (Timeline* t : now) {
        if (t->CurrentFrame() < 0) {
            if (t->FramesLoaded() >= 1) t->SeekFrame(0, false);
        } else {
            t->StepFrame(1, false);
        }
    }
    // A loaded movie whose object went goes too.
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (!(*it)->Object()) {
            // Taken out of the list before deletion, and the iterator comes from erase, so the
            // walk continues at the next movie.
            std::unique_ptr<Timeline> t = std::move(*it);
            it = loaded_.erase(it);
            DeleteTimeline(std::move(t));
        } else {
            ++it;
        }
    }
}

bool SPlayer::DoFrame() {
    if (!root_ || !root_->HeaderRead() || root_->Error() != 0 || running_ > 0) return false;
    const uint64_t now = Now();
    const uint64_t period = static_cast<uint64_t>(std::max(root_->FramePeriod(), 1));
    // The first frame is shown by seeking, without waiting for a due time or stepping sprites and
    // levels.
    if (!started_) {
        if (root_->FramesLoaded() < 1) return false;
        root_->SeekFrame(0, false);
        started_ = true;
        nextFrameTime_ = now + period;
    } else {
        if (now < nextFrameTime_) return false;
        // Sprites first: one placed by this frame shows its first frame.
        display_.StepSprites();
        root_->StepFrame(1, false);
        StepLevels();
        // A late frame sets the next one a period from now, never sooner.
        const bool late = now >= nextFrameTime_ + period;
        // With a period of 100 and a frame due at 1000, running at 1030 sets 1100, keeping the
        // rhythm; running at 1250 is late and sets 1350, so missed frames are not made up in a
        // burst.
        nextFrameTime_ = late ? now + period : nextFrameTime_ + period;
        if (autoQuality) {
            // Late frames raise the count and punctual ones lower it; at 4 quality drops and the
            // count restarts at 0, so a punctual frame straight after restores it.
            slowFrames_ = late ? slowFrames_ + 1 : std::max(slowFrames_ - 1, 0);
            if (slowFrames_ >= 4 && highQuality) {
                highQuality = false;
                slowFrames_ = 0;
            } else if (slowFrames_ == 0 && !late && !highQuality) {
                highQuality = true;
            }
        }
    }
    // Actions run after all timelines have stepped and before painting, so the screen shows their
    // effects.
    DoActions();
    ++steps_;
    // The button under a resting mouse follows what the frame put there.
    if (!textUnderMouse_ && !panning_ && mouseState_ >= 0) ButtonTrack(mouse_, mouseState_ == 1, false);
    UpdateScreen();
    return true;
}

void SPlayer::UpdateView(int mode) {
    int w = 0, h = 0;
    // An existing buffer's size wins over the client's, so the camera matches the bitmap until
    // EnsureBuffer replaces it.
    if (buffer_.HasBits() && viewWidth_ >= 0) {
        w = viewWidth_;
        h = viewHeight_;
    } else {
        ClientSize(w, h);
    }
    if (root_) {
        // Scale mode 3 ignores the zoom rectangle; in the other modes a zoom is shown with scale
        // mode 0.
        const bool zoomed = !RectIsEmpty(zoom_) && scaleMode != 3;
        display_.SetCamera(zoomed ? zoom_ : root_->FrameRect(), w, h, zoomed ? 0 : scaleMode);
    }
    if (mode == 1) {
        UpdateScreen();
    } else if (mode == 2) {
        display_.InvalidateAll();
    }
}

bool SPlayer::EnsureBuffer(bool draw) {
    int w = 0, h = 0;
    ClientSize(w, h);
    if (w == 0 && root_ && root_->HeaderRead()) {
        const Rect& f = root_->FrameRect();
        w = (f.xmax - f.xmin) / 20;
        h = (f.ymax - f.ymin) / 20;
    }
    // A new client size takes a new buffer.
    if (buffer_.HasBits() && (w != viewWidth_ || h != viewHeight_)) buffer_.FreeBits();
    if (!buffer_.HasBits()) {
        if (w <= 0 || h <= 0) return false;
        buffer_.flags = 1;
        if (!buffer_.Create(w, h)) return false;
        viewWidth_ = w;
        viewHeight_ = h;
        // The view size must be set first because UpdateView reads it. Mode 0 is needed, as mode 1
        // would call back into this method.
        UpdateView(0);
        display_.InvalidateAll();
    }
    if (draw) {
        const std::vector<Rect> painted = display_.Draw(buffer_, highQuality);
        if (!painted.empty()) ShowRects(painted);
    }
    return true;
}

void SPlayer::FreeBuffer() {
    buffer_.FreeBits();
    viewWidth_ = viewHeight_ = -1;
    // A new buffer holds nothing of the old picture, so the whole area must be drawn again.
    display_.InvalidateAll();
}

void SPlayer::Repaint() {
    display_.InvalidateAll();
    UpdateScreen();
}

void SPlayer::UpdateScreen() { EnsureBuffer(true); }

}  // namespace swf
