// The picture sets of the program, built from picture manifests.
//
// Pictures are resources of the project: PNG files in a folder with a file
// "manifest.txt" that lists one picture set per line:
//
//   # class        set  file            width height frames orientations inset [key=value ...]
//   CResistor      101  resistor.png    16    48     1      0x55         1     terminals=2
//   -              20   explosion.png   32    32     5      1            1
//
// The class is the part class whose pictures these are ("-" for sets that
// several parts share); the set id is unique among all sets; the file holds
// the frames of orientation 0 side by side; width and height are those of
// one frame; orientations is the allowed-orientation mask (decimal or 0x
// hex); inset is the mark inset (1, or 0 for a picture without border).
// Optional keys: rotation=<kind> (row of the nudge table), pictorial=<set>
// (the pictorial alternate), terminals=<n> (how many terminal marks the
// picture carries; checked by the tests) and o1= ... o7=<file> (a picture
// of its own for that orientation). '#' starts a comment.
//
// Where the program finds its pictures: the folder named by the
// environment variable VEXO_PICTURES when it is set, else the folder
// resources/pictures of the source tree the program was built from (its
// path is compiled in). Further manifests (the tests' pictures) can be
// added at run time.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/visual/visual.h"

// Reads the lines of a manifest; its files are taken from `directory`.
// False, with the line and reason in `error`, when a line is not one.
bool ParsePictureManifest(std::string_view text, const std::string& directory, const std::string& name,
                          std::vector<CVisualDescription>* out, std::string* error);

// The folder of the program's pictures.
std::string GetPicturesDirectory();

class CPictureLibrary {
public:
    // The program's library. The program's manifest is read when a set is
    // first asked for.
    static CPictureLibrary& Instance();

    // Adds the sets of the manifest in a folder. Refused (nothing added)
    // when the manifest cannot be read or names a set id or class that is
    // already known; a folder already added is not added again.
    bool AddManifest(const std::string& directory, std::string* error = nullptr);

    // The set of an id, or of a class, or null.
    CVisual* FindSet(int setId);
    CVisual* FindClass(std::string_view className);

    // Every set known, in manifest order (the program's manifest first).
    std::vector<CVisual*> AllSets();
    // Problems met while reading the program's manifest.
    const std::string& GetError() const { return error_; }

private:
    void EnsureProgramManifest();
    bool ReadManifest(const std::string& directory, std::string* error);

    std::vector<std::unique_ptr<CVisual>> sets_;
    // The sets by id and by class.
    std::unordered_map<int, CVisual*> byId_;
    std::map<std::string, CVisual*, std::less<>> byClass_;
    std::vector<std::string> directories_;
    bool programManifestTried_ = false;
    std::string error_;
};
