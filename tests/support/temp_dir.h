// A fresh folder for one test's files, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mirelon-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        // mkdtemp needs a writable, NUL-terminated buffer, which is why the path is copied into a
        // vector. It replaces the trailing XXXXXX in place and creates the folder with owner-only
        // rights.
        if (!::mkdtemp(name.data())) throw std::runtime_error("cannot create a temporary folder");
        path_ = name.data();
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing, so a folder that cannot be
        // removed is left silently.
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so that only one object ever removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // The names of the files in the folder.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        // Lists only the top level, in no guaranteed order.
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        return out;
    }

    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // Binary mode keeps bytes unchanged, and a missing file reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void write(const std::string& path, const std::string& bytes) {
        // Truncates any earlier content, and write failures go unreported.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

  private:
    std::filesystem::path path_;
};
