#include "SynthClips.h"

#include <algorithm>
#include <cmath>

namespace af {
namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double Rate = AudioSampleRate;

// Our own generator: the standard distributions may give other numbers on another library.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
    float Next() {  // −1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t state;
};

// One-pole low-pass; `cutoff` in Hz.
class LowPass {
public:
    explicit LowPass(double cutoff) : a(static_cast<float>(1.0 - std::exp(-TwoPi * cutoff / Rate))) {}
    float operator()(float x) { return y += a * (x - y); }

private:
    float a;
    float y = 0;
};

std::size_t FramesOf(double seconds) { return static_cast<std::size_t>(seconds * Rate + 0.5); }
double TimeOf(std::size_t i) { return static_cast<double>(i) / Rate; }

float Decay(double t, double timeConstant) { return static_cast<float>(std::exp(-t / timeConstant)); }

// A sine whose frequency glides exponentially from `from` to `to` Hz over `glide` seconds.
class Sweep {
public:
    Sweep(double from, double to, double glide) : from(from), to(to), glide(glide) {}
    float operator()(double t) {
        const double k = std::min(t / glide, 1.0);
        phase += TwoPi * from * std::pow(to / from, k) / Rate;
        return static_cast<float>(std::sin(phase));
    }

private:
    double from, to, glide;
    double phase = 0;
};

// Scales to the given peak and ramps both ends so no clip starts or stops with a click.
void Finish(std::vector<float>& s, float peak, double fadeIn, double fadeOut) {
    float top = 0;
    for (float v : s) top = std::max(top, std::fabs(v));
    if (top > 0)
        for (float& v : s) v *= peak / top;
    const std::size_t in = std::min(FramesOf(fadeIn), s.size()), out = std::min(FramesOf(fadeOut), s.size());
    for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

AudioClipPtr Clip(const char* name, std::vector<float> samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples = std::move(samples);
    return clip;
}

// Every partial is a whole number of cycles per second, so one second repeats exactly; the noise
// is not, so its last part is cross-faded into its first.
AudioClipPtr EngineLoop(Noise& noise) {
    const std::size_t length = FramesOf(1.0), fade = FramesOf(0.1);
    const double firing = 30;  // cylinder firings per second at idle
    std::vector<float> x(length + fade);
    LowPass rumble(180), grit(900);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = TimeOf(i);
        const double cycle = std::fmod(t * firing, 1.0);
        const float pulse = static_cast<float>(std::exp(-cycle * 6.0));  // each firing's knock
        const float tone = 0.5f * static_cast<float>(std::sin(TwoPi * firing * t)) +
                           0.3f * static_cast<float>(std::sin(TwoPi * 2 * firing * t + 0.7)) +
                           0.15f * static_cast<float>(std::sin(TwoPi * 5 * firing * t + 1.3));
        x[i] = tone * (0.6f + 0.4f * pulse) + 0.8f * rumble(noise.Next()) * pulse + 0.15f * grit(noise.Next());
    }
    std::vector<float> s(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(length));
    for (std::size_t i = 0; i < fade; ++i) {
        const float w = static_cast<float>(i) / static_cast<float>(fade);
        s[i] = x[i] * w + x[length + i] * (1 - w);
    }
    double mean = 0;
    for (float v : s) mean += v;
    mean /= static_cast<double>(s.size());
    for (float& v : s) v -= static_cast<float>(mean);
    // Quieter than the one-shots: it plays under everything for the whole battle.
    Finish(s, 0.6f, 0, 0);
    return Clip("engine_loop", std::move(s));
}

AudioClipPtr GunShot(Noise& noise) {
    std::vector<float> s(FramesOf(0.7));
    LowPass body(1400), boom(250);
    Sweep thump(110, 40, 0.25);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const float white = noise.Next();
        s[i] = 1.0f * white * Decay(t, 0.01)          // the crack of the muzzle
               + 1.6f * body(white) * Decay(t, 0.09)  // the blast
               + 2.5f * boom(white) * Decay(t, 0.25)  // the roll
               + 0.6f * thump(t) * Decay(t, 0.12);
    }
    Finish(s, 0.95f, 0.0005, 0.05);
    return Clip("gun_shot", std::move(s));
}

