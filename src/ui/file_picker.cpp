#include "ui/file_picker.h"

#include "ui/keys.h"
#include "ui/screen_cells.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

namespace nodlux {

namespace fs = std::filesystem;

namespace {

// The window: inner columns 19 to 61, rows 5 to 20.
constexpr int kX1 = 18, kY1 = 4, kX2 = 62, kY2 = 21;
constexpr int kInner = kX2 - kX1 - 1;
constexpr int kRows = kY2 - kY1 - 1;

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = FoldAscii(c);
    return out;
}

struct Entry {
    std::string name;
    bool directory = false;
    bool parent = false; // the ".." entry
};

struct Listing {
    std::vector<Entry> entries;
    bool hasFiles = false;
};

// Absolute and normal, without a trailing separator (except at the root), so
// that ".." is the parent directory.
fs::path Normalised(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    a = a.lexically_normal();
    if (!a.has_filename() && a.has_relative_path()) a = a.parent_path();
    return a;
}

std::optional<Listing> ReadDirectory(const fs::path& dir, std::string_view mask) {
    std::error_code ec;
    std::vector<Entry> dirs, files;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code kindError;
        if (it->is_directory(kindError))
            dirs.push_back({name, true, false});
        else if (it->is_regular_file(kindError) && MaskMatches(name, mask))
            files.push_back({name, false, false});
    }
    if (ec) return std::nullopt;
    const auto byName = [](const Entry& a, const Entry& b) {
        const std::string fa = Folded(a.name), fb = Folded(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    };
    std::sort(dirs.begin(), dirs.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    Listing listing;
    if (dir.has_relative_path()) listing.entries.push_back({"..", true, true});
    listing.entries.insert(listing.entries.end(), dirs.begin(), dirs.end());
    listing.entries.insert(listing.entries.end(), files.begin(), files.end());
    listing.hasFiles = !files.empty();
    return listing;
}

// A path cut at its start, so that its last names stay in view.
std::u32string FitFromLeft(std::u32string_view text, int width) {
    if (static_cast<int>(text.size()) <= width) return std::u32string(text);
    if (width <= 0) return {};
    std::u32string cut(1, kCutMark);
    cut += text.substr(text.size() - static_cast<std::size_t>(width - 1));
    return cut;
}

void ReportUnreadable(Toolkit& toolkit, const fs::path& dir, const FilePickerOptions& o) {
    const std::u32string head = U"Cannot read directory ", tail = U" - press any key";
    std::u32string text = head;
    text += FitFromLeft(DecodeUtf8(dir.string()),
                        kScreenColumns - static_cast<int>(head.size() + tail.size()));
    text += tail;
    SavedRow saved(toolkit.terminal(), o.messageRow);
    toolkit.ClearRow(o.messageRow, o.messageFg, o.messageBg);
    PutCells(toolkit, (kScreenColumns - static_cast<int>(text.size())) / 2 + 1, o.messageRow,
             o.messageFg, o.messageBg, text);
    toolkit.ReadKeyCode();
}

} // namespace

bool MaskMatches(std::string_view name, std::string_view mask) {
    // Greedy match with one point of return for the latest "*".
    std::size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || FoldAscii(mask[m]) == FoldAscii(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

bool FileExists(const fs::path& path) {
    std::error_code ec;
    const fs::file_status s = fs::status(path, ec);
    return !ec && fs::exists(s) && !fs::is_directory(s);
}

std::string FileNamePart(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

void PickFile(Toolkit& toolkit, fs::path& name, std::string_view mask, int& status,
              const fs::path& directory, const FilePickerOptions& options) {
    fs::path dir = Normalised(directory);
    std::optional<Listing> listing = ReadDirectory(dir, mask);
    if (!listing) {
        ReportUnreadable(toolkit, dir, options);
        status = kPickFileUnreadable;
        return;
    }
    const ListColours& c = options.colours;
    const bool cursorWasVisible = toolkit.terminal().cursorVisible();
    toolkit.OpenWindow(kX1, kY1, kX2, kY2, c.frameFg, c.bg, 1);
    toolkit.HideCursor();
    const auto finish = [&](int result) {
        toolkit.CloseWindow();
        toolkit.terminal().showCursor(cursorWasVisible);
        status = result;
    };

    int current = 0, top = 0;
    std::vector<std::u32string> shown; // the entries as written, for the letter jump
    const auto draw = [&] {
        const std::vector<Entry>& entries = listing->entries;
        const int count = static_cast<int>(entries.size());
        shown.clear();
        for (const Entry& e : entries)
            shown.push_back(DecodeUtf8(e.name + (e.directory ? "/" : "")));
        top = std::clamp(top, std::max(0, current - kRows + 1), std::max(0, current));
        toolkit.DrawFrame(kX1, kY1, kX2, kY2, c.frameFg, c.bg, 1);
        std::u32string title = U" ";
        title += FitFromLeft(DecodeUtf8(dir.string()), kInner - 2);
        title += U" ";
        PutCells(toolkit, kX1 + 1 + (kInner - static_cast<int>(title.size())) / 2, kY1, c.frameFg,
                 c.bg, title);
        for (int r = 0; r < kRows; ++r) {
            const int i = top + r;
            std::u32string line(static_cast<std::size_t>(kInner), U' ');
            if (i < count) {
                const std::u32string text =
                    FitToWidth(shown[static_cast<std::size_t>(i)], kInner - 2);
                std::copy(text.begin(), text.end(), line.begin() + 1);
            } else if (count == 0 && r == 0) {
                const std::u32string text = U"Nothing to pick";
                std::copy(text.begin(), text.end(), line.begin() + 1);
            }
            const bool highlighted = i == current && i < count;
            PutCells(toolkit, kX1 + 1, kY1 + 1 + r, highlighted ? c.highlightFg : c.fg,
                     highlighted ? c.highlightBg : c.bg, line);
        }
        std::string foot;
        if (!listing->hasFiles)
            foot = " Nothing to pick: no " + std::string(mask) + " files ";
        else if (count > kRows)
            foot = " " + IntToText(current + 1) + "/" + IntToText(count) + " ";
        if (!foot.empty())
            PutCells(toolkit, kX1 + 1 + std::max(0, (kInner - static_cast<int>(foot.size())) / 2),
                     kY2, c.frameFg, c.bg, FitToWidth(DecodeUtf8(foot), kInner));
    };

    for (;;) {
        draw();
        const int count = static_cast<int>(listing->entries.size());
        const int key = toolkit.ReadKeyCode();
        switch (key) {
        case keys::kEsc:
            finish(kPickFileCancelled);
            return;
        case keys::kEnter: {
            if (count == 0) break;
            const Entry picked = listing->entries[static_cast<std::size_t>(current)];
            if (!picked.directory) {
                name = dir / picked.name;
                finish(kPickFileChosen);
                return;
            }
            const fs::path next = picked.parent ? dir.parent_path() : dir / picked.name;
            std::optional<Listing> nextListing = ReadDirectory(next, mask);
            if (!nextListing) {
                ReportUnreadable(toolkit, next, options);
                // Stay where we were, if that can still be read.
                listing = ReadDirectory(dir, mask);
                if (!listing) {
                    finish(kPickFileUnreadable);
                    return;
                }
                current = std::min(current, static_cast<int>(listing->entries.size()) - 1);
                current = std::max(current, 0);
                break;
            }
            const std::string left = dir.filename().string();
            dir = next;
            listing = std::move(nextListing);
            current = 0;
            top = 0;
            if (picked.parent) {
                // Highlight the directory we came out of.
                for (std::size_t i = 0; i < listing->entries.size(); ++i)
                    if (listing->entries[i].directory && listing->entries[i].name == left)
                        current = static_cast<int>(i);
            }
            break;
        }
        case keys::kUp:
            current = std::max(0, current - 1);
            break;
        case keys::kDown:
            current = std::max(0, std::min(count - 1, current + 1));
            break;
        case keys::kPgUp:
            current = std::max(0, current - kRows);
            break;
        case keys::kPgDn:
            current = std::max(0, std::min(count - 1, current + kRows));
            break;
        case keys::kHome:
            current = 0;
            break;
        case keys::kEnd:
            current = std::max(0, count - 1);
            break;
        default:
            current = NextStartingWith(shown, current, key);
            break;
        }
    }
}

} // namespace nodlux
