/*
 * Reads picture manifests into CVisual objects and finds those objects by set id or class name.
 * The lookups and AddManifest first call EnsureProgramManifest, so the program's own sets come
 * before added ones. ReadManifest parses the whole text into a temporary list and checks it
 * against the known sets before it changes the library, so a refused manifest leaves nothing
 * behind. sets_ owns the objects, while byId_ and byClass_ hold plain pointers to them; these stay
 * valid when sets_ grows because each object is allocated on its own.
 */
#include "graphics/visual/picture_library.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

#ifndef VEXO_PICTURES_DIR
#define VEXO_PICTURES_DIR "resources/pictures"
#endif

namespace {
constexpr size_t kMaxManifestBytes = 1 << 20;

// Splits at blanks into views of the line, so the text behind them must outlive the tokens. A
// carriage return counts as a blank, which lets files with CRLF line ends parse the same way.
void Tokens(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
}

// Succeeds only when the whole token is a number: 0x55 gives 85, while 12a and a bare 0x are
// refused. A minus sign is accepted, so callers check the range. On failure *value is untouched.
bool ParseNumber(std::string_view t, int64_t* value) {
    int base = 10;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t.remove_prefix(2);
    }
    int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
    if (ec != std::errc() || end != t.data() + t.size()) return false;
    *value = v;
    return true;
}

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
}  // namespace

// All or nothing: the sets collect in a local list and reach *out only after the last line has
// passed, so a failure leaves *out as it was.
bool ParsePictureManifest(std::string_view text, const std::string& directory, const std::string& name,
                          std::vector<CVisualDescription>* out, std::string* error) {
    std::vector<CVisualDescription> sets;
    // The ids and classes of the lines so far (the classes as they stand in
    // the text, which outlives the parse).
    std::unordered_set<int> ids;
    std::unordered_set<std::string_view> classes;
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    sets.reserve(lines);
    ids.reserve(lines);
    classes.reserve(lines);
    std::vector<std::string_view> t;
    int lineNumber = 0;
    size_t pos = 0;
    // pos may equal the size once, which gives an empty last line after a final newline; the step
    // to end + 1 then ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Cut before splitting, so a '#' inside a file name or option also starts a comment.
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        Tokens(line, t);
        if (t.empty()) continue;
        const std::string where = name + ":" + std::to_string(lineNumber);
        auto fail = [&](const std::string& why) {
            if (error) *error = where + ": " + why;
            return false;
        };
        if (t.size() < 8) return fail("a picture set needs eight columns");
        CVisualDescription d;
        d.className = t[0] == "-" ? std::string() : std::string(t[0]);
        d.file = std::string(t[2]);
        d.directory = directory;
        d.origin = where;
        int64_t v[6];
        // v holds the set id, width, height, frame count, orientations and inset in that order;
        // columns 0 and 2 are text and stay out.
        const int columns[6] = {1, 3, 4, 5, 6, 7};
        for (int k = 0; k < 6; ++k)
            if (!ParseNumber(t[static_cast<size_t>(columns[k])], &v[k])) return fail("not a number: " + std::string(t[static_cast<size_t>(columns[k])]));
        if (!InRange(v[0], 1, 0x7FFFFFFF)) return fail("the set id must be positive");
        if (!InRange(v[1], 1, kMaxPictureSide) || !InRange(v[2], 1, kMaxPictureSide)) return fail("bad frame size");
        if (!InRange(v[3], 1, kMaxPictureSide)) return fail("bad frame count");
        if (!InRange(v[4], 1, 0xFF)) return fail("the orientations must be a mask of codes 0-7");
        if (!InRange(v[5], 0, 1)) return fail("the mark inset is 0 or 1");
        d.setId = static_cast<int>(v[0]);
        d.frameWidth = static_cast<int>(v[1]);
        d.frameHeight = static_cast<int>(v[2]);
        d.frameCount = static_cast<int>(v[3]);
        // Bit 0 is forced on because the upright picture is the source of the turned ones: 0x54 is
        // stored as 0x55.
        d.orientationMask = static_cast<uint32_t>(v[4]) | 1u;
        d.markInset = static_cast<int>(v[5]);
        for (size_t k = 8; k < t.size(); ++k) {
            size_t eq = t[k].find('=');
            if (eq == std::string_view::npos) return fail("expected key=value: " + std::string(t[k]));
            std::string_view key = t[k].substr(0, eq), value = t[k].substr(eq + 1);
            int64_t n = 0;
            // o1 to o7 choose the slot by their digit, so o3=x.png goes to slot 3. Slot 0 comes
            // from the file column, and o0 is refused as unknown.
            if (key.size() == 2 && key[0] == 'o' && key[1] >= '1' && key[1] <= '7') {
                if (value.empty()) return fail("empty file name");
                d.orientationFiles[static_cast<size_t>(key[1] - '0')] = std::string(value);
            } else if (key == "rotation" && ParseNumber(value, &n) && InRange(n, 0, 19)) {
                d.rotationKind = static_cast<int>(n);
            } else if (key == "pictorial" && ParseNumber(value, &n) && InRange(n, 1, 0x7FFFFFFF)) {
                d.pictorialSetId = static_cast<int>(n);
            } else if (key == "terminals" && ParseNumber(value, &n) && InRange(n, 0, 4 * kMaxPictureSide)) {
                d.terminalCount = static_cast<int>(n);
            } else {
                // A known key with a bad value ends here too, since the number and range tests are
                // part of its condition: rotation=20 fails at InRange.
                return fail("unknown or bad option: " + std::string(t[k]));
            }
        }
        // The earlier lines are looked through only when one of them has
        // the set id or the class, to name the first such line's clash.
        const bool idSeen = !ids.insert(d.setId).second;
        const bool classSeen = !d.className.empty() && !classes.insert(t[0]).second;
        if (idSeen || classSeen)
            for (const CVisualDescription& other : sets) {
                if (other.setId == d.setId) return fail("set id used twice: " + std::to_string(d.setId));
                if (!d.className.empty() && other.className == d.className)
                    return fail("class named twice: " + d.className);
            }
        sets.push_back(std::move(d));
    }
    if (out) *out = std::move(sets);
    return true;
}