AudioClipPtr Explosion(Noise& noise) {
    std::vector<float> s(FramesOf(2.0));
    LowPass roar(500), deep(120), debris(3000);
    Sweep rumble(60, 28, 1.2);
    float crackle = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const float white = noise.Next();
        // Sparse pops of debris, thinning out over the first second.
        if (noise.Next() > 1.0f - 0.004f * Decay(t, 0.35)) crackle = noise.Next();
        crackle *= 0.97f;
        s[i] = 1.4f * roar(white) * Decay(t, 0.35) + 3.0f * deep(white) * Decay(t, 0.7) +
               0.7f * rumble(t) * Decay(t, 0.6) + 0.5f * debris(crackle);
    }
    Finish(s, 0.95f, 0.003, 0.1);
    return Clip("explosion", std::move(s));
}

struct Note {
    double frequency;  // Hz
    double start;      // seconds
    double length;     // seconds
    float level;
};

// Notes with a short attack, a slight fall, and a release; `odd` adds odd harmonics for a reedy
// tone, `vibrato` wobbles the pitch (Hz depth at 5.5 Hz).
std::vector<float> Melody(std::initializer_list<Note> notes, double total, float odd, double vibrato) {
    std::vector<float> s(FramesOf(total));
    for (const Note& n : notes) {
        const std::size_t first = FramesOf(n.start);
        const std::size_t count = std::min(FramesOf(n.length), s.size() - std::min(first, s.size()));
        double phase = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double t = TimeOf(i);
            phase += TwoPi * (n.frequency + vibrato * std::sin(TwoPi * 5.5 * t)) / Rate;
            const double attack = std::min(t / 0.006, 1.0);
            const double release = std::min((n.length - t) / 0.08, 1.0);
            const double envelope = attack * release * (0.75 + 0.25 * std::exp(-t / 0.08));
            const double tone = std::sin(phase) + odd * std::sin(3 * phase) / 3 + odd * std::sin(5 * phase) / 5;
            s[first + i] += static_cast<float>(n.level * envelope * tone);
        }
    }
    return s;
}

AudioClipPtr WinJingle() {
    // A rising major arpeggio, the last note held with its octave below.
    auto s = Melody({{523.25, 0.00, 0.14, 0.8f},
                     {659.26, 0.12, 0.14, 0.8f},
                     {783.99, 0.24, 0.14, 0.8f},
                     {1046.50, 0.36, 0.70, 0.9f},
                     {523.25, 0.36, 0.70, 0.5f}},
                    1.1, 0.6f, 0);
    Finish(s, 0.85f, 0, 0.05);
    return Clip("win_jingle", std::move(s));
}

AudioClipPtr LoseJingle() {
    // A slow chromatic fall, the last note long and wavering.
    auto s = Melody({{392.00, 0.00, 0.32, 0.8f},
                     {369.99, 0.30, 0.32, 0.8f},
                     {349.23, 0.60, 0.32, 0.8f},
                     {329.63, 0.90, 1.00, 0.9f}},
                    2.0, 0.25f, 4);
    Finish(s, 0.85f, 0, 0.05);
    return Clip("lose_jingle", std::move(s));
}

AudioClipPtr Coins() {
    auto s = Melody({{987.77, 0.00, 0.08, 0.7f}, {1318.51, 0.07, 0.30, 0.8f}, {1318.51, 0.16, 0.28, 0.4f}}, 0.5, 0.8f,
                    0);
    Finish(s, 0.8f, 0, 0.03);
    return Clip("coins", std::move(s));
}

