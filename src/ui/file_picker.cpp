/*
 * Lets the user walk through directories and pick a file that matches a mask. PickFile reads a
 * key, FilePickerKey turns it into a new highlight or a step for the caller, and a step into a
 * directory goes to EnterDirectory, which reads the new listing. FilePickerState carries the
 * listing, the highlight, the scroll position and the typed prefix between them, and
 * DrawFilePicker paints from it without changing it. The highlight is kept inside the list and the
 * scroll position is adjusted after it, which Enter and the drawing rely on.
 */
#include "ui/file_picker.h"

#include "ui/keys.h"
#include "ui/screen_cells.h"

#include "text/letter_case.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <system_error>
#include <vector>

namespace nodlux {

namespace fs = std::filesystem;

namespace {

// Absolute and normal, without a trailing separator (except at the root), so
// that ".." is the parent directory.
fs::path Normalised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    absolute = absolute.lexically_normal();
    // "/home/x/" has an empty filename after normalising, and its parent_path is "/home/x". The
    // root has no relative part and is left alone.
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
    return absolute;
}

// A path cut at its start, so that its last names stay in view.
std::u32string FitFromLeft(std::u32string_view text, int width) {
    if (static_cast<int>(text.size()) <= width) return std::u32string(text);
    if (width <= 0) return {};
    std::u32string cut(1, kCutMark);
    // The mark takes one cell of the width: at width 8 it is followed by the last 7 characters.
    cut += text.substr(text.size() - static_cast<std::size_t>(width - 1));
    return cut;
}

void ReportUnreadable(Toolkit& toolkit, const fs::path& dir, const FilePickerOptions& options) {
    const std::u32string head = U"Cannot read directory ", tail = U" - press any key";
    std::u32string text = head;
    text += FitFromLeft(DecodeUtf8(dir.string()),
                        kScreenColumns - static_cast<int>(head.size() + tail.size()));
    text += tail;
    const int row = options.messageRow;
    // Taken before the row is cleared, so that it holds what stood there.
    SavedRow saved(toolkit.terminal(), row);
    toolkit.ClearRow(row, options.messageFg, options.messageBg);
    // Columns count from 1: a text 20 cells shorter than the screen starts at column 11.
    PutCells(toolkit, (kScreenColumns - static_cast<int>(text.size())) / 2 + 1, row,
             options.messageFg, options.messageBg, text);
    toolkit.ReadKeyCode();
}

// The entries as the window shows them (directories with a trailing "/"),
// which is also what the letter jump looks at.
std::vector<std::u32string> ShownNames(const DirectoryListing& listing) {
    std::vector<std::u32string> shown;
    for (const FilePickerEntry& entry : listing.entries)
        shown.push_back(DecodeUtf8(entry.name + (entry.directory ? "/" : "")));
    return shown;
}

void ScrollToCurrent(FilePickerState& state) {
    const int rows = state.window.rows();
    // Moves top as little as brings current into view. With 16 rows and current 20, top may lie
    // from 5 to 20: 0 becomes 5, while 10 stays. The lower limit is held at 0 for a highlight
    // within the first windowful.
    state.top =
        std::clamp(state.top, std::max(0, state.current - rows + 1), std::max(0, state.current));
}

// The highlight moved by a key, kept inside the list.
int MovedHighlight(const FilePickerState& state, int key) {
    const int count = static_cast<int>(state.listing.entries.size());
    const int current = state.current, rows = state.window.rows();
    switch (key) {
    case keys::kUp:
        return std::max(0, current - 1);
    case keys::kDown:
        // In an empty list count - 1 is -1; the outer max turns that into 0, as in the other cases
        // that look at the end of the list.
        return std::max(0, std::min(count - 1, current + 1));
    case keys::kPgUp:
        return std::max(0, current - rows);
    case keys::kPgDn:
        return std::max(0, std::min(count - 1, current + rows));
    case keys::kHome:
        return 0;
    case keys::kEnd:
        return std::max(0, count - 1);
    default:
        return current;
    }
}

bool StartsWithFolded(std::u32string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char32_t ch = text[i];
        // The range test has to come before the cast: U+0161 cut to one byte would pass for "a".
        if (ch >= 0x80 || LowerAscii(static_cast<char>(ch)) != LowerAscii(prefix[i])) return false;
    }
    return true;
}

