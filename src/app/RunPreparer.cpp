/*
 * Prepares a run on a one-thread worker and calls `ready` on the GUI thread when the work is done
 * or the maxWait deadline fires, whichever comes first. A generation counter, raised by each
 * prepare and by cancel, lets the worker drop an outdated request between steps and makes finish
 * ignore stale calls.
 */
#include "app/RunPreparer.h"

#include "scenes/RunWarmup.h"

#include <QMetaObject>
#include <QPointer>

namespace jubrix {

WorkerRunPreparer::WorkerRunPreparer(AudioPlayerFactory& a, TaskScheduler& t, double wait)
    : audio(a), tasks(t), maxWait(wait) {
    worker.setMaxThreadCount(1);
}

WorkerRunPreparer::~WorkerRunPreparer() {
    // Cancelling makes a running job return at its next check; waiting keeps any job from
    // outliving this object.
    cancel();
    worker.waitForDone();
}

void WorkerRunPreparer::prepare(RunRequest request, std::function<void()> onReady) {
    const int g = ++generation;
    ready = std::move(onReady);
    deadline = tasks.schedule(maxWait, [this, g] { finish(g); });
    QPointer<WorkerRunPreparer> self(this);
    worker.start([this, self, g, request = std::move(request)] {
        // A request overtaken by a newer one or cancelled is not worth finishing.
        for (const SoundFile& f : request.sounds) {
            if (generation.load() != g)
                return;
            audio.preload(f.name, f.extension, f.folder);
        }
        for (const RunRequest::Screen& screen : request.screens) {
            if (generation.load() != g)
                return;
            RunWarmup::warm(request.playback, screen.pixels, screen.scale);
        }
        QMetaObject::invokeMethod(
            this,
            [self, g] {
                if (self)
                    self->finish(g);
            },
            Qt::QueuedConnection);
    });
}

void WorkerRunPreparer::cancel() {
    ++generation;
    ready = nullptr;
    deadline.reset();
}

// The first call, from either the deadline or the worker, clears `ready`, so the later call
// returns here.
void WorkerRunPreparer::finish(int g) {
    if (g != generation.load() || !ready)
        return;
    deadline.reset();
    auto go = std::move(ready);
    ready = nullptr;
    go();
}

} // namespace jubrix
