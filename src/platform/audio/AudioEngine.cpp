#include "platform/audio/AudioEngine.h"

#include "audio/MixerAudioPlayer.h"
#include "platform/audio/AudioDecoder.h"
#include "services/Resources.h"

#include <QFile>
#include <QFileInfo>
#include <SDL2/SDL.h>
#include <array>
#include <chrono>

namespace jubrix {

namespace {

constexpr int nullBlockFrames = 480; // 10 ms
constexpr int deviceBufferFrames = 512;

void deviceCallback(void* mixer, Uint8* stream, int bytes) {
    static_cast<Mixer*>(mixer)->render(reinterpret_cast<float*>(stream),
                                       bytes / static_cast<int>(sizeof(float) * Mixer::channels));
}

} // namespace

AudioEngine::AudioEngine(Output output, std::size_t cacheBytes)
    : mixer_(std::make_shared<Mixer>()), output(output), cache(0, std::int64_t(cacheBytes)) {
    cacheHandle =
        RenderCaches::add({QStringLiteral("sound"), std::int64_t(cacheBytes),
                           [this] { return cache.totalCost(); }, [this] { cache.clear(); }});
    if (output == Output::offline)
        return;
    mixer_->setOnCommand([wake = wake] { (*wake)(); });
    nullOutputRuns = true;
    nullThread = std::thread([this] { runNullOutput(); });
    if (output == Output::device)
        opener = std::thread([this] { openDevice(); });
}

AudioEngine::~AudioEngine() {
    RenderCaches::remove(cacheHandle);
    quitting = true;
    if (opener.joinable())
        opener.join();
    stopNullOutput();
    if (device != 0)
        SDL_CloseAudioDevice(device);
    if (sdlStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioEngine::stopNullOutput() {
    nullOutputRuns = false;
    (*wake)();
    if (nullThread.joinable())
        nullThread.join();
}

void AudioEngine::runNullOutput() {
    using Clock = std::chrono::steady_clock;
    std::array<float, nullBlockFrames * Mixer::channels> scratch{};
    auto start = Clock::now();
    std::int64_t rendered = 0;
    while (nullOutputRuns.load()) {
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const auto due = static_cast<std::int64_t>(elapsed * Mixer::sampleRate);
        while (rendered < due && nullOutputRuns.load()) {
            const int n = static_cast<int>(std::min<std::int64_t>(nullBlockFrames, due - rendered));
            mixer_->render(scratch.data(), n);
            rendered += n;
        }
        if (mixer_->silent()) {
            // Nothing plays: rest until a command comes instead of waking 200 times a second
            // for silence. The device clock stands still meanwhile and carries on from there,
            // which nothing can tell apart, since sounds are timed from it.
            std::unique_lock lock(wake->mutex);
            wake->cv.wait(lock, [&] { return wake->woken || !nullOutputRuns.load(); });
            wake->woken = false;
            start = Clock::now();
            rendered = 0;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Sound servers first; ALSA only when the machine has a sound card, since without one it
// prints its complaints on stderr. A driver the user names in SDL_AUDIODRIVER wins.
static QByteArray audioDrivers() {
    QByteArray drivers("pipewire,pulseaudio");
    QFile cards(QStringLiteral("/proc/asound/cards"));
    if (cards.open(QIODevice::ReadOnly)) {
        const QByteArray listed = cards.readAll();
        if (!listed.trimmed().isEmpty() && !listed.contains("no soundcards"))
            drivers += ",alsa";
    }
    return drivers;
}

void AudioEngine::openDevice() {
    // Without a server or card this fails and the null output simply keeps going.
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        SDL_SetHint(SDL_HINT_AUDIODRIVER, audioDrivers().constData());
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (started)
        sdlStarted = true;
    if (started && !quitting)
        startDevice();
    SDL_TLSCleanup(); // SDL's per-thread error text would outlive this thread
}

void AudioEngine::startDevice() {
    SDL_AudioSpec want{};
    want.freq = Mixer::sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = Mixer::channels;
    want.samples = deviceBufferFrames;
    want.callback = deviceCallback;
    want.userdata = mixer_.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the hardware differs, so the mixer's format holds.
    const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (opened == 0)
        return;
    device = opened;
    if (quitting)
        return;
    // Hand rendering over: the null output stops before the device starts, so one thread
    // renders at a time and the clock carries on from where it was.
    stopNullOutput();
    deviceOpen_ = true;
    SDL_PauseAudioDevice(device, 0);
}

std::shared_ptr<const AudioClip> AudioEngine::clip(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return nullptr;
    const QString key = info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) +
                        QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (auto cached = cache.get(key))
        return *cached;
    auto decoded = decodeAudioFile(path);
    if (decoded)
        cache.insert(key, decoded, std::int64_t(decoded->bytes()));
    return decoded;
}

std::size_t AudioEngine::cachedBytes() const {
    return std::size_t(cache.totalCost());
}

std::shared_ptr<AudioPlayer> AudioEngine::load(const QString& name, const QString& extension,
                                               const QString& folder) {
    const QString path = Resources::path(name, extension, folder);
    if (path.isEmpty())
        return nullptr;
    auto decoded = clip(path);
    if (!decoded)
        return nullptr;
    return MixerAudioPlayer::create(mixer_, std::move(decoded));
}

void AudioEngine::preload(const QString& name, const QString& extension, const QString& folder) {
    const QString path = Resources::path(name, extension, folder);
    if (!path.isEmpty())
        clip(path); // the decode cache keeps it for load()
}

} // namespace jubrix