// The highlight after a typed character: the first entry that starts with
// the longer prefix, or the next one that starts with a letter typed again.
int TypedHighlight(FilePickerState& state, char typed) {
    const std::vector<std::u32string> shown = ShownNames(state.listing);
    // The longer prefix is tried on a copy, so a character that leads nowhere leaves state.typed
    // alone. With alpha, beta and bravo, "b" finds beta and "r" then finds bravo; an "x" after
    // that changes nothing.
    const std::string prefix = state.typed + typed;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (StartsWithFolded(shown[i], prefix)) {
            state.typed = prefix;
            return static_cast<int>(i);
        }
    // After "b", a second "b" makes "bb". If no entry starts with that, the letters are still the
    // same one, so the prefix goes back to "b" and the search moves on from the current entry.
    const bool sameLetter = std::all_of(prefix.begin(), prefix.end(),
                                        [&](char c) { return LowerAscii(c) == LowerAscii(typed); });
    if (!sameLetter) return state.current;
    state.typed = std::string(1, typed);
    return NextStartingWith(shown, state.current, static_cast<unsigned char>(typed));
}

// Enters the directory a step asked for. One that cannot be read is
// reported, and the picker stays where it was if that can still be read;
// false when it cannot.
bool EnterDirectory(Toolkit& toolkit, FilePickerState& state, const FilePickerStep& step,
                    const FilePickerOptions& options) {
    state.typed.clear();
    // Read into a local first: until the new directory has proved readable, state still describes
    // the old one.
    std::optional<DirectoryListing> next = ReadPickerDirectory(step.path, state.mask);
    if (!next) {
        ReportUnreadable(toolkit, step.path, options);
        std::optional<DirectoryListing> again = ReadPickerDirectory(state.directory, state.mask);
        if (!again) return false;
        state.listing = std::move(*again);
        // The old directory may have shrunk since it was last read: a highlight at 7 in a list now
        // 4 long goes to 3. For an empty list this gives -1, which the next line makes 0.
        state.current = std::min(state.current, static_cast<int>(state.listing.entries.size()) - 1);
        state.current = std::max(state.current, 0);
        ScrollToCurrent(state);
        return true;
    }
    // Has to be taken before state.directory is replaced; going up uses it to find the entry to
    // highlight.
    const std::string left = state.directory.filename().string();
    state.directory = step.path;
    state.listing = std::move(*next);
    state.current = 0;
    state.top = 0;
    if (step.parent) {
        // Highlight the directory we came out of.
        const std::vector<FilePickerEntry>& entries = state.listing.entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].directory && entries[i].name == left)
                state.current = static_cast<int>(i);
    }
    ScrollToCurrent(state);
    return true;
}

} // namespace

bool MaskMatches(std::string_view name, std::string_view mask) {
    // Greedy match with one point of return for the latest "*".
    std::size_t atName = 0, atMask = 0, starMask = std::string_view::npos, starName = 0;
    while (atName < name.size()) {
        if (atMask < mask.size() &&
            (mask[atMask] == '?' || LowerAscii(mask[atMask]) == LowerAscii(name[atName]))) {
            ++atName;
            ++atMask;
        } else if (atMask < mask.size() && mask[atMask] == '*') {
            starMask = atMask++;
            starName = atName;
        } else if (starMask != std::string_view::npos) {
            // On a mismatch the latest star takes in one more byte and the mask resumes just after
            // it. For "*.cir" against "a.b.cir" the first "." matches, "c" fails on "b", and the
            // match is tried again further on until ".cir" meets the end.
            atMask = starMask + 1;
            atName = ++starName;
        } else {
            return false;
        }
    }
    while (atMask < mask.size() && mask[atMask] == '*') ++atMask;
    // The name is used up, so whatever is left of the mask other than stars is a mismatch: "*.cir"
    // against "a.ci" still wants an "r".
    return atMask == mask.size();
}

