// The random-key soak: the real program (the binary of this build, so under
// the sanitizers in the sanitizer build) in tmux at 80 x 25, typed at with
// seeded random keys for a while. What it types depends on what the screen
// shows, so that it gets everywhere: every menu and form, loading the
// fixtures (the damaged ones too) and saving them, analysing, the tables, the
// results file, the printer and the graphs. It must not crash, hang, write
// outside its directory or leave a circuit file that does not load, and in
// the end File, Quit must end it with exit status 0.
//
//   NODLUX_SOAK_SECONDS  how long to type (25 by default); set, the soak is a
//                        long search and takes a new random seed each time
//   NODLUX_SOAK_SEED     the seed; a failing soak prints the one it used
//
// The short soak of every test run types from a fixed seed, so that it does
// not fail one run in many for a reason nobody sees again.
//   NODLUX_SOAK_TRACE    set: every action is printed with the screen's top line
#include "e2e/tmux_session.h"
#include "model/circuit_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace nodlux {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Screen = std::vector<std::string>;

int SoakSeconds() {
    const char* text = std::getenv("NODLUX_SOAK_SECONDS");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 25;
}

// One whose 25 s reach nearly every place and menu item.
constexpr std::uint64_t kShortSoakSeed = 5;

std::uint64_t SoakSeed() {
    if (const char* text = std::getenv("NODLUX_SOAK_SEED")) return std::strtoull(text, nullptr, 10);
    if (std::getenv("NODLUX_SOAK_SECONDS") != nullptr) return std::random_device{}();
    return kShortSoakSeed;
}

