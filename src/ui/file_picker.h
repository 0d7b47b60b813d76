#pragma once
// The file picker: a window listing the subdirectories (marked with a
// trailing "/", ".." first to go up) and then the files of a directory that
// match a mask, both sorted without regard to case. Enter on a directory
// enters it, Enter on a file picks it, Esc cancels. Typed characters build a
// prefix and highlight the first entry that starts with it, as file managers
// do; a pause of a second or Backspace starts the prefix afresh. Names
// beginning with "." are not listed.
// Also the file helpers the program needs around it.
#include "ui/pick_list.h"
#include "ui/toolkit.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nodlux {

enum class PickFileStatus {
    Chosen,    // name is the full path of the picked file
    Cancelled, // Esc
    // The directory cannot be read, or neither an entered one nor the one
    // the picker was in.
    Unreadable,
};

struct PickFileResult {
    PickFileStatus status = PickFileStatus::Cancelled;
    std::filesystem::path name; // empty unless a file was picked
};

// The picker's frame; the list takes the rows inside it, one entry a row.
struct FilePickerWindow {
    int x1 = 18, y1 = 4, x2 = 62, y2 = 21;
    int innerWidth() const { return x2 - x1 - 1; }
    int rows() const { return y2 - y1 - 1; }
};

struct FilePickerOptions {
    ListColours colours{colour::kWhite, colour::kRed, colour::kBlack, colour::kLightGrey,
                        colour::kWhite};
    // Where a directory that cannot be read is reported, until a key.
    int messageRow = 25;
    std::uint8_t messageFg = colour::kWhite, messageBg = colour::kRed;
    FilePickerWindow window;
};

// Starts in directory, reporting a directory that cannot be read. A directory
// with nothing to pick says so in the window. The screen is given back.
PickFileResult PickFile(Toolkit& toolkit, std::string_view mask,
                        const std::filesystem::path& directory,
                        const FilePickerOptions& options = {});

// The picker in its parts: the listing of a directory, the picker's state,
// its drawing and what one key does. PickFile is the loop over them; it reads
// the directories and reports those that cannot be read.

struct FilePickerEntry {
    std::string name;
    bool directory = false;
    bool parent = false; // the ".." entry
};

struct DirectoryListing {
    std::vector<FilePickerEntry> entries; // "..", the directories, the files
    bool hasFiles = false;                // whether any file matches the mask
};

// The listing of dir, or empty when it cannot be read.
[[nodiscard]] std::optional<DirectoryListing> ReadPickerDirectory(const std::filesystem::path& dir,
                                                                  std::string_view mask);

struct FilePickerState {
    std::filesystem::path directory; // absolute and normal, named on the top frame
    DirectoryListing listing;
    std::string mask; // named on the bottom frame when no file matches it
    FilePickerWindow window;
    int current = 0;   // the highlighted entry, from 0
    int top = 0;       // the entry on the window's first row, so that current is in view
    std::string typed; // the prefix typed so far, which the highlighted entry starts with
};

// The pause after which typed characters start a new prefix.
inline constexpr int kTypeAheadPauseMs = 1000;

// What one key did.
struct FilePickerStep {
    enum class Outcome {
        Stay,          // nothing changed
        Moved,         // another entry is highlighted
        Chosen,        // path is the picked file
        Cancelled,     // Esc
        OpenDirectory, // Enter on a directory: path is the one to enter
    };
    Outcome outcome = Outcome::Stay;
    std::filesystem::path path;
    bool parent = false; // OpenDirectory goes up through ".."
};

// Up, Down, PgUp, PgDn, Home and End move the highlight. A printable
// character is added to the typed prefix and the first entry starting with it
// (case ignored) is highlighted; one that no entry continues is not added,
// except that the same letter again goes on to the next entry starting with
// it. Backspace empties the prefix, as does any other key. Enter picks a file
// or asks to open a directory, Esc cancels.
FilePickerStep FilePickerKey(FilePickerState& state, int key);

// The frame with the directory on it, the entries in view (the highlighted
// one in the highlight colours) and, on the bottom frame, where the highlight
// is in a list longer than the window or that no file matches the mask.
void DrawFilePicker(Toolkit& toolkit, const FilePickerState& state, const ListColours& colours);

// Whether a file name matches a mask of "*" (any run) and "?" (any one
// character), ignoring the case of ASCII letters: "*.CIR" matches filter.cir.
bool MaskMatches(std::string_view name, std::string_view mask);

} // namespace nodlux