std::optional<DirectoryListing> ReadPickerDirectory(const fs::path& dir, std::string_view mask) {
    std::error_code ec;
    std::vector<FilePickerEntry> dirs, files;
    // A failure to open the directory or to step to its next entry sets ec and ends the loop. The
    // entries gathered so far are then dropped below, so a partial listing is not passed off as a
    // whole one.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // Kept apart from ec: an entry whose kind cannot be told is left out without failing the
        // whole listing.
        std::error_code kindError;
        if (it->is_directory(kindError))
            dirs.push_back({name, true, false});
        else if (it->is_regular_file(kindError) && MaskMatches(name, mask))
            files.push_back({name, false, false});
    }
    if (ec) return std::nullopt;
    const auto byName = [](const FilePickerEntry& a, const FilePickerEntry& b) {
        const std::string foldedA = Lower(a.name), foldedB = Lower(b.name);
        // Names that differ only in case fall back to byte order, which fixes their places: README
        // comes before Readme.
        return foldedA != foldedB ? foldedA < foldedB : a.name < b.name;
    };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    DirectoryListing listing;
    // The root has no relative part and so gets no ".." entry.
    if (dir.has_relative_path()) listing.entries.push_back({"..", true, true});
    listing.entries.insert(listing.entries.end(), dirs.begin(), dirs.end());
    listing.entries.insert(listing.entries.end(), files.begin(), files.end());
    listing.hasFiles = !files.empty();
    return listing;
}

// Touches neither the screen nor the file system: opening a directory is handed back as a step,
// and state.directory and the listing stay as they are until the caller acts on it.
FilePickerStep FilePickerKey(FilePickerState& state, int key) {
    using Outcome = FilePickerStep::Outcome;
    if (key == keys::kEsc) return {Outcome::Cancelled, {}, false};
    if (key == keys::kEnter) {
        // Happens at a root with nothing to list; the index below needs at least one entry.
        if (state.listing.entries.empty()) return {};
        const FilePickerEntry& picked =
            state.listing.entries[static_cast<std::size_t>(state.current)];
        if (!picked.directory) return {Outcome::Chosen, state.directory / picked.name, false};
        if (picked.parent) return {Outcome::OpenDirectory, state.directory.parent_path(), true};
        return {Outcome::OpenDirectory, state.directory / picked.name, false};
    }
    const int before = state.current;
    // Codes 33 to 126 extend the prefix. A space falls to the other branch and empties it.
    if (key > ' ' && key < 127) {
        state.current = TypedHighlight(state, static_cast<char>(key));
    } else {
        state.typed.clear();
        state.current = MovedHighlight(state, key);
    }
    ScrollToCurrent(state);
    // Stay speaks of the highlight alone: a letter that continues the name already highlighted
    // lengthens state.typed and still gives Stay.
    return {state.current == before ? Outcome::Stay : Outcome::Moved, {}, false};
}

