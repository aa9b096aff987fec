/*
 * Keeps RGBA pictures by key and stamps each accepted Put with a number from one counter for the
 * whole store, so a reader can tell when the pixels under a key were replaced.
 */
#include "platform/ui/PictureStore.h"

#include "platform/engine/Log.h"

namespace af {

bool PictureStore::Put(const std::string& key, int width, int height, std::vector<std::uint8_t> rgba) {
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        Log::Error("pictures: '" + key + "' has " + std::to_string(rgba.size()) + " bytes for " +
                   std::to_string(width) + "x" + std::to_string(height) + " RGBA pixels; not kept");
        return false;
    }
    Picture& p = pictures[key];
    p.width = width;
    p.height = height;
    p.rgba = std::move(rgba);
    // The counter is not reset by Remove, so a key removed and put again gets a new version, not
    // one it had before.
    p.version = ++lastVersion;
    return true;
}

bool PictureStore::Remove(std::string_view key) {
    auto found = pictures.find(key);
    if (found == pictures.end()) return false;
    pictures.erase(found);
    return true;
}

const PictureStore::Picture* PictureStore::Find(std::string_view key) const {
    auto found = pictures.find(key);
    return found == pictures.end() ? nullptr : &found->second;
}

} // namespace af
