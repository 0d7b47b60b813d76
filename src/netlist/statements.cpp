#include "netlist/statements.h"

#include "model/file_io.h"
#include "netlist/netlist_text.h"
#include "netlist/output_forms.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include <sys/stat.h>

namespace nodlux::netlist {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxIncludeDepth = 16;
// The statements of the netlist and the files it includes together, a file
// included twice counted twice (as its bytes are): beyond this, or
// kMaxNetlistBytes, the reading stops.
constexpr std::size_t kMaxStatements = 200000;
constexpr std::size_t kMaxWords = 10000; // in one statement

// The line without its comment; the comment after ";" or "$" goes to comment.
std::string StripComment(std::string_view line, std::string& comment) {
    line = Trim(line);
    comment.clear();
    if (!line.empty() && line.front() == '*') return {};
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ';' || (line[i] == '$' && (i == 0 || IsBlank(line[i - 1])))) {
            comment = line.substr(i + 1);
            return std::string(Trim(line.substr(0, i)));
        }
    }
    return std::string(line);
}

// Whether a file's first statement is one that a netlist starts with: a
// dot-command, or an element's name and at least two nodes.
bool StartsNetlist(const std::vector<std::string>& words) {
    const std::string& first = words.front();
    if (first.size() >= 2 && first.front() == '.')
        return std::all_of(first.begin() + 1, first.end(), IsLetter);
    const auto nameCharacter = [](char c) {
        return IsLetter(c) || IsDigit(c) ||
               std::string_view("_-+#!@[]<>|~%&").find(c) != std::string_view::npos;
    };
    return words.size() >= 3 && IsLetter(first.front()) &&
           std::all_of(first.begin(), first.end(), nameCharacter);
}

// Which file a path names, links and other spellings of its path resolved.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

std::string TooLarge() {
    return "the netlist and the files it includes are larger than " +
           std::to_string(kMaxNetlistBytes / (1024 * 1024)) + " MB together";
}

std::string TooMany() {
    return "the netlist and the files it includes hold more than " +
           std::to_string(kMaxStatements) + " statements";
}

// One file as it is read.
struct FileReading {
    fs::path path;
    std::shared_ptr<const std::string> label; // as statements name it
    int source = 0;
    int depth = 0;
    bool titleFirst = false;
    std::string refusal; // before the reason the file is refused for
    bool inControl = false;
    // The .lib section wanted (lower case), empty for the whole file; the
    // section being read, and whether its statements are taken.
    std::string section = {};
    bool inSection = false;
    bool taking = false;
    bool sectionSeen = false; // the section wanted was found
    bool ended = false;       // by .end
    bool started = false;     // its first statement is read
};

class Reader {
  public:
    Reader(Messages& messages, NetlistStatements& read) : messages_(messages), read_(read) {}

    void readNetlist(std::string_view text, const fs::path& path) {
        if (text.size() > kMaxNetlistBytes)
            return stop(path.string() + " is larger than " +
                        std::to_string(kMaxNetlistBytes / (1024 * 1024)) + " MB");
        bytes_ = text.size();
        const std::string name = Quoted(path.filename().string());
        chain_.push_back({IdentityOf(path), {}, name});
        FileReading file{path, std::make_shared<const std::string>(), 0, 0, true, name + ": "};
        readText(text, file);
        chain_.pop_back();
    }

  private:
    struct Open {
        std::optional<FileIdentity> identity;
        std::string section; // of a .lib FILE SECTION
        std::string name;    // as messages name it
    };
    struct Done {
        std::size_t first = 0, last = 0; // its statements, those of its includes too
        std::size_t bytes = 0;           // its own and those of its includes
    };

    void stop(std::string text) {
        messages_.error(std::move(text));
        read_.stopped = true;
    }

    // "a.sp includes itself through b.sp and c.sp", from the open file at index
    // on to the file being read.
    std::string loopText(std::size_t index) const {
        std::string text = chain_[index].name + " includes itself";
        for (std::size_t i = index + 1; i < chain_.size(); ++i)
            text += std::string(i == index + 1           ? " through "
                                : i + 1 == chain_.size() ? " and "
                                                         : ", ") +
                    chain_[i].name;
        return text;
    }