bool Shows(const Screen& screen, std::string_view text) {
    return std::any_of(screen.begin(), screen.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

std::string Text(const Screen& screen) {
    std::string all;
    for (const std::string& line : screen) all += line + "\n";
    return all;
}

// A key as tmux names it ("Enter", "F10", "BSpace") or text typed as it is.
struct Key {
    std::string name;
    bool text = false;
};
using Action = std::vector<Key>;

Key Named(std::string name) {
    return {std::move(name), false};
}
Key Typed(std::string text) {
    return {std::move(text), true};
}

// What the screen asks for, by the texts the program shows.
enum class Context {
    FilePrompt,
    Picker,
    SweepForm,
    ComponentForm,
    ComponentMenu,
    YesNo,
    Description,
    OutputNode,
    Impedance,
    AnyKey,
    Menu,
    Other,
};

Context Classify(const Screen& screen) {
    const std::string top = screen.empty() ? std::string() : screen.front();
    if (Shows(screen, "Enter FileName:")) return Context::FilePrompt;
    if ((top.find("Load a Circuit File") != std::string::npos ||
         top.find("Load a Model File") != std::string::npos) &&
        Shows(screen, "┌"))
        return Context::Picker;
    if (Shows(screen, "No of Tolerance Passes")) return Context::SweepForm;
    if (Shows(screen, " F10 to Quit ")) return Context::ComponentForm;
    if (Shows(screen, "  Resistor") && Shows(screen, "  Xformer")) return Context::ComponentMenu;
    if (Shows(screen, "(y)/n") || Shows(screen, "Overwrite?") || Shows(screen, "Load Model File"))
        return Context::YesNo;
    if (Shows(screen, "Enter Circuit Description:")) return Context::Description;
    if (Shows(screen, "Output node No?")) return Context::OutputNode;
    if (Shows(screen, "Referance Impedance") || Shows(screen, "Enter Reference z0"))
        return Context::Impedance;
    if (Shows(screen, "ress Any Key") || Shows(screen, "ress SpaceBar") ||
        Shows(screen, "press any key"))
        return Context::AnyKey;
    if (top.find(" File  Modify  Config") != std::string::npos) return Context::Menu;
    return Context::Other;
}

// Places and screens the soak must reach, by a text each shows.
const std::map<std::string, std::string> kMarks = {
    {"the title screen", "Circuit Constraints"},
    {"File, Load", "Load a Circuit File"},
    {"a circuit loaded", "No of components"},
    {"File, Save", "SAVE CIRCUIT"},
    {"File, New", "New Circuit "},
    {"the file-name prompt", "Enter FileName:"},
    {"Modify, Add", "Add Modification"},
    {"Modify, Change", "Change Modification"},
    {"Modify, Delete", "Delete Modification"},
    {"Modify, Replace", "Replace Modifications"},
    {"Modify, Name", "Enter Circuit Description:"},
    {"Modify, Output", "Output node No?"},
    {"a component form", " F10 to Quit "},
    {"the component menu", "  Xformer"},
    {"Config, Generator", "Set Up Input Reference"},
    {"Config, Load", "Set Up Output Reference"},
    {"Data", "List Data"},
    {"the sweep form", "No of Tolerance Passes"},
    {"the transmission table", "Transmission Results"},
    {"the impedance table", "Impedance Results"},
    {"Results, File", "Storing Transmission Results"},
    {"Results, Print", "Printing Transmission Results"},
    {"Results, Export", "Export Results"},
    {"a graph", "vs Frequency"},
    {"a model file", "Load a Model File"},
};
// Those a short soak must have reached (it may run on a busy machine); a
// long one (five minutes or more) must have reached every one and picked
// every menu item.
const std::set<std::string> kMustReach = {"File, Load", "a circuit loaded"};
constexpr int kLongSoakSeconds = 300;

class KeyTyper {
  public:
    explicit KeyTyper(std::uint64_t seed) : rng_(seed) {}

    Action plan(Context context, const Screen& screen, const std::string& sandboxName) {
        // What the program holds, as far as the screens told: the menu is
        // weighted towards what can be done with it.
        if (Shows(screen, "No of components")) circuit_ = true;
        if (Shows(screen, "Transmission Results for") || Shows(screen, "Frequency(Hz)"))
            results_ = true;
        if (Shows(screen, "New Circuit ") || Shows(screen, "Please Wait. Loading"))
            results_ = false;
        switch (context) {
        case Context::FilePrompt:
            return fileName();
        case Context::Picker:
            return pick(screen, sandboxName);
        case Context::SweepForm:
            return sweepForm();
        case Context::ComponentForm:
            return componentForm();
        case Context::ComponentMenu:
            return oneOf({{Typed(any("RCITOFLXSrcitoflxs"))},
                          {Typed(any("RCITOFLXS"))},
                          {Named("Down"), Named("Down"), Named("Enter")},
                          {Named("Escape")}});
        case Context::YesNo:
            return oneOf({{Typed("y")},
                          {Typed("n")},
                          {Typed("Y")},
                          {Named("Enter")},
                          {Named("Escape")},
                          {Named("Right"), Named("Enter")}});
        case Context::Description:
            return withEnter(oneOf({{Typed("Soak circuit")},
                                    {Typed("A description far longer than thirty characters")},
                                    {Typed("")},
                                    {Named("Escape")}}));
        case Context::OutputNode:
            return withEnter({Named("BSpace"), Named("BSpace"), Named("BSpace"),
                              Typed(pickText({"1", "2", "3", "5", "10", "0", "101", "x", ""}))});
        case Context::Impedance:
            return withEnter({Typed(
                pickText({"50", "75", "1M", "1m", "-75", "0", "600", "", "x", "1E30", "4K7"}))});
        case Context::AnyKey:
            return chance(0.7) ? Action{Typed(" ")} : noise(1);
        case Context::Menu:
            return menu();
        case Context::Other:
            return oneOf({{Typed(" ")},
                          {Named("Escape")},
                          {Typed("h")},
                          {Named("Down"), Named("Enter")},
                          noise(3)});
        }
        return noise(1);
    }

    // Random keys of every kind but those that commit or move the cursor
    // back into a text: no Enter (a name is only ever committed by the
    // file-name action, which types it whole), no Backspace, Delete, Left or
    // Home, so that typed text can only be added at the end of a prompt. No
    // q either: File, Quit comes from the menu picks, and seldom.
    Action noise(int count) {
        static const char* const kNamed[] = {"Escape", "F10",   "Tab",   "BTab",  "Up",
                                             "Down",   "Right", "PPage", "NPage", "F1"};
        Action keys;
        for (int i = 0; i < count; ++i) {
            if (chance(0.4))
                keys.push_back(Named(kNamed[below(std::size(kNamed))]));
            else
                keys.push_back(Typed(any("abcdefghijklmnoprstuvwxyz0123456789 .-KMGunpyYN")));
        }
        return keys;
    }

  private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    std::size_t below(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng_);
    }
    std::string any(std::string_view characters) {
        return std::string(1, characters[below(characters.size())]);
    }
    std::string pickText(std::initializer_list<const char*> texts) {
        return *(texts.begin() + below(texts.size()));
    }
    Action oneOf(std::initializer_list<Action> actions) {
        return *(actions.begin() + below(actions.size()));
    }
    static Action withEnter(Action keys) {
        if (keys.empty() || keys.back().name != "Escape") keys.push_back(Named("Enter"));
        return keys;
    }
    // Empties a field or prompt of up to `count` characters, from its start.
    static void clear(Action& keys, int count) {
        keys.push_back(Named("Home"));
        for (int i = 0; i < count; ++i) keys.push_back(Named("DC"));
    }

    Action menu() {
        // Heading and item letters, weighted towards the work that needs a
        // circuit and results.
        static const struct {
            const char* keys;
            int weight;
        } kPicks[] = {{"fl", 14}, {"fs", 6}, {"fn", 3}, {"fq", 1}, {"ma", 5}, {"mc", 5}, {"md", 3},
                      {"mn", 2},  {"mo", 2}, {"mr", 3}, {"cf", 2}, {"cg", 2}, {"cl", 2}, {"cr", 2},
                      {"ci", 2},  {"cs", 2}, {"ct", 2}, {"cb", 1}, {"dd", 4}, {"dp", 2}, {"a", 16},
                      {"rd", 4},  {"rf", 4}, {"rp", 3}, {"re", 3}, {"g", 9}};
        if (chance(0.1)) return {Named("Escape")};
        if (chance(0.1)) {
            Action keys;
            for (int i = 0, n = 1 + static_cast<int>(below(4)); i < n; ++i)
                keys.push_back(Named(chance(0.5) ? "Right" : "Down"));
            keys.push_back(Named("Enter"));
            return keys;
        }
        const auto weight = [&](const char* keys, int share) {
            const bool needsCircuit = keys[0] == 'm' || keys[0] == 'd' || keys[0] == 'a' ||
                                      std::string_view(keys) == "fs";
            const bool needsResults = keys[0] == 'r' || keys[0] == 'g';
            if (needsResults && !results_) return std::max(1, share / 4);
            if (needsCircuit && !circuit_) return std::max(1, share / 4);
            if (std::string_view(keys) == "fl" && !circuit_) return 4 * share;
            if (std::string_view(keys) == "a" && !results_) return 2 * share;
            return share;
        };
        int total = 0;
        for (const auto& pick : kPicks) total += weight(pick.keys, pick.weight);
        int at = static_cast<int>(below(static_cast<std::size_t>(total)));
        for (const auto& pick : kPicks) {
            const int share = weight(pick.keys, pick.weight);
            if (at < share) {
                picked_.insert(pick.keys);
                Action keys;
                for (const char* c = pick.keys; *c != '\0'; ++c)
                    keys.push_back(Typed(std::string(1, *c)));
                return keys;
            }
            at -= share;
        }
        return {Typed("a")};
    }

    // Names inside the directory only: the field is emptied and a bare name
    // typed, which the program takes relative to its directory.
    Action fileName() {
        if (chance(0.1)) return {Named("Escape")};
        Action keys;
        if (chance(0.1)) keys = noise(2);
        clear(keys, 85);
        keys.push_back(
            Typed(pickText({"SOAK", "COPY", "SOAK2", "DIVIDER", "LC_LADDER", "ALL_KINDS", "A1",
                            "X_~!#", "NEW-1", "copy.txt", "BAD NAME", "COST$", ""})));
        keys.push_back(Named("Enter"));
        return keys;
    }

    Action pick(const Screen& screen, const std::string& sandboxName) {
        // A picker that went up out of the directory is left at once.
        if (!Shows(screen, sandboxName)) return {Named("Escape")};
        Action keys;
        switch (below(5)) {
        case 0:
            return {Named("End"), Named("Enter")};
        case 1:
            for (int i = 0, n = 1 + static_cast<int>(below(17)); i < n; ++i)
                keys.push_back(Named("Down"));
            break;
        case 2:
            keys.push_back(Typed(any("DRALOJBZdr")));
            break;
        case 3:
            keys.push_back(Named("Down"));
            keys.push_back(Typed(any("DRALOJB")));
            break;
        default:
            return {Named("Escape")};
        }
        keys.push_back(Named("Enter"));
        return keys;
    }

    Action sweepForm() {
        if (chance(0.1)) return {Named("Escape")};
        if (chance(0.1)) {
            Action keys = noise(3);
            keys.push_back(Named("F10"));
            return keys;
        }
        Action keys;
        const auto field = [&](std::initializer_list<const char*> values) {
            clear(keys, 12);
            keys.push_back(Typed(pickText(values)));
            keys.push_back(Named("Tab"));
        };
        field({"10", "100", "1k", "2.2k", "1M", "0", "-5", "1E3", "abc", "50"});
        field({"10k", "100k", "10M", "1G", "5", "1E9", "20k", "100M"});
        field({"2", "10", "20", "50", "100", "1", "101", "0", "7"});
        field({"1", "1", "1", "2", "3", "5", "10", "0", "99999"});
        keys.push_back(Named(chance(0.9) ? "F10" : "Escape"));
        return keys;
    }

    Action componentForm() {
        if (chance(0.1)) return {Named("Escape")};
        if (chance(0.15)) return {Named("F10")};
        Action keys;
        if (chance(0.1)) keys = noise(3);
        for (int i = 0, n = 1 + static_cast<int>(below(9)); i < n; ++i) {
            clear(keys, 10);
            keys.push_back(Typed(pickText({"1",   "2",    "3",   "0",    "4",     "7",   "10", "12",
                                           "101", "-3",   "4K7", "100n", "2.2u",  "1M",  "50", "5",
                                           "10p", "1E38", "R1",  "Q2",   "LM741", "abc", ""})));
            keys.push_back(Named(chance(0.8) ? "Tab" : "BTab"));
        }
        keys.push_back(Named(chance(0.75) ? "F10" : "Escape"));
        return keys;
    }

  public:
    // The menu items picked by their letters, as "fl" for File, Load.
    const std::set<std::string>& picked() const { return picked_; }
    static constexpr int kMenuItems = 26;

  private:
    std::mt19937_64 rng_;
    std::set<std::string> picked_;
    bool circuit_ = false;
    bool results_ = false;
};

// The process running the program binary in dir, or 0.
int ProgramPid(const fs::path& dir) {
    static const fs::path kBinary = fs::canonical(NODLUX_BINARY);
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        std::error_code linkError;
        if (fs::read_symlink(it->path() / "exe", linkError) == kBinary && !linkError &&
            fs::read_symlink(it->path() / "cwd", linkError) == dir && !linkError)
            return std::stoi(name);
    }
    return 0;
}