AudioClipPtr ButtonClick(Noise& noise) {
    std::vector<float> s(FramesOf(0.045));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        s[i] = static_cast<float>(std::sin(TwoPi * 1800 * t)) * Decay(t, 0.006) + 0.5f * noise.Next() * Decay(t, 0.0015);
    }
    Finish(s, 0.7f, 0.0003, 0.005);
    return Clip("button_click", std::move(s));
}

// Inharmonic partials of struck steel over a short burst of noise.
AudioClipPtr HitClang(Noise& noise) {
    std::vector<float> s(FramesOf(0.55));
    LowPass knock(2200);
    const double partials[] = {523, 1187, 1931, 2788, 3520};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        double ring = 0;
        for (std::size_t p = 0; p < std::size(partials); ++p)
            ring += std::sin(TwoPi * partials[p] * t + static_cast<double>(p)) * std::exp(-t / (0.16 / (1 + 0.5 * p)));
        s[i] = static_cast<float>(0.5 * ring) + 1.2f * knock(noise.Next()) * Decay(t, 0.012);
    }
    Finish(s, 0.8f, 0.0005, 0.05);
    return Clip("hit_clang", std::move(s));
}

AudioClipPtr AlertBeep() {
    auto s = Melody({{880.0, 0.00, 0.09, 0.8f}, {1174.66, 0.12, 0.12, 0.8f}}, 0.3, 0.9f, 0);
    Finish(s, 0.6f, 0, 0.02);
    return Clip("alert_beep", std::move(s));
}

// The hammer falling on nothing: two dull knocks, a spring between them.
AudioClipPtr DryClick(Noise& noise) {
    std::vector<float> s(FramesOf(0.16));
    LowPass dull(900);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        const double second = t - 0.07;
        float knock = Decay(t, 0.004);
        if (second > 0) knock += 0.7f * Decay(second, 0.005);
        s[i] = dull(noise.Next()) * knock * 3 + static_cast<float>(std::sin(TwoPi * 420 * t)) * knock * 0.3f;
    }
    Finish(s, 0.7f, 0.0003, 0.01);
    return Clip("dry_click", std::move(s));
}

AudioClipPtr KillThud(Noise& noise) {
    std::vector<float> s(FramesOf(0.9));
    LowPass deep(160);
    Sweep fall(220, 70, 0.6);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = TimeOf(i);
        s[i] = 3.0f * deep(noise.Next()) * Decay(t, 0.25) + 0.5f * fall(t) * Decay(t, 0.35);
    }
    Finish(s, 0.85f, 0.002, 0.08);
    return Clip("kill_thud", std::move(s));
}

} // namespace

SynthClips SynthClips::Make(std::uint32_t seed) {
    Noise noise(seed);
    SynthClips c;
    c.engineLoop = EngineLoop(noise);
    c.gunShot = GunShot(noise);
    c.explosion = Explosion(noise);
    c.winJingle = WinJingle();
    c.loseJingle = LoseJingle();
    c.coins = Coins();
    c.buttonClick = ButtonClick(noise);
    // After the first seven, so those stay as they were.
    c.hitClang = HitClang(noise);
    c.alertBeep = AlertBeep();
    c.dryClick = DryClick(noise);
    c.killThud = KillThud(noise);
    return c;
}

namespace {

// The one list of the fields, for both the reading and the filling side.
template <typename Clips>
auto Fields(Clips& c) {
    return std::array{&c.engineLoop, &c.gunShot, &c.explosion, &c.winJingle, &c.loseJingle, &c.coins,
                      &c.buttonClick, &c.hitClang, &c.alertBeep, &c.dryClick, &c.killThud};
}

} // namespace

std::array<AudioClipPtr*, 11> SynthClips::Slots() { return Fields(*this); }

std::vector<AudioClipPtr> SynthClips::All() const {
    std::vector<AudioClipPtr> out;
    for (const AudioClipPtr* field : Fields(*this)) out.push_back(*field);
    return out;
}

} // namespace af
