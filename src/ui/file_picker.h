#pragma once
// The file picker: a window listing the subdirectories (marked with a
// trailing "/", ".." first to go up) and then the files of a directory that
// match a mask, both sorted without regard to case. Enter on a directory
// enters it, Enter on a file picks it, Esc cancels; typing a letter jumps to
// the next entry starting with it. Names beginning with "." are not listed.
// Also the file helpers the program needs around it.
#include "ui/pick_list.h"
#include "ui/toolkit.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace nodlux {

inline constexpr int kPickFileChosen = 0;
inline constexpr int kPickFileCancelled = 1;
inline constexpr int kPickFileUnreadable = 2;

struct FilePickerOptions {
    ListColours colours{colour::kWhite, colour::kRed, colour::kBlack, colour::kLightGrey,
                        colour::kWhite};
    // Where a directory that cannot be read is reported, until a key.
    int messageRow = 25;
    std::uint8_t messageFg = colour::kWhite, messageBg = colour::kRed;
};

// Starts in directory. status: kPickFileChosen with name the full path of the
// picked file; kPickFileCancelled after Esc; kPickFileUnreadable when the
// directory (or the one the picker was in when an entered one failed) cannot
// be read. name is left alone unless a file is picked. A directory with
// nothing to pick says so in the window. The screen is given back.
void PickFile(Toolkit& toolkit, std::filesystem::path& name, std::string_view mask, int& status,
              const std::filesystem::path& directory, const FilePickerOptions& options = {});

// Whether a file name matches a mask of "*" (any run) and "?" (any one
// character), ignoring the case of ASCII letters: "*.CIR" matches filter.cir.
bool MaskMatches(std::string_view name, std::string_view mask);

// Whether path names an existing file that is not a directory.
bool FileExists(const std::filesystem::path& path);

// The part of a path after its last "/", "\" or drive colon: "FILTER.CIR" of
// "C:\WORK\FILTER.CIR" and of "/home/u/FILTER.CIR".
std::string FileNamePart(std::string_view path);

} // namespace nodlux