void DrawFilePicker(Toolkit& toolkit, const FilePickerState& state, const ListColours& colours) {
    const FilePickerWindow& window = state.window;
    const int inner = window.innerWidth(), rows = window.rows();
    const std::vector<std::u32string> shown = ShownNames(state.listing);
    const int count = static_cast<int>(shown.size());
    toolkit.DrawFrame(window.x1, window.y1, window.x2, window.y2, colours.frameFg, colours.bg,
                      FrameStyle::Single);
    std::u32string title = U" ";
    // The two blanks around the path take 2 cells, so the default window, 43 cells inside, leaves
    // it 41.
    title += FitFromLeft(DecodeUtf8(state.directory.string()), inner - 2);
    title += U" ";
    PutCells(toolkit, window.x1 + 1 + (inner - static_cast<int>(title.size())) / 2, window.y1,
             colours.frameFg, colours.bg, title);
    for (int row = 0; row < rows; ++row) {
        const int i = state.top + row;
        // Starts as a full row of blanks so that it covers what an earlier listing left there. The
        // name begins at the second cell and ends before the last.
        std::u32string line(static_cast<std::size_t>(inner), U' ');
        if (i < count) {
            const std::u32string text = FitToWidth(shown[static_cast<std::size_t>(i)], inner - 2);
            std::copy(text.begin(), text.end(), line.begin() + 1);
        } else if (count == 0 && row == 0) {
            const std::u32string text = U"Nothing to pick";
            std::copy(text.begin(), text.end(), line.begin() + 1);
        }
        // The test against count keeps the first row of an empty list, where current is also 0,
        // out of the highlight colours.
        const bool highlighted = i == state.current && i < count;
        PutCells(toolkit, window.x1 + 1, window.y1 + 1 + row,
                 highlighted ? colours.highlightFg : colours.fg,
                 highlighted ? colours.highlightBg : colours.bg, line);
    }
    std::string foot;
    // The missing files are named even when there are directories to show, and then the position
    // is not.
    if (!state.listing.hasFiles)
        foot = " Nothing to pick: no " + state.mask + " files ";
    else if (count > rows)
        foot = " " + IntToText(state.current + 1) + "/" + IntToText(count) + " ";
    if (!foot.empty())
        PutCells(toolkit, window.x1 + 1 + std::max(0, (inner - static_cast<int>(foot.size())) / 2),
                 window.y2, colours.frameFg, colours.bg, FitToWidth(DecodeUtf8(foot), inner));
}

PickFileResult PickFile(Toolkit& toolkit, std::string_view mask, const fs::path& directory,
                        const FilePickerOptions& options) {
    FilePickerState state;
    state.directory = Normalised(directory);
    state.mask = mask;
    state.window = options.window;
    // Read before the window is opened, so this early return has no window to close and no cursor
    // to give back.
    std::optional<DirectoryListing> listing = ReadPickerDirectory(state.directory, mask);
    if (!listing) {
        ReportUnreadable(toolkit, state.directory, options);
        return {PickFileStatus::Unreadable, {}};
    }
    state.listing = std::move(*listing);
    const FilePickerWindow& window = options.window;
    const bool cursorWasVisible = toolkit.terminal().cursorVisible();
    toolkit.OpenWindow(window.x1, window.y1, window.x2, window.y2, options.colours.frameFg,
                       options.colours.bg, FrameStyle::Single);
    toolkit.HideCursor();
    std::optional<PickFileResult> result;
    auto lastKey = toolkit.now();
    while (!result) {
        DrawFilePicker(toolkit, state, options.colours);
        const int key = toolkit.ReadKeyCode();
        // Compares with the time of the key before, and clears the prefix before the new key is
        // handled, so that after a pause the key starts a prefix of its own.
        if (toolkit.now() - lastKey > std::chrono::milliseconds(kTypeAheadPauseMs))
            state.typed.clear();
        lastKey = toolkit.now();
        const FilePickerStep step = FilePickerKey(state, key);
        switch (step.outcome) {
        case FilePickerStep::Outcome::Chosen:
            result = {PickFileStatus::Chosen, step.path};
            break;
        case FilePickerStep::Outcome::Cancelled:
            result = {PickFileStatus::Cancelled, {}};
            break;
        case FilePickerStep::Outcome::OpenDirectory:
            // A refused directory ends the picker only when the one it was in cannot be read again
            // either.
            if (!EnterDirectory(toolkit, state, step, options))
                result = {PickFileStatus::Unreadable, {}};
            break;
        case FilePickerStep::Outcome::Stay:
        case FilePickerStep::Outcome::Moved:
            break;
        }
    }
    // The loop's outcomes all come through here, so the window and the cursor are given back
    // whichever way it ended.
    toolkit.CloseWindow();
    toolkit.terminal().showCursor(cursorWasVisible);
    return *result;
}

} // namespace nodlux
