/*
 * Gives a test case an empty folder under the system's temporary directory, named after the
 * process and the case, and deletes it when the object goes; create it only while a test is
 * running, as gtest has no current case otherwise.
 */
#pragma once
// A folder of its own for each test case, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace af::test {

class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // A parameterised suite such as "Sim/SimOptionErrors" has a slash in its name; as '_' it
        // stays one folder, directly below the process's folder that the destructor tries to
        // remove.
        for (char& c : name)
            if (c == '/') c = '_';
        path = std::filesystem::temp_directory_path() / ("armorfall-" + std::to_string(::getpid())) / name;
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
        std::filesystem::remove(path.parent_path(), ignored); // only goes once the last case is done
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }

private:
    std::filesystem::path path;
};

} // namespace af::test