// The program of one run in tmux, in the sandbox's work directory.
class SoakRun {
  public:
    SoakRun(const fs::path& work, const fs::path& errors)
        : work_(work),
          session_("'" + std::string(NODLUX_BINARY) + "' --printer '" +
                       (work / "PRINTER.OUT").string() + "' 2>'" + errors.string() + "'",
                   tmuxOptions(work)) {}

    static e2e::TmuxOptions tmuxOptions(const fs::path& work) {
        e2e::TmuxOptions options;
        options.workingDirectory = work.string();
        options.environment.push_back("HOME=" + work.parent_path().string());
        return options;
    }

    bool started() const { return session_.started(); }
    Screen screen() const { return session_.screen(); }
    std::optional<int> exitStatus() const { return session_.exitStatus(); }

    // Types the keys. An Esc followed at once by a digit, "[" or "O" would
    // read as one key, so such a key waits for the program's Esc delay.
    void type(const Action& keys) {
        std::vector<std::string> names;
        const auto flush = [&] {
            if (names.empty()) return;
            session_.sendKeys(names);
            names.clear();
        };
        for (const Key& key : keys) {
            if (key.text && key.name.empty()) continue;
            const char first = key.name[0];
            const bool joinsEsc = key.text && (std::isdigit(static_cast<unsigned char>(first)) ||
                                               first == '[' || first == 'O');
            if (lastWasEsc_ && joinsEsc) {
                flush();
                std::this_thread::sleep_for(450ms);
            }
            if (key.text) {
                flush();
                session_.sendText(key.name);
            } else {
                names.push_back(key.name);
            }
            lastWasEsc_ = !key.text && key.name == "Escape";
        }
        flush();
    }

