// A throw-away data folder for a test: APPDATA points at a fresh temporary folder for the
// object's lifetime, so the program's data folder (and ports.ini in it) lies inside.
#pragma once

#include <optional>
#include <string>

namespace sim {

class TempDataFolder {
  public:
    TempDataFolder();
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::string& appData() const { return root_; }
    // The program's data folder under APPDATA (created).
    const std::string& dataFolder() const { return data_; }

  private:
    std::string root_;
    std::string data_;
    std::optional<std::string> oldAppData_;
};

// Sets COMn=path in section [Ports] of ports.ini in folder (created when missing); other
// entries of the file are kept.
void writePortsMapping(const std::string& folder, int com, const std::string& path);

} // namespace sim
