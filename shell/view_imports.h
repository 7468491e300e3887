// What the design view brings in from files: a design added as a module,
// and a new folder for every picture of the design.
#pragma once

#include <functional>
#include <string>

// String ids of the imports' messages.
constexpr int kIdsModuleNotDesign = 36629;  // "Error opening simulation file to add as a module, ..."
constexpr int kIdsPictureFolderFailed = 65100;  // "Failed due to faulty user. Try again with a proper path."
constexpr int kCmdPictureFolder = 37004;
// The folder an empty answer stands for.
constexpr const char* kCommonPicturesFolder = ".\\Pictures\\Common\\";
// Files larger than this are no module (designs are far smaller).
constexpr uint64_t kMaxModuleFileSize = 64u << 20;

// The picture-folder dialog: fills in the folder typed and answers true on
// OK. The desktop installs its dialog; without one the answer is Cancel.
using PictureFolderDialog = std::function<bool(std::string& folder)>;
// Installs the dialog (an empty function: none); answers the previous one.
PictureFolderDialog SetPictureFolderDialog(PictureFolderDialog dialog);
