#pragma once
// A sound: mono float samples in −1..1 at the mixer's rate. Clips are shared and never change
// once made, so any number of sources can play one at once.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace af {

constexpr int AudioSampleRate = 44100;  // samples per second, of clips and of the mix

struct AudioClip {
    std::string name;
    std::vector<float> samples;

    std::size_t Frames() const { return samples.size(); }
    double Seconds() const { return static_cast<double>(samples.size()) / AudioSampleRate; }
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

} // namespace af
