/*
 * Test doubles for a desktop scene player. ManualTime is a hand-driven clock: schedule queues
 * callbacks and advance runs the due ones in time order. FakeDisplays and Watchers fan change
 * notices out to subscribers whose handles unregister on destruction. RecordingAudioFactory keeps
 * a PlayerLog for every player it loads, and RecordingOverlays keeps a Record for every panel it
 * shows. Tests can still inspect those logs and records after the players and panels are gone.
 * Clips must be registered with addClip before load can find them.
 */
#include "support/Doubles.h"

namespace jubrix::testing {

// The handle and the clock share the entry. Destroying the handle cancels the task, so a dropped
// TaskHandle never fires.
class ManualTime::Handle final : public ScheduledTask {
public:
    explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
    ~Handle() override { cancel(); }
    void cancel() override {
        entry->cancelled = true;
        // Clearing work releases captured state at once. The entry itself is only erased later, in
        // advance.
        entry->work = nullptr;
    }
    bool isPending() const override { return !entry->cancelled && entry->work != nullptr; }

private:
    std::shared_ptr<Entry> entry;
};

ManualTime::ManualTime(QDateTime wallStart) : wallStart(std::move(wallStart)) {}

QDateTime ManualTime::now() const {
    // Rounds seconds to the nearest millisecond: 1.2345 s gives llround(1234.5) = 1235 ms.
    return wallStart.addMSecs(static_cast<qint64>(std::llround(current * 1000.0)));
}

TaskHandle ManualTime::schedule(double seconds, std::function<void()> work) {
    auto entry = std::make_shared<Entry>();
    // Negative delays clamp to zero, so the task is due now rather than in the past.
    entry->due = current + std::max(seconds, 0.0);
    entry->order = nextOrder++;
    entry->work = std::move(work);
    entries.emplace(entry->order, entry);
    return std::make_unique<Handle>(entry);
}

// Each pass rescans all entries, so a callback that schedules more work due by target also runs in
// this call. For example, at 0, advance(1.0) runs a task due at 0.5 that schedules 0.3 more; that
// task runs at 0.8 before time settles at 1.0.
void ManualTime::advance(double seconds) {
    const double target = current + seconds;
    constexpr double epsilon = 1e-9;
    for (;;) {
        std::shared_ptr<Entry> next;
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second->cancelled) {
                it = entries.erase(it);
                continue;
            }
            // Due times within epsilon count as tied, and the first tied entry met while iterating
            // is kept.
            if (it->second->due <= target + epsilon &&
                (!next || it->second->due < next->due - epsilon))
                next = it->second;
            ++it;
        }
        if (!next)
            break;
        entries.erase(next->order);
        // Never moves time backwards, so tasks queued with zero delay run at the present time.
        current = std::max(current, next->due);
        // The entry is erased and marked cancelled before the callback runs. Its handle then
        // reports not pending, and a nested advance cannot run it twice.
        auto work = std::move(next->work);
        next->work = nullptr;
        next->cancelled = true;
        if (work)
            work();
    }
    // Time reaches target even when nothing was due, but a negative advance leaves it unchanged.
    current = std::max(current, target);
}

int ManualTime::pendingCount() const {
    int n = 0;
    for (const auto& [order, e] : entries)
        n += e->cancelled ? 0 : 1;
    return n;
}

DisplayInfo FakeDisplays::make(quint32 number, QRectF frame) {
    DisplayInfo d;
    d.number = number;
    d.frame = frame;
    // Drops 30 units from the top: a 0,0,1920,1080 frame gives a visible frame at y 30 with height
    // 1050.
    d.visibleFrame = frame.adjusted(0, 30, 0, 0);
    d.scale = 1.0;
    return d;
}

namespace {
// The weak pointer lets the handle outlive the Watchers. Removal matches by shared_ptr identity,
// so equal callbacks stay distinct.
class WatcherHandle final : public Subscription {
public:
    WatcherHandle(std::weak_ptr<std::vector<std::shared_ptr<std::function<void()>>>> list,
                  std::shared_ptr<std::function<void()>> f)
        : list(std::move(list)), f(std::move(f)) {}
    ~WatcherHandle() override {
        if (auto l = list.lock())
            std::erase(*l, f);
    }

private:
    std::weak_ptr<std::vector<std::shared_ptr<std::function<void()>>>> list;
    std::shared_ptr<std::function<void()>> f;
};
} // namespace

SubscriptionHandle Watchers::add(std::function<void()> f) {
    auto entry = std::make_shared<std::function<void()>>(std::move(f));
    entries->push_back(entry);
    return std::make_unique<WatcherHandle>(entries, entry);
}

void Watchers::notify() const {
    // Iterating a snapshot lets callbacks add or remove watchers. The find check skips any removed
    // earlier in this pass, and ones added now wait for the next notify.
    const List now = *entries;
    for (const auto& f : now)
        if (std::find(entries->begin(), entries->end(), f) != entries->end())
            (*f)();
}

// Registers its raw this pointer in the owner, so the FakeDisplays must outlive every Watch
// handle.
class FakeDisplays::Watch final : public Subscription {
public:
    Watch(const FakeDisplays& owner, std::function<void()> changed)
        : owner(owner), changed(std::move(changed)) {
        owner.watchers.push_back(this);
    }
    ~Watch() override { std::erase(owner.watchers, this); }
    const FakeDisplays& owner;
    std::function<void()> changed;
};

SubscriptionHandle FakeDisplays::watch(std::function<void()> changed) const {
    return std::make_unique<Watch>(*this, std::move(changed));
}

