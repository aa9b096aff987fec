// Feeds arbitrary bytes to the replay decoder, both as a whole file and as the body of a file
// with a sound header (so the fuzzer gets past zlib's check), and re-encodes every replay that
// decodes: it must decode again to the same bytes. Anything but a clean ReplayError is a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "game/app/ReplayFile.h"
#include "platform/codec/Deflate.h"

namespace {

void Exercise(std::span<const std::uint8_t> bytes) {
    app::Replay replay;
    try {
        replay = app::DecodeReplay(bytes);
    } catch (const app::ReplayError&) {
        return;
    }
    const std::string again = app::EncodeReplay(replay);
    const app::Replay twice = app::DecodeReplay({reinterpret_cast<const std::uint8_t*>(again.data()), again.size()});
    if (app::EncodeReplay(twice) != again) {
        std::fprintf(stderr, "replay fuzz: a decoded replay does not encode to itself\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Exercise({data, size});
    // The same bytes as a body: header of this build's format around their deflated form.
    const std::string packed = af::Deflate({data, size});
    std::string file = "AFREPLAY";
    const std::uint16_t version = app::ReplayVersion;
    file.append(reinterpret_cast<const char*>(&version), 2);
    const std::uint32_t idLength = 0;
    file.append(reinterpret_cast<const char*>(&idLength), 4);
    const std::uint64_t dataId = 0;
    file.append(reinterpret_cast<const char*>(&dataId), 8);
    const std::uint32_t length = static_cast<std::uint32_t>(packed.size());
    file.append(reinterpret_cast<const char*>(&length), 4);
    file += packed;
    Exercise({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    return 0;
}
