// The recordings' folder on disk, through the standard library's files (wide
// paths on Windows).
#include <fstream>
#include <system_error>

#include "record/recorder.h"

namespace zx::record {
namespace {

class DiskFile : public RecordingFile {
 public:
  // Opening with out alone empties a file that is already there, so Create() checks for one before
  // it makes a DiskFile.
  explicit DiskFile(const std::filesystem::path& path) : out_(path, std::ios::binary | std::ios::out) {}
  bool open() const { return out_.is_open(); }
  bool Write(std::string_view text) override {
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Without the flush a short text would sit in the stream's buffer, and the state tested next
    // would not yet show a full disk.
    out_.flush();
    return static_cast<bool>(out_);
  }

 private:
  std::ofstream out_;
};

class Disk : public RecordingFolder {
 public:
  explicit Disk(std::filesystem::path path) : path_(std::move(path)) {}

  std::vector<Entry> List() override {
    std::vector<Entry> out;
    std::error_code ec;
    // The error_code overloads report instead of throwing: a folder that does not exist yet sets
    // ec and gives an empty list.
    for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != link::kRecordingExtension || !it->is_regular_file(ec)) continue;
      const std::uintmax_t size = it->file_size(ec);
      // A file whose size cannot be read, say one just deleted, is passed over; increment() then
      // sets ec afresh, so the listing goes on.
      if (ec) continue;
      const auto name = it->path().filename().u8string();
      out.push_back({std::string(name.begin(), name.end()), static_cast<std::uint64_t>(size)});
    }
    return out;
  }

  std::unique_ptr<RecordingFile> Create(const std::string& name) override {
    std::error_code ec;
    std::filesystem::create_directories(path_, ec);
    const std::filesystem::path file = path_ / name;
    if (std::filesystem::exists(file, ec)) return nullptr;
    auto out = std::make_unique<DiskFile>(file);
    if (!out->open()) return nullptr;
    return out;
  }

  bool Remove(const std::string& name) override {
    std::error_code ec;
    // False both when the file was not there and when it could not be removed.
    return std::filesystem::remove(path_ / name, ec);
  }

  std::string Where(const std::string& name) override {
    const auto text = (path_ / name).u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::unique_ptr<RecordingFolder> DiskFolder(std::filesystem::path path) {
  return std::make_unique<Disk>(std::move(path));
}

}  // namespace zx::record
