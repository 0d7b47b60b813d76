// The tests never read or write the user's own settings: before any test
// runs, XDG_CONFIG_HOME names a fresh directory of this test program, which
// the programs the tests start (batch commands, tmux sessions) inherit. It
// is removed with what the tests left in it when the test program ends.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class IsolatedConfig {
  public:
    IsolatedConfig() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nodlux-config-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
        ::setenv("XDG_CONFIG_HOME", path_.c_str(), 1);
    }
    IsolatedConfig(const IsolatedConfig&) = delete;
    IsolatedConfig& operator=(const IsolatedConfig&) = delete;
    ~IsolatedConfig() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

  private:
    std::filesystem::path path_;
};

const IsolatedConfig kIsolatedConfig;

} // namespace
