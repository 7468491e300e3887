// URL requests of movies: FSCommands, loading movies and variables into
// levels and sprites, and requests passed to the platform.
#include <algorithm>
#include <new>

#include "swf/player.h"

namespace swf {

namespace {

// Only the letters A to Z are folded, so the result does not depend on the locale. A text shorter
// than the word does not match.
bool StartsNoCase(std::string_view text, std::string_view word) {
    if (text.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        char w = word[i];
        if (w >= 'A' && w <= 'Z') w = static_cast<char>(w - 'A' + 'a');
        if (c != w) return false;
    }
    return true;
}

}  // namespace

void SPlayer::GetURLRequest(const std::string& url, const std::string& target, const std::string& post, int flags) {
    if (StartsNoCase(url, "FSCommand:")) {
        // Skips the 10 characters of the prefix: "fscommand:quit" passes on "quit", with the
        // target as its argument.
        HandleFSCommand(url.substr(10), target);
        return;
    }
    size_t used = 0;
    int level = ParseLevelName(target, &used);
    // The level name must fill the whole target; with anything after it, the target counts as a
    // window name.
    if (level >= 0 && used != target.size()) level = -1;
    if (level < 0 && !(flags & kUrlSpriteTarget)) {
        // A request for a browser window: resolved and passed on.
        SendRequest(url, target.empty() ? "_self" : target, post, nullptr);
        return;
    }
    LoadInto(url, level, post, (flags & kUrlSpriteTarget) ? target : std::string(), flags);
}

// Loads a movie or variables into a level or a sprite. What was there is removed before the
// request is sent, but only for movies: variables join what is already loaded.
void SPlayer::LoadInto(const std::string& url, int level, const std::string& post, const std::string& target,
                       int flags) {
    LoadRequest request;
    request.variables = (flags & kUrlLoadVariables) != 0;
    if (flags & kUrlSpriteTarget) {
        Timeline* s = ResolveSprite(root_.get(), target);
        if (!s) return;
        if (s->IsLevelRoot() && s->Object() && s->Object()->parent == display_.Root()) {
            // The path names a level: load there.
            request.level = s->Level();
            if (!request.variables) UnloadLevel(request.level);
        } else {
            // The path is taken before ClearSprite, which may replace the sprite; s is not used
            // after that.
            request.path = TargetPath(s);
            if (!request.variables) ClearSprite(s);
        }
    } else {
        if (level < 0) return;
        // Loading an empty URL as a movie means unloading the level, and no request is sent.
        if (url.empty() && !request.variables) {
            UnloadLevel(level);
            return;
        }
        request.level = level;
        if (!request.variables && level != 0) UnloadLevel(level);
    }
    if (request.level == 0 && !request.variables) firstStreamIsRoot_ = false;
    SendRequest(url, target, post, &request);
}

// A sprite that a movie will load into shows nothing meanwhile: an empty
// sprite takes its place, depth, matrix, colour, ratio and name.
void SPlayer::ClearSprite(Timeline* sprite) {
    DisplayObject* o = sprite ? sprite->Object() : nullptr;
    // The roots of levels are not replaced here; LoadInto unloads those as levels.
    if (!o || !o->parent || o->parent == display_.Root()) return;
    Timeline* owner = o->parent->timeline ? o->parent->timeline->Root() : nullptr;
    if (!owner) return;
    auto* empty = new (std::nothrow) Character;
    // If memory runs out, the old sprite simply stays in view while the new movie loads.
    if (!empty) return;
    empty->id = kObjectCharacterId;
    empty->type = kCharSprite;
    empty->owner = owner;
    empty->frameCount = 0;
    // The new character is deleted here only when ReplaceObject refuses it; after a success it
    // must not be.
    if (!ReplaceObject(o, empty)) delete empty;
}

// A null request marks a URL meant for a browser window rather than for a level or sprite. Empty
// post data selects a plain GET.
void SPlayer::SendRequest(const std::string& url, const std::string& target, const std::string& post,
                          const LoadRequest* request) {
    if (post.empty()) {
        PlatformGetURL(url, target, request);
        return;
    }
    // The headers travel in front of the body, parted from it by a blank line. The length counts
    // the body alone, not the final line feed: "a=1" is sent with a length of 3.
    const std::string data = "Content-type: application/x-www-form-urlencoded\nContent-length: " +
                             std::to_string(post.size()) + "\n\n" + post + "\n";
    PlatformPostURL(url, target, data, request);
}

}  // namespace swf