    // Waits until the program waits for a key with the screen still, or the
    // time is up, and returns the screen. Keys typed while it is busy (a
    // delay, an analysis) would pile up, as no user types ahead that far.
    Screen settle(std::chrono::milliseconds limit = 10000ms) {
        const auto start = Clock::now();
        Screen last = screen();
        int still = 0;
        for (;;) {
            std::this_thread::sleep_for(5ms);
            Screen now = screen();
            const std::optional<bool> waiting = waitingForKey();
            // Without a view of the process, a screen still for a while.
            const bool ready = waiting ? *waiting : Clock::now() - start > 150ms;
            still = ready && now == last ? still + 1 : 0;
            if (still >= 2 || Clock::now() - start >= limit) return now;
            last = std::move(now);
        }
    }

    // Whether the program is blocked reading keys: in poll on the terminal
    // and its signal pipe (a plain delay polls the pipe alone). Empty when
    // the process cannot be looked at.
    std::optional<bool> waitingForKey() {
        if (pid_ == 0) pid_ = ProgramPid(work_);
        if (pid_ == 0) return std::nullopt;
        std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
        long number = -1;
        std::string fds, count;
        if (!(in >> number >> fds >> count)) return std::nullopt;
        constexpr long kPoll = 7, kPpoll = 271;
        return (number == kPoll || number == kPpoll) && std::stoul(count, nullptr, 16) == 2;
    }

