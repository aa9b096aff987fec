#pragma once
// Pictures made while the game runs (a downloaded banner, a wheel drawn from its sectors),
// kept by key for image widgets to name in `sprite`. A service of the engine; the renderer
// uploads a picture when it first sees it and again each time it is replaced. Headless runs keep
// the pixels and draw nothing. Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace af {

class PictureStore {
public:
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;  // rows from the top
        std::uint64_t version = 0;       // raised by every Put
    };
    static constexpr int MaxSide = 8192;

    // False (and a logged error) when the pixels do not match the size or the size is outside
    // 1..MaxSide; the previous picture of that key then stays.
    bool Put(const std::string& key, int width, int height, std::vector<std::uint8_t> rgba);
    bool Remove(std::string_view key);
    const Picture* Find(std::string_view key) const;
    const std::map<std::string, Picture, std::less<>>& All() const { return pictures; }

private:
    std::map<std::string, Picture, std::less<>> pictures;
    std::uint64_t lastVersion = 0;
};

} // namespace af
