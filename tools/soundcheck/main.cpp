// soundcheck: writes the game's synthesised sounds to WAV files, one per clip, plus a short
// stereo mix through the mixer (an engine passing from left to right while the gun fires), so
// they can be listened to and measured. Prints each clip's length, peak and RMS level.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/SynthClips.h"
#include "tools/soundcheck/WavFile.h"

using namespace af;

namespace {

// Turns one seed into a set of clips, prints the levels of each and writes it as a mono file, then
// plays some of the same clips through the mixer for a stereo file. The mix is made offline:
// sources are moved and triggered between fixed blocks, with no audio device or real-time wait in
// this code. The first write that fails ends the run with status 1, leaving earlier files in
// place; bad arguments give 2.
void Usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: soundcheck --out DIR [--seed N]\n"
                 "Writes the synthesised sounds as 16-bit 44.1 kHz WAV files into DIR (created if\n"
                 "missing): one mono file per clip and mix_demo.wav, a stereo pass through the mixer.\n"
                 "  --out DIR   folder for the files\n"
                 "  --seed N    noise seed of the synthesis (default 1; the game uses 1)\n"
                 "  --help      this text\n");
}

// Full scale 1.0 is 0 dB and 0.5 is about -6.0; silence gives minus infinity.
double Decibels(double level) { return level > 0 ? 20 * std::log10(level) : -INFINITY; }

// Measures the samples before WriteWav clips them, so a peak above 1, shown as positive dBFS,
// means the file will be clipped. An empty clip reports zero levels instead of dividing by zero.
void Report(const AudioClip& clip) {
    double sum = 0;
    float peak = 0;
    for (float v : clip.samples) {
        sum += double(v) * v;
        peak = std::max(peak, std::fabs(v));
    }
    const double rms = clip.samples.empty() ? 0 : std::sqrt(sum / double(clip.samples.size()));
    std::printf("%-14s %6.3f s  peak %5.3f (%6.1f dBFS)  rms %5.3f (%6.1f dBFS)\n", clip.name.c_str(), clip.Seconds(),
                peak, Decibels(peak), rms, Decibels(rms));
}

// Four seconds: the engine loop drives past from left to right 20 m ahead, revving up, while
// the gun fires twice beside the listener and an explosion goes off far to the right.
std::vector<float> DemoMix(const SynthClips& clips) {
    Engine engine;
    AudioSystem audio;
    Object* camera = engine.CreateObject("camera");
    audio.SetListener(camera);

    Object* tank = engine.CreateObject("tank");
    auto* rumble = tank->AddComponent<AudioSource>();
    rumble->clip = clips.engineLoop;
    rumble->loop = true;
    rumble->spatial = true;
    rumble->Play();

    // No clip is set on this source, since PlayOneShot is handed one for each shot.
    auto* gun = engine.CreateObject("gun")->AddComponent<AudioSource>();
    gun->spatial = true;
    Object* far = engine.CreateObject("far");
    far->localPosition = {120, 0, 60};
    auto* blast = far->AddComponent<AudioSource>();
    blast->clip = clips.explosion;
    blast->spatial = true;

    constexpr std::size_t block = 441;  // 10 ms
    const std::size_t blocks = 400;
    // 400 blocks of 441 frames make 4 s at 44.1 kHz; with two floats a frame that is 352800
    // values.
    std::vector<float> out(2 * block * blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const float t = static_cast<float>(b) / static_cast<float>(blocks);
        // Position and pitch change once per block, ahead of Mix. x runs from -60 to just short of
        // 60, pitch from 0.8 to nearly 1.4.
        tank->localPosition = {-60 + 120 * t, 0, 20};
        rumble->pitch = 0.8f + 0.6f * t;
        // Block numbers are hundredths of a second: shots at 0.5 s and 2.0 s, the blast at 2.6 s.
        if (b == 50 || b == 200) gun->PlayOneShot(clips.gunShot);
        if (b == 260) blast->Play();
        // `block` counts frames, while the offset counts floats: block 1 starts at index 882.
        audio.Mix(engine, out.data() + 2 * block * b, block);
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path outDir;
    std::uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        }
        if (arg != "--out" && arg != "--seed") {
            std::fprintf(stderr, "soundcheck: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "soundcheck: missing value for %s (see --help)\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--out") {
            outDir = value;
        } else {
            char* end = nullptr;
            const unsigned long n = std::strtoul(value.c_str(), &end, 10);
            // strtoul accepts a minus sign and wraps the result, so a leading '-' is refused here.
            // Empty text needs its own test because `end` then already points at the terminator;
            // "12x" stops at the x.
            if (value.empty() || *end != '\0' || value[0] == '-' || n > 0xffffffffUL) {
                std::fprintf(stderr, "soundcheck: --seed wants a whole number 0..4294967295, got '%s'\n", value.c_str());
                return 2;
            }
            seed = static_cast<std::uint32_t>(n);
        }
    }
    if (outDir.empty()) {
        std::fprintf(stderr, "soundcheck: --out DIR is required (see --help)\n");
        return 2;
    }
    std::error_code ec;
    // The error_code form reports failure without throwing, and an existing folder is not an
    // error.
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir)) {
        std::fprintf(stderr, "soundcheck: cannot use %s as a folder: %s\n", outDir.string().c_str(),
                     ec ? ec.message().c_str() : "not a directory");
        return 1;
    }

    const SynthClips clips = SynthClips::Make(seed);
    std::string error;
    for (const AudioClipPtr& clip : clips.All()) {
        Report(*clip);
        if (!soundcheck::WriteWav(outDir / (clip->name + ".wav"), clip->samples, 1, AudioSampleRate, &error)) {
            std::fprintf(stderr, "soundcheck: %s\n", error.c_str());
            return 1;
        }
    }
    if (!soundcheck::WriteWav(outDir / "mix_demo.wav", DemoMix(clips), 2, AudioSampleRate, &error)) {
        std::fprintf(stderr, "soundcheck: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote %zu clips and mix_demo.wav to %s\n", clips.All().size(), outDir.string().c_str());
    return 0;
}
