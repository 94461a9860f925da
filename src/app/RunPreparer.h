#pragma once
// Gets a run ready before it starts: its sounds decoded and the frames it opens with drawn once off
// screen (filling the image, lettering and sprite caches), on a worker thread, so that the GUI
// thread never decodes or rasterises a run's artwork while the user waits. The run then starts with
// sound and picture together. The wait is bounded: a slow disk or a huge display never holds a run
// back longer than `maxWait`; whatever is not ready by then is done on first use as before.

#include "app/SceneSound.h"
#include "render/SceneLayout.h"
#include "services/AudioPlayer.h"
#include "services/TaskScheduler.h"

#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <vector>

namespace jubrix {

struct RunRequest {
    Playback playback;
    struct Screen {
        QSize pixels;
        double scale = 1;
    };
    std::vector<Screen> screens;
    std::vector<SoundFile> sounds;
};

class RunPreparer {
public:
    virtual ~RunPreparer() = default;
    // Prepares the run and then calls `ready` once on the GUI thread; a new request or `cancel`
    // means the earlier `ready` is never called.
    virtual void prepare(RunRequest request, std::function<void()> ready) = 0;
    virtual void cancel() = 0;
};

class WorkerRunPreparer final : public QObject, public RunPreparer {
public:
    static constexpr double defaultMaxWait = 0.6;

    WorkerRunPreparer(AudioPlayerFactory& audio, TaskScheduler& tasks,
                      double maxWait = defaultMaxWait);
    ~WorkerRunPreparer() override;

    void prepare(RunRequest request, std::function<void()> ready) override;
    void cancel() override;

private:
    void finish(int generation);

    AudioPlayerFactory& audio;
    TaskScheduler& tasks;
    double maxWait;
    QThreadPool worker;
    std::atomic<int> generation{0};
    std::function<void()> ready;
    TaskHandle deadline;
};

} // namespace jubrix