void FakeDisplays::notifyChanged() const {
    // Iterating a copy keeps the loop valid if a callback adds a watch.
    for (Watch* w : std::vector<Watch*>(watchers))
        w->changed();
}

int FakeDisplays::watcherCount() const {
    return static_cast<int>(watchers.size());
}

RecordingAudioPlayer::RecordingAudioPlayer(const RecordingAudioFactory& factory,
                                           std::shared_ptr<PlayerLog> log)
    : factory(factory), log(std::move(log)) {}

// Every player reads the factory's clock, so all share one device time.
double RecordingAudioPlayer::deviceCurrentTime() const {
    return factory.deviceNow();
}

void RecordingAudioPlayer::setVolume(double volume, double fadeSeconds) {
    log->volume = volume;
    log->lastFade = fadeSeconds;
    log->volumeCalls.emplace_back(volume, fadeSeconds);
}

bool RecordingAudioPlayer::prepareToPlay() {
    // Fails for clips added with addUnplayableClip.
    return log->prepared;
}

bool RecordingAudioPlayer::play() {
    // Play starts at the factory's current device time, while playAtTime records the requested
    // time unchecked.
    log->startedAt = factory.deviceNow();
    log->stopped = false;
    return true;
}

bool RecordingAudioPlayer::playAtTime(double deviceTime) {
    log->startedAt = deviceTime;
    log->stopped = false;
    return true;
}

void RecordingAudioFactory::addClip(const QString& name, const QString& extension,
                                    const QString& folder, double duration) {
    // Clips are keyed as folder/name.extension, and re-adding the same key replaces the clip. An
    // empty folder yields a key starting with '/'.
    clips.insert(folder + u'/' + name + u'.' + extension, Clip{duration, true});
}

void RecordingAudioFactory::addUnplayableClip(const QString& name, const QString& extension,
                                              const QString& folder) {
    clips.insert(folder + u'/' + name + u'.' + extension, Clip{1.0, false});
}

std::shared_ptr<AudioPlayer>
RecordingAudioFactory::load(const QString& name, const QString& extension, const QString& folder) {
    // Unknown clips give nullptr. Each successful load appends a fresh log, so repeated loads are
    // recorded separately.
    const auto it = clips.constFind(folder + u'/' + name + u'.' + extension);
    if (it == clips.constEnd())
        return nullptr;
    auto log = std::make_shared<PlayerLog>();
    log->name = name;
    log->extension = extension;
    log->folder = folder;
    log->duration = it->duration;
    log->prepared = it->playable;
    players.push_back(log);
    return std::make_shared<RecordingAudioPlayer>(*this, log);
}

// Returns logs in load order, matching the name across any extension or folder.
std::vector<std::shared_ptr<PlayerLog>> RecordingAudioFactory::made(const QString& name) const {
    std::vector<std::shared_ptr<PlayerLog>> out;
    for (const auto& p : players)
        if (p->name == name)
            out.push_back(p);
    return out;
}

namespace {

// Only close() marks the record closed; destroying the panel does not.
class RecordingPanel final : public OverlayPanel {
public:
    explicit RecordingPanel(std::shared_ptr<RecordingOverlays::Record> r) : record(std::move(r)) {}
    void close() override { record->closed = true; }
    void makeKey() override { record->key = true; }
    void positionLamp(QPointF position) override { record->lampPositions.push_back(position); }

private:
    std::shared_ptr<RecordingOverlays::Record> record;
};

} // namespace

std::unique_ptr<OverlayPanel> RecordingOverlays::showOverlay(Desktop&, SceneID scene,
                                                             const DisplayInfo& display) {
    auto record = std::make_shared<Record>(Record{scene, display});
    created.push_back(record);
    return std::make_unique<RecordingPanel>(record);
}

int RecordingOverlays::openCount() const {
    int n = 0;
    for (const auto& r : created)
        n += r->closed ? 0 : 1;
    return n;
}

DesktopFixture::DesktopFixture() {
    // Starts with one 1920x1080 display numbered 1.
    displays.setSingle(FakeDisplays::make(1, QRectF(0, 0, 1920, 1080)));
}

void DesktopFixture::addAllClips(double musicSeconds, double audienceSeconds) {
    const QString sound = QStringLiteral("Sound");
    // Every scene gets an m4a music clip, and the winner scene also gets a 7.2 s mp3.
    for (SceneID scene : Scenes::allCases()) {
        audio.addClip(rawValue(scene), QStringLiteral("m4a"), sound, musicSeconds);
        if (scene == SceneID::winner)
            audio.addClip(rawValue(scene), QStringLiteral("mp3"), sound, 7.2);
    }
    for (const char* name :
         {"revenue-ground-impact", "revenue-kaching", "claw-lift", "smiley-shutter", "pile-burst"})
        audio.addClip(QString::fromLatin1(name), QStringLiteral("wav"), sound, 0.8);
    // Registered with an empty folder, so it loads only when the caller also passes an empty
    // folder.
    audio.addClip(QStringLiteral("winner-drum-hit"), QStringLiteral("wav"), QString(), 0.5);
    audio.addClip(QStringLiteral("pile-bubbles"), QStringLiteral("m4a"), sound, 2.0);
    for (const char* name : {"milestone-applause", "crowd-new-year", "promotion-congratulations",
                             "family-yay", "family-birthday"})
        audio.addClip(QString::fromLatin1(name), QStringLiteral("m4a"), sound, audienceSeconds);
}

} // namespace jubrix::testing
