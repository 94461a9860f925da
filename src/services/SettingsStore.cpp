/*
 * Typed readers over the store's value(). Each one fetches the raw QVariant once and accepts
 * either the native type or, as INI-backed stores give it, the text form; anything else reads as
 * nullopt. Numbers must be finite. Integers also accept whole doubles. A list fails as a whole
 * when any item does not parse.
 */
#include "services/SettingsStore.h"

#include <cmath>

namespace jubrix {

namespace {

// INI-backed stores hand back every scalar as text; typed stores hand back the type itself.
QString asText(const QVariant& v) {
    // Any non-string type gives empty text, which every caller then rejects; so does the invalid
    // variant of an absent key.
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

std::optional<bool> SettingsStore::boolValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString text = asText(v).trimmed();
    // Only the exact words "true" and "false" count after trimming, so "1", "yes" or "True" read
    // as absent.
    if (text == u"true")
        return true;
    if (text == u"false")
        return false;
    return std::nullopt;
}

std::optional<double> SettingsStore::doubleValue(const QString& key) const {
    const QVariant v = value(key);
    bool ok = false;
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        d = v.toDouble(&ok);
        break;
    case QMetaType::QString:
        d = v.toString().trimmed().toDouble(&ok);
        break;
    default:
        break;
    }
    // A bool, a list or an absent key leaves ok false; non-finite results such as NaN are refused
    // here as well.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<qint64> SettingsStore::integerValue(const QString& key) const {
    const QVariant v = value(key);
    bool ok = false;
    qint64 i = 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        i = v.toLongLong(&ok);
        break;
    case QMetaType::Double: {
        // A whole number that was stored as a double ("3.0") still counts.
        const double d = v.toDouble();
        // Only values with no fractional part and a magnitude under 9e15 pass: 3.0 gives 3, and
        // 2.5 gives absent.
        ok = std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15;
        i = ok ? static_cast<qint64>(d) : 0;
        break;
    }
    case QMetaType::QString: {
        const QString text = v.toString().trimmed();
        i = text.toLongLong(&ok);
        if (!ok) {
            // Text such as "3.0" or "1e3" fails toLongLong, so it is retried as a double under the
            // same whole-number rule; "1e3" gives 1000.
            const double d = text.toDouble(&ok);
            ok = ok && std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15;
            i = ok ? static_cast<qint64>(d) : 0;
        }
        break;
    }
    default:
        break;
    }
    if (!ok)
        return std::nullopt;
    return i;
}

std::optional<QString> SettingsStore::stringValue(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<std::vector<double>> SettingsStore::doubleList(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    std::vector<double> out;
    for (const QVariant& item : v.toList()) {
        bool ok = false;
        const double d = item.typeId() == QMetaType::QString
                             ? item.toString().trimmed().toDouble(&ok)
                             : item.toDouble(&ok);
        // One bad item rejects the whole list: ["1", "x"] reads as absent, not as [1].
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        out.push_back(d);
    }
    return out;
}

} // namespace jubrix