    // The statements of a file read before, once more, unless a limit stops
    // the reading.
    void useAgain(const Done& before, const std::string& where) {
        if (bytes_ + before.bytes > kMaxNetlistBytes) return stop(where + TooLarge());
        if (read_.statements.size() + (before.last - before.first) > kMaxStatements)
            return stop(where + TooMany());
        bytes_ += before.bytes;
        for (std::size_t i = before.first; i < before.last; ++i) {
            Statement again = read_.statements[i];
            read_.statements.push_back(std::move(again));
        }
    }

    void readFile(const fs::path& path, const std::string& label, const Statement& includedBy,
                  int depth, const std::string& section = {}) {
        const std::string where = includedBy.where() +
                                  (section.empty() ? ": .include " : ": .lib ") + Quoted(label) +
                                  (section.empty() ? "" : " " + Quoted(section)) + ": ";
        const std::optional<FileIdentity> identity = IdentityOf(path);
        if (identity) {
            for (std::size_t i = 0; i < chain_.size(); ++i)
                if (chain_[i].identity == identity && chain_[i].section == section)
                    return stop(where + loopText(i));
            const auto found = done_.find({*identity, section});
            if (found != done_.end()) return useAgain(found->second, where);
        }
        if (depth > kMaxIncludeDepth) {
            messages_.error(where + "includes nest deeper than " +
                            std::to_string(kMaxIncludeDepth));
            return;
        }
        const std::size_t room = kMaxNetlistBytes - bytes_;
        const FilePrefix read = ReadFilePrefix(path, room + 1);
        if (!read.error.empty()) {
            messages_.error(where + QuotedIn(read.error, path.filename().string()));
            return;
        }
        if (read.bytes.size() > room) return stop(where + TooLarge());
        read_.files.push_back(path);
        const std::size_t first = read_.statements.size();
        const std::size_t before = bytes_;
        bytes_ += read.bytes.size();
        chain_.push_back({identity, section, Quoted(label)});
        FileReading file{path,
                         std::make_shared<const std::string>(Quoted(label)),
                         static_cast<int>(read_.files.size()),
                         depth,
                         false,
                         where};
        file.section = section;
        readText(read.bytes, file);
        chain_.pop_back();
        if (!section.empty() && !file.sectionSeen && !read_.stopped)
            messages_.error(where + "it has no section " + Quoted(section));
        if (identity && !read_.stopped)
            done_[{*identity, section}] = Done{first, read_.statements.size(), bytes_ - before};
    }

    void include(const Statement& statement, std::string_view word, const FileReading& file) {
        std::string name(Trim(std::string_view(statement.text).substr(word.size())));
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
            name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        if (name.empty()) {
            messages_.error(statement.where() + ": .include names no file");
            return;
        }
        const fs::path included = fs::path(name).is_absolute()
                                      ? fs::path(name)
                                      : file.path.parent_path() / fs::path(name);
        readFile(included, name, statement, file.depth + 1);
    }