std::string GetPicturesDirectory() {
    if (const char* env = std::getenv("VEXO_PICTURES"); env && *env) return env;
    return VEXO_PICTURES_DIR;
}

CPictureLibrary& CPictureLibrary::Instance() {
    static CPictureLibrary library;
    return library;
}

bool CPictureLibrary::AddManifest(const std::string& directory, std::string* error) {
    EnsureProgramManifest();
    return ReadManifest(directory, error);
}

bool CPictureLibrary::ReadManifest(const std::string& directory, std::string* error) {
    std::error_code ec;
    // The resolved path lets two spellings of one folder count as the same; if it cannot be
    // resolved, the spelling given is the key.
    std::string key = std::filesystem::weakly_canonical(directory, ec).string();
    if (ec) key = directory;
    for (const std::string& d : directories_)
        if (d == key) return true;
    const std::string path = directory + "/manifest.txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    // Read as it comes, up to one byte past the limit (a buffer of the
    // limit's size would be cleared first, which costs more than the read).
    std::string text;
    char chunk[16384];
    // The last short read puts the stream in a failed state yet delivers bytes, so the loop tests
    // gcount() and not the stream.
    while (text.size() <= kMaxManifestBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxManifestBytes) {
        if (error) *error = path + ": too large";
        return false;
    }
    std::vector<CVisualDescription> sets;
    if (!ParsePictureManifest(text, directory, path, &sets, error)) return false;
    for (const CVisualDescription& d : sets)
        for (const auto& known : sets_) {
            if (known->GetDescription().setId == d.setId) {
                if (error) *error = d.origin + ": set id already known: " + std::to_string(d.setId);
                return false;
            }
            if (!d.className.empty() && known->GetDescription().className == d.className) {
                if (error) *error = d.origin + ": class already has pictures: " + d.className;
                return false;
            }
        }
    // Sets from this index on are the new ones. Only they get their alternate linked below, but
    // the search runs over all sets, so a line may name a set further down its own manifest.
    const size_t first = sets_.size();
    for (CVisualDescription& d : sets) {
        sets_.push_back(std::make_unique<CVisual>(std::move(d)));
        CVisual* added = sets_.back().get();
        byId_.emplace(added->GetDescription().setId, added);
        if (!added->GetDescription().className.empty()) byClass_.emplace(added->GetDescription().className, added);
    }
    // Pictorial alternates may name sets of any manifest read so far.
    for (size_t i = first; i < sets_.size(); ++i)
        if (int alt = sets_[i]->GetDescription().pictorialSetId)
            for (const auto& s : sets_)
                if (s->GetDescription().setId == alt && s.get() != sets_[i].get()) sets_[i]->SetPictorial(s.get());
    // Recorded only after success, so a folder that failed can be tried again.
    directories_.push_back(key);
    return true;
}

// The flag is set before the read, so a failed attempt is not repeated and its reason stays in
// error_.
void CPictureLibrary::EnsureProgramManifest() {
    if (programManifestTried_) return;
    programManifestTried_ = true;
    ReadManifest(GetPicturesDirectory(), &error_);
}

CVisual* CPictureLibrary::FindSet(int setId) {
    EnsureProgramManifest();
    const auto found = byId_.find(setId);
    return found == byId_.end() ? nullptr : found->second;
}

CVisual* CPictureLibrary::FindClass(std::string_view className) {
    EnsureProgramManifest();
    if (className.empty()) return nullptr;
    const auto found = byClass_.find(className);
    return found == byClass_.end() ? nullptr : found->second;
}

std::vector<CVisual*> CPictureLibrary::AllSets() {
    EnsureProgramManifest();
    std::vector<CVisual*> out;
    for (const auto& s : sets_) out.push_back(s.get());
    return out;
}
