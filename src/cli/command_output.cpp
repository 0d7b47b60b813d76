/*
 * Finds the circuit file a command reads, refuses an output that is that same file, and sends a
 * command's text to a file or a stream, giving an exit code. Text produced piece by piece goes
 * through a PartsBuffer, which collects it and hands it on to either destination through a put
 * function. The buffer must be flushed before its error is read, since the last part stays in
 * memory until then.
 */
#include "cli/command_output.h"

#include "model/file_io.h"
#include "model/file_names.h"

#include <filesystem>
#include <streambuf>
#include <system_error>
#include <vector>

namespace nodlux {

namespace {

// A stream buffer that hands what is written to put in parts of 64 KB; after
// a part that put refuses it takes nothing more.
class PartsBuffer : public std::streambuf {
  public:
    // Keeps a reference to put, so put must outlive the buffer.
    explicit PartsBuffer(const PutBytes& put) : put_(put), buffer_(std::size_t{1} << 16) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override {
        // Called when the buffer is full: handing it over first makes room for c. An eof for c
        // asks only for the handing over.
        if (!handOver()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return handOver() ? 0 : -1; }

  private:
    // The first error is kept and put is not called again after it. The buffer is reset even then,
    // so bytes that could not be written are dropped.
    bool handOver() {
        if (error_ == 0 && pptr() > pbase())
            error_ = put_(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

    const PutBytes& put_;
    std::vector<char> buffer_;
    int error_ = 0;
};

} // namespace

std::string FindCircuitFile(const std::string& typed) {
    std::error_code ec;
    if (typed.empty() || std::filesystem::exists(typed, ec)) return typed;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec) return typed;
    const std::filesystem::path matched = ResolveUserPath(typed, current);
    // The matched path is tested as well, since it may name nothing that exists.
    return std::filesystem::exists(matched, ec) ? matched.string() : typed;
}

std::optional<std::string> OutputOverInput(std::string_view named, const std::string& output,
                                           const std::string& input, std::string_view what) {
    std::error_code ec;
    // With an error code equivalent does not throw; an output that does not exist gives false, and
    // so no refusal.
    if (!std::filesystem::equivalent(input, output, ec)) return std::nullopt;
    return std::string(named) + " is " + std::string(what) + " itself; name another file";
}

int WriteCommandOutput(std::string_view prefix, const std::optional<std::string>& file,
                       const std::function<void(std::ostream&)>& write, std::string_view what,
                       std::ostream& out, std::ostream& err) {
    if (file) {
        const std::string fault = ReplaceFileContents(*file, [&write](const PutBytes& put) {
            PartsBuffer buffer(put);
            std::ostream stream(&buffer);
            write(stream);
            stream.flush();
            return buffer.error();
        });
        if (fault.empty()) return 0;
        err << prefix << ": " << fault << '\n';
        return 1;
    }
    // In parts of 64 KB, not a write to the stream for every piece of text.
    const PutBytes put = [&out](std::string_view part) {
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
        return out ? 0 : 1;
    };
    PartsBuffer buffer(put);
    std::ostream stream(&buffer);
    write(stream);
    stream.flush();
    // out may hold bytes of its own, and a failure to write them shows only after this flush.
    out << std::flush;
    if (out && buffer.error() == 0) return 0;
    err << prefix << ": cannot write " << what << " to standard output\n";
    return 1;
}

int WriteCommandOutput(std::string_view prefix, const std::optional<std::string>& file,
                       std::string_view text, std::string_view what, std::ostream& out,
                       std::ostream& err) {
    if (file) {
        const std::string fault = ReplaceFileContents(*file, text);
        if (fault.empty()) return 0;
        err << prefix << ": " << fault << '\n';
        return 1;
    }
    out << text << std::flush;
    if (out) return 0;
    err << prefix << ": cannot write " << what << " to standard output\n";
    return 1;
}

} // namespace nodlux
