#pragma once
// Qt's raster engine splits large image draws and textured fills into bands, hands them to the
// global thread pool and waits for them, unless the painting thread is one of that pool's own.
// On the few cores of a laptop the hand-offs cost more than the bands save (a milestone frame took
// 90 ms of CPU that way against 52 ms drawn on one thread), and a frame waits for whatever else
// the pool is running. Frames are therefore painted on a thread of that pool; long work of our own
// (encoders, preparation) runs on pools of its own so that a frame never queues behind it.

#include <functional>

namespace jubrix {

// Runs `work` on a thread of Qt's global pool, where QPainter draws everything itself, and
// returns when it is done. On such a thread already, runs it in place.
void paintOnOneThread(const std::function<void()>& work);

} // namespace jubrix
