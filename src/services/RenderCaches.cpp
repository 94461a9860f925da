#include "services/RenderCaches.h"

#include <QMutex>
#include <algorithm>

namespace jubrix::RenderCaches {

namespace {

// Never destroyed: caches owned by other static objects unregister during exit, in any order.
QMutex& registryMutex() {
    static QMutex* m = new QMutex;
    return *m;
}

struct Registered {
    int handle;
    Entry entry;
};

std::vector<Registered>& entries() {
    static auto* all = new std::vector<Registered>;
    return *all;
}

int nextHandle = 1;

std::vector<Entry> snapshot() {
    QMutexLocker lock(&registryMutex());
    std::vector<Entry> out;
    for (const Registered& r : entries())
        out.push_back(r.entry);
    return out;
}

} // namespace

int add(Entry entry) {
    QMutexLocker lock(&registryMutex());
    entries().push_back({nextHandle, std::move(entry)});
    return nextHandle++;
}

void remove(int handle) {
    QMutexLocker lock(&registryMutex());
    std::erase_if(entries(), [&](const Registered& r) { return r.handle == handle; });
}

std::vector<Report> report() {
    std::vector<Report> out;
    for (const Entry& e : snapshot()) {
        const std::int64_t cost = e.cost ? e.cost() : 0;
        auto same =
            std::find_if(out.begin(), out.end(), [&](const Report& r) { return r.name == e.name; });
        if (same == out.end())
            out.push_back({e.name, e.budget, cost});
        else
            same->cost += cost;
    }
    return out;
}

std::int64_t totalBudget() {
    // Every kind has its budget whether or not its cache has been created yet.
    const CacheBudgets& b = budgets;
    return b.images + b.vectorImages + b.lettering + b.sprites + b.clips + b.layers + b.resting +
           b.stills + b.greyImages + b.shrunkImages + b.sound;
}

std::int64_t totalCost() {
    std::int64_t sum = 0;
    for (const Report& r : report())
        sum += r.cost;
    return sum;
}

void trim() {
    // Each trim runs without the registry's lock (it takes its cache's own), and may destroy
    // objects that unregister other caches: so each entry is looked up again just before it runs.
    std::vector<int> handles;
    {
        QMutexLocker lock(&registryMutex());
        for (const Registered& r : entries())
            handles.push_back(r.handle);
    }
    for (int handle : handles) {
        std::function<void()> run;
        {
            QMutexLocker lock(&registryMutex());
            for (const Registered& r : entries())
                if (r.handle == handle)
                    run = r.entry.trim;
        }
        if (run)
            run();
    }
}

} // namespace jubrix::RenderCaches
