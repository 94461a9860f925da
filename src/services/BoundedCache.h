#pragma once
// A thread-safe least-recently-used memory cache keyed by text, bounded by entry count and by a
// total cost. Values are copied out, so they should be cheap to copy (shared pointers, QImage).

#include <QHash>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <list>
#include <optional>

namespace jubrix {

template <typename Value> class BoundedCache {
public:
    // 0 for either limit means "no limit of that kind".
    BoundedCache(int countLimit, std::int64_t costLimit)
        : countLimit_(countLimit), costLimit_(costLimit) {}

    std::optional<Value> get(const QString& key) {
        QMutexLocker lock(&mutex_);
        auto found = index_.find(key);
        if (found == index_.end())
            return std::nullopt;
        entries_.splice(entries_.begin(), entries_, found.value());
        return entries_.front().value;
    }

    // An entry costing more than the whole budget is not kept.
    void insert(const QString& key, Value value, std::int64_t cost = 1) {
        QMutexLocker lock(&mutex_);
        removeLocked(key);
        if (costLimit_ > 0 && cost > costLimit_)
            return;
        entries_.push_front(Entry{key, std::move(value), cost});
        index_.insert(key, entries_.begin());
        totalCost_ += cost;
        while (!entries_.empty() && ((countLimit_ > 0 && int(entries_.size()) > countLimit_) ||
                                     (costLimit_ > 0 && totalCost_ > costLimit_))) {
            totalCost_ -= entries_.back().cost;
            index_.remove(entries_.back().key);
            entries_.pop_back();
        }
    }

    void remove(const QString& key) {
        QMutexLocker lock(&mutex_);
        removeLocked(key);
    }

    void clear() {
        QMutexLocker lock(&mutex_);
        entries_.clear();
        index_.clear();
        totalCost_ = 0;
    }

    int count() const {
        QMutexLocker lock(&mutex_);
        return int(entries_.size());
    }

    std::int64_t totalCost() const {
        QMutexLocker lock(&mutex_);
        return totalCost_;
    }

    bool contains(const QString& key) const {
        QMutexLocker lock(&mutex_);
        return index_.contains(key);
    }

private:
    struct Entry {
        QString key;
        Value value;
        std::int64_t cost;
    };

    void removeLocked(const QString& key) {
        auto found = index_.find(key);
        if (found == index_.end())
            return;
        totalCost_ -= found.value()->cost;
        entries_.erase(found.value());
        index_.erase(found);
    }

    mutable QMutex mutex_;
    std::list<Entry> entries_;
    QHash<QString, typename std::list<Entry>::iterator> index_;
    int countLimit_;
    std::int64_t costLimit_;
    std::int64_t totalCost_ = 0;
};

} // namespace jubrix
