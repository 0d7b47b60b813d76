/*
 * Turns text typed by a user into paths on this system. ResolveUserPath splits the text at either
 * separator and walks it part by part from a base directory; MatchEntry maps each part onto an
 * entry of the directory reached so far. CompleteFileName works on the text alone and does not
 * look at the disk. Nothing is kept between calls.
 */
#include "model/file_names.h"
#include "text/letter_case.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace nodlux {

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool NameCharacterAllowed(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("!#-@_~").find(c) != std::string_view::npos;
}

// The entry of directory that matches name: itself when it exists, else one
// that differs only in case, else the name as typed.
fs::path MatchEntry(const fs::path& directory, const std::string& name) {
    std::error_code ec;
    if (fs::exists(directory / name, ec)) return directory / name;
    // A missing or unreadable directory sets ec instead of throwing; the loop then ends and the
    // name is returned as typed.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (SameIgnoringCase(candidate, name)) return it->path();
    }
    return directory / name;
}

} // namespace

std::string DirectoryText(const fs::path& directory) {
    std::string text = directory.generic_string();
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

bool CompleteFileName(std::string& name, std::string_view extension) {
    std::size_t partStart = 0;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (IsSeparator(name[i])) partStart = i + 1;
    // The search starts after the last separator, so dots in directory names stay: "a.b/c.d" with
    // extension "x" becomes "a.b/c.x".
    const std::size_t dot = name.find('.', partStart);
    if (dot != std::string::npos) name.erase(dot);
    // A directory with no file name after it names no file.
    const bool valid = (name.empty() || partStart < name.size()) &&
                       std::all_of(name.begin() + static_cast<std::ptrdiff_t>(partStart),
                                   name.end(), NameCharacterAllowed);
    if (!name.empty()) name += "." + std::string(extension);
    return valid;
}

fs::path ResolveUserPath(std::string_view text, const fs::path& base) {
    std::string rest(text);
    fs::path result = base;
    // Both "C:\a" and "C:a" start at the root.
    if (rest.size() >= 2 && std::isalpha(static_cast<unsigned char>(rest[0])) && rest[1] == ':') {
        result = "/";
        rest.erase(0, 2);
    }
    if (!rest.empty() && IsSeparator(rest[0])) result = "/";
    std::string part;
    auto take = [&] {
        if (part.empty() || part == ".") {
        } else if (part == "..") {
            // The parent of "/" is "/", so surplus ".." parts stop at the root.
            result = result.parent_path();
        } else {
            result = MatchEntry(result, part);
        }
        part.clear();
    };
    for (const char c : rest) {
        if (IsSeparator(c))
            take();
        else
            part += c;
    }
    // The last part has no separator after it to trigger take().
    take();
    return result;
}

} // namespace nodlux
