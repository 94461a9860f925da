#pragma once
// The application's persistent key-value settings. A key is absent until written. Readers are
// typed: a stored value of the wrong type, or one that does not parse, reads as absent, so a
// damaged settings file falls back to defaults instead of failing.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace jubrix {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual QVariant value(const QString& key) const = 0; // invalid when absent
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual bool contains(const QString& key) const = 0;
    // Forgets every key and writes that through at once.
    virtual void clear() = 0;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const; // finite values only
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<std::vector<double>> doubleList(const QString& key) const;
};

} // namespace jubrix