    // .lib FILE SECTION reads the section of a library file; .lib SECTION
    // starts one, whose statements are taken only when it is the one wanted.
    void library(const Statement& statement, FileReading& file) {
        const std::vector<std::string> words = Words(statement.text);
        if (words.size() == 2) {
            file.inSection = true;
            file.taking = Lower(words[1]) == file.section;
            file.sectionSeen = file.sectionSeen || file.taking;
            return;
        }
        if (words.size() != 3) {
            messages_.error(statement.where() + ": .lib is .lib FILE SECTION, or .lib SECTION "
                                                "... .endl in a library");
            return;
        }
        if (file.inSection && !file.taking) return;
        std::string name = words[1];
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') &&
            name.back() == name.front())
            name = name.substr(1, name.size() - 2);
        const fs::path included = fs::path(name).is_absolute()
                                      ? fs::path(name)
                                      : file.path.parent_path() / fs::path(name);
        readFile(included, name, statement, file.depth + 1, Lower(words[2]));
    }

    // Whether a statement is passed over for the .lib sections: one in a
    // section not wanted, or outside the section of a library read for one.
    static bool OutsideSection(const FileReading& file) {
        return file.inSection ? !file.taking : !file.section.empty();
    }

    // A statement of the file: kept, or done (.include, .title, .control).
    // False when it ends the file (.end) or stops the reading.
    bool take(Statement statement, FileReading& file) {
        const std::vector<std::string> words = LowerWords(statement.text, 3);
        if (words.empty()) return true;
        if (!file.started && !StartsNetlist(words)) {
            stop(file.refusal + "not a netlist: its line " + std::to_string(statement.line) +
                 " is neither an element nor a dot-command");
            return false;
        }
        file.started = true;
        const std::string& word = words.front();
        if (file.inControl) {
            if (word == ".endc") file.inControl = false;
            if (AsksForOutputs(word, true) && read_.statements.size() < kMaxStatements) {
                statement.control = true;
                read_.statements.push_back(std::move(statement));
            }
            return true;
        }
        if (word == ".control") {
            // Kept for the note of the commands with no meaning here.
            file.inControl = true;
            statement.control = true;
            if (read_.statements.size() < kMaxStatements)
                read_.statements.push_back(std::move(statement));
            return true;
        }
        if (word == ".lib") {
            library(statement, file);
            return true;
        }
        if (word == ".endl") {
            file.inSection = false;
            return true;
        }
        if (OutsideSection(file)) return true;
        if (word == ".end") return false;
        if (word == ".title") {
            read_.title = std::string(Trim(std::string_view(statement.text).substr(6)));
            return true;
        }
        if (word == ".include" || word == ".inc") {
            include(statement, word, file);
            return true;
        }
        if (read_.statements.size() == kMaxStatements) {
            stop(statement.where() + ": " + TooMany());
            return false;
        }
        if (Words(statement.text, kMaxWords + 1).size() > kMaxWords) {
            stop(statement.where() + ": more than " + std::to_string(kMaxWords) +
                 " words in one statement");
            return false;
        }
        read_.statements.push_back(std::move(statement));
        return true;
    }

    // Reads a file's text; a file that is not a netlist is refused with its
    // refusal before the reason, quoting none of its lines.
    void readText(std::string_view text, FileReading& file) {
        std::optional<Statement> pending;
        int number = 0;
        std::size_t start = 0;
        while (!file.ended && !read_.stopped && start <= text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            const std::string_view line = text.substr(start, end - start);
            start = end + 1;
            ++number;
            if (line.find('\0') != std::string_view::npos)
                return stop(file.refusal + "not a netlist: its line " + std::to_string(number) +
                            " holds a NUL byte");
            // A filter library starts with its .subckt line: a statement, no title.
            if (file.titleFirst && number == 1 && Lower(Trim(line).substr(0, 7)) == ".subckt")
                file.titleFirst = false;
            if (file.titleFirst && number == 1) {
                const std::string_view trimmed = Trim(line);
                read_.title = Lower(trimmed.substr(0, 6)) == ".title"
                                  ? std::string(Trim(trimmed.substr(6)))
                                  : std::string(trimmed);
                continue;
            }
            std::string comment;
            std::string stripped = StripComment(line, comment);
            if (stripped.empty()) continue;
            if (stripped.front() == '+') {
                if (pending) {
                    pending->text += " " + stripped.substr(1);
                    pending->comments += " " + comment;
                } else if (!file.inControl) {
                    messages_.error(Statement{"", number, file.label, "", file.source}.where() +
                                    ": a continuation line with no line before it");
                }
                continue;
            }
            if (pending && !take(std::move(*pending), file)) file.ended = true;
            pending = Statement{std::move(stripped), number, file.label, comment, file.source};
        }
        if (pending && !file.ended && !read_.stopped) take(std::move(*pending), file);
    }

    Messages& messages_;
    NetlistStatements& read_;
    std::size_t bytes_ = 0;   // read so far, those of a file used again too
    std::vector<Open> chain_; // the netlist first, the file being read last
    std::map<std::pair<FileIdentity, std::string>, Done> done_; // by file and section
};

} // namespace

NetlistStatements ReadStatements(std::string_view text, const fs::path& path, Messages& messages) {
    NetlistStatements read;
    Reader(messages, read).readNetlist(text, path);
    return read;
}

std::optional<double> CommentedTolerance(std::string_view comments) {
    const std::string lower = Lower(comments);
    const auto found = lower.find("tolerance");
    if (found == std::string::npos) return std::nullopt;
    const char* start = lower.c_str() + found + 9;
    char* end = nullptr;
    const double percent = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    const std::string_view rest = Trim(std::string_view(end));
    if (rest.empty() || rest.front() != '%') return std::nullopt;
    return percent;
}

} // namespace nodlux::netlist
