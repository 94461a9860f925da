#include "render/OneThreadPainting.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <limits>

namespace jubrix {

namespace {

class Job final : public QRunnable {
public:
    explicit Job(const std::function<void()>& work) : work(work) { setAutoDelete(false); }
    void run() override {
        work();
        done.release();
    }
    void wait() { done.acquire(); }

private:
    const std::function<void()>& work;
    QSemaphore done;
};

} // namespace

void paintOnOneThread(const std::function<void()>& work) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool || pool->contains(QThread::currentThread())) {
        work();
        return;
    }
    // Ahead of anything else queued; nothing of ours keeps the global pool busy for long.
    Job job(work);
    pool->start(&job, std::numeric_limits<int>::max());
    job.wait();
}

} // namespace jubrix