  private:
    fs::path work_;
    e2e::TmuxSession session_;
    bool lastWasEsc_ = false;
    int pid_ = 0;
};

// Temporary files of an interrupted replacement: ".NAME.CIR.XXXXXX".
bool IsTemporary(const std::string& name) {
    static const std::regex kPattern(R"(^\..+\.[A-Za-z0-9]{6}$|\.tmp[0-9]+$)");
    return std::regex_search(name, kPattern);
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

TEST(Soak, RandomKeysNeitherCrashNorHangNorLoseAFile) {
    const std::uint64_t seed = SoakSeed();
    const int seconds = SoakSeconds();
    std::printf("soak: seed %llu for %d s (NODLUX_SOAK_SEED=%llu reproduces it)\n",
                static_cast<unsigned long long>(seed), seconds,
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    SCOPED_TRACE("NODLUX_SOAK_SEED=" + std::to_string(seed));

    // The sandbox: its work directory holds copies of the fixtures.
    std::string pattern = (fs::temp_directory_path() / "nodlux-soak-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path sandbox = pattern;
    const std::string sandboxName = sandbox.filename().string();
    const fs::path work = sandbox / "work";
    fs::create_directory(work);
    std::map<std::string, std::string> originals;
    for (const auto& entry : fs::directory_iterator(NODLUX_FIXTURES)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".CIR" && ext != ".TRN" && ext != ".AMP" && ext != ".FET") continue;
        fs::copy_file(entry.path(), work / entry.path().filename());
        fs::permissions(work / entry.path().filename(),
                        fs::perms::owner_read | fs::perms::owner_write);
        originals[entry.path().filename().string()] = testing::ReadBytes(entry.path());
    }
    const std::set<std::string> cwdBefore = Names(fs::current_path());
    const std::set<std::string> tmpBefore = Names(sandbox.parent_path());

    const bool trace = std::getenv("NODLUX_SOAK_TRACE") != nullptr;
    KeyTyper typer(seed);
    std::set<std::string> reached;
    int runs = 0;
    long long actions = 0;
    const auto begun = Clock::now();
    const auto deadline = begun + std::chrono::seconds(seconds);
    std::string failure;
    while (failure.empty() && Clock::now() < deadline) {
        const fs::path errors = sandbox / ("stderr-" + std::to_string(++runs) + ".txt");
        SoakRun run(work, errors);
        ASSERT_TRUE(run.started());
        auto lastChange = Clock::now();
        Screen screen = run.settle();
        bool ended = false;
        while (Clock::now() < deadline) {
            for (const auto& [place, mark] : kMarks)
                if (Shows(screen, mark)) reached.insert(place);
            if (const auto status = run.exitStatus()) {
                // The soak quit the program itself (File, Quit): a clean end
                // and a fresh start.
                if (*status != 0)
                    failure = "the program ended with status " + std::to_string(*status) +
                              "; its errors are in " + errors.string();
                ended = true;
                break;
            }
            const Context context = Classify(screen);
            const Action action = typer.plan(context, screen, sandboxName);
            if (trace) {
                std::string keys;
                for (const Key& k : action) keys += (k.text ? "'" + k.name + "'" : k.name) + " ";
                std::printf(
                    "soak: %6lld ms [%s] context %d: %s\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun)
                            .count()),
                    screen.empty() ? "" : screen[0].c_str(), static_cast<int>(context),
                    keys.c_str());
            }
            run.type(action);
            ++actions;
            Screen next = run.settle();
            if (next != screen) lastChange = Clock::now();
            if (Clock::now() - lastChange > 30s) {
                failure = "the screen did not change for 30 s of keys:\n" + Text(next);
                break;
            }
            screen = std::move(next);
        }
        if (ended || !failure.empty()) continue;

        // Time is up: leave whatever is open and quit. Each round answers a
        // file-name prompt with an empty name (which writes nothing), leaves
        // forms and menus with Esc and quits, discarding changes.
        std::optional<int> status;
        // A long table of a tolerance run may hold some forty pauses.
        for (int round = 0; round < 40 && !status; ++round) {
            screen = run.settle(3000ms);
            Action keys;
            if (Classify(screen) == Context::FilePrompt) {
                keys.push_back(Named("Home"));
                for (int i = 0; i < 85; ++i) keys.push_back(Named("DC"));
                keys.push_back(Named("Enter"));
            } else if (Classify(screen) == Context::Picker) {
                keys.push_back(Named("Escape"));
            } else if (Classify(screen) == Context::AnyKey) {
                for (int i = 0; i < 8; ++i) keys.push_back(Named("Escape"));
            } else {
                keys = {Named("Escape"), Named("Escape"), Named("Escape"),
                        Typed("f"),      Typed("q"),      Typed("y")};
            }
            run.type(keys);
            // Until it ends, or waits for keys again (the next round's).
            const auto until = Clock::now() + 3s;
            for (int idle = 0; !(status = run.exitStatus()) && Clock::now() < until && idle < 3;) {
                std::this_thread::sleep_for(30ms);
                idle = run.waitingForKey().value_or(false) ? idle + 1 : 0;
            }
        }
        if (!status) {
            failure = "File, Quit did not end the program:\n" + Text(run.settle());
        } else if (*status != 0) {
            failure = "the program ended with status " + std::to_string(*status) +
                      "; its errors are in " + errors.string();
        }
        break;
    }
    std::printf("soak: %lld actions in %d runs; reached %zu of %zu places; picked %zu of %d menu "
                "items\n",
                actions, runs, reached.size(), kMarks.size(), typer.picked().size(),
                KeyTyper::kMenuItems);
    for (const auto& [place, mark] : kMarks)
        if (!reached.count(place)) std::printf("soak: not reached: %s\n", place.c_str());
    ASSERT_EQ(failure, "");

    // Nothing on the standard error (a sanitizer report, say).
    for (int r = 1; r <= runs; ++r) {
        const fs::path errors = sandbox / ("stderr-" + std::to_string(r) + ".txt");
        EXPECT_EQ(testing::ReadBytes(errors), "") << "run " << r;
        fs::remove(errors);
    }
    // Nothing written outside the work directory.
    EXPECT_EQ(Names(sandbox), std::set<std::string>{"work"});
    EXPECT_EQ(Names(fs::current_path()), cwdBefore);
    for (const std::string& name : Names(sandbox.parent_path())) {
        if (!tmpBefore.count(name)) {
            EXPECT_NE(name.rfind(sandboxName.substr(0, sandboxName.size() - 2), 0), 0u)
                << "a file beside the sandbox: " << name;
        }
    }
    // Every circuit file the program wrote loads; no temporary file is left.
    for (const std::string& name : Names(work)) {
        EXPECT_FALSE(IsTemporary(name)) << name;
        if (fs::path(name).extension() != ".CIR") continue;
        const auto original = originals.find(name);
        if (original != originals.end() && testing::ReadBytes(work / name) == original->second)
            continue;
        const CircuitFileResult read = ReadCircuitFile(work / name);
        if (const auto* error = std::get_if<CircuitFileError>(&read))
            ADD_FAILURE() << name << " does not load: " << error->message;
    }
    // How far a short soak gets depends on how busy the machine is (the test
    // suite runs many tests at once), so only a long soak must reach
    // everywhere; a short one reports what it missed above.
    if (seconds >= kLongSoakSeconds) {
        for (const std::string& place : kMustReach)
            EXPECT_TRUE(reached.count(place)) << "the soak never reached " << place;
        for (const auto& [place, mark] : kMarks)
            EXPECT_TRUE(reached.count(place)) << "the soak never reached " << place;
        EXPECT_EQ(typer.picked().size(), static_cast<std::size_t>(KeyTyper::kMenuItems));
    }
    if (::testing::Test::HasFailure())
        std::printf("soak: what it left is kept in %s\n", sandbox.c_str());
    else
        fs::remove_all(sandbox);
}

} // namespace
} // namespace nodlux
