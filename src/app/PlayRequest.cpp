/*
 * Turns a play command, given as command-line arguments or as a field map from a script, into a
 * checked PlayRequest. playFieldsFromArguments pairs each --name with its value. fromFields
 * validates the map: the known names, text or numeric values of at most maxText characters, a
 * known scene, ranges for duration and number, and a currency and format that need an amount. Each
 * failure returns none and puts a message for the user in error.
 */
#include "app/PlayRequest.h"

#include <cmath>

namespace jubrix {

namespace {

// One day in seconds, the largest duration accepted.
constexpr double maxDuration = 24 * 3600;
constexpr qsizetype maxText = 1000; // captions show 32 characters; longer text is a mistake

// The accepted names, shared by argument parsing and field checking and built once.
const QStringList& fieldNames() {
    static const QStringList names{
        QStringLiteral("scene"),  QStringLiteral("duration"), QStringLiteral("number"),
        QStringLiteral("amount"), QStringLiteral("currency"), QStringLiteral("format"),
        QStringLiteral("first"),  QStringLiteral("second"),   QStringLiteral("name"),
    };
    return names;
}

// Strings, and numbers sent as numbers by scripts; nothing else.
std::optional<QString> text(const QVariant& v) {
    // Numbers become their text, so an Int 5 reads as "5" and passes through the same parsing.
    // Booleans, lists and maps are rejected.
    switch (v.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return v.toString();
    default:
        return std::nullopt;
    }
}

} // namespace

// The exact name is tried first, and only then with each ASCII apostrophe replaced by U+2019.
std::optional<SceneID> sceneNamed(const QString& name) {
    if (auto s = Scenes::fromRawValue(name))
        return s;
    // Typing the typographic apostrophe is awkward in a shell.
    QString typographic = name;
    typographic.replace(u'\'', QChar(0x2019));
    return Scenes::fromRawValue(typographic);
}

// The three plain words are checked only after the raw values.
std::optional<RevenueFormat> formatNamed(const QString& text) {
    if (auto f = RevenueFormats::fromRawValue(text))
        return f;
    if (text == u"full")
        return RevenueFormat::full;
    if (text == u"international")
        return RevenueFormat::international;
    if (text == u"indian")
        return RevenueFormat::indian;
    return std::nullopt;
}

// A value is taken as is even if it starts with --, so "--scene --mute" sets scene to "--mute".
// --mute is a flag only when the caller gives a place for it; otherwise it is an unknown argument.
// A repeated option keeps its last value.
std::optional<QVariantMap> playFieldsFromArguments(const QStringList& args, QString& error,
                                                   bool* mute) {
    QVariantMap fields;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--mute" && mute) {
            *mute = true;
            continue;
        }
        const QString name = a.startsWith(u"--") ? a.mid(2) : QString();
        if (!fieldNames().contains(name)) {
            error = QStringLiteral("unknown argument \"%1\"").arg(a);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = QStringLiteral("%1 needs a value").arg(a);
            return std::nullopt;
        }
        fields.insert(name, args[++i]);
    }
    return fields;
}

std::optional<PlayRequest> PlayRequest::fromFields(const QVariantMap& fields, QString& error) {
    // Any unknown key or unusable value rejects the whole request before anything is parsed.
    QHash<QString, QString> f;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (!fieldNames().contains(it.key())) {
            error = QStringLiteral("unknown field \"%1\"").arg(it.key());
            return std::nullopt;
        }
        const auto value = text(it.value());
        if (!value || value->size() > maxText) {
            error = QStringLiteral("invalid value for %1").arg(it.key());
            return std::nullopt;
        }
        f.insert(it.key(), *value);
    }
    // Quotes the offending text in the message and returns none, so each check can return it
    // directly.
    auto bad = [&](const QString& key, const QString& why) {
        error = QStringLiteral("invalid %1 \"%2\": %3").arg(key, f.value(key), why);
        return std::nullopt;
    };

    PlayRequest r;
    if (!f.contains(QStringLiteral("scene"))) {
        error = QStringLiteral("a scene is required (jubrix list prints the scenes)");
        return std::nullopt;
    }
    const auto scene = sceneNamed(f.value(QStringLiteral("scene")));
    if (!scene) {
        error = QStringLiteral("unknown scene \"%1\" (jubrix list prints the scenes)")
                    .arg(f.value(QStringLiteral("scene")));
        return std::nullopt;
    }
    r.scene = *scene;
    if (f.contains(QStringLiteral("duration"))) {
        bool ok = false;
        const double d = f.value(QStringLiteral("duration")).toDouble(&ok);
        // "abc", "0", "-5" and "90000" are rejected; "1.5" becomes 1.5 seconds.
        if (!ok || !std::isfinite(d) || d <= 0 || d > maxDuration)
            return bad(QStringLiteral("duration"), QStringLiteral("seconds from 0 to 86400"));
        r.duration = d;
    }
    if (f.contains(QStringLiteral("number"))) {
        bool ok = false;
        const int n = f.value(QStringLiteral("number")).toInt(&ok);
        // toInt accepts only whole numbers, so "12.0" fails.
        if (!ok || n < 1 || n > 9999)
            return bad(QStringLiteral("number"), QStringLiteral("a whole number from 1 to 9999"));
        r.number = n;
    }
    // Defaults let an amount alone parse as full US dollars. A given currency or format is checked
    // even without an amount.
    const QString currencyText = f.value(QStringLiteral("currency"), QStringLiteral("USD"));
    const auto currency = RevenueCurrencies::fromRawValue(currencyText);
    if (!currency)
        return bad(QStringLiteral("currency"), QStringLiteral("an ISO code such as USD or EUR"));
    const auto format = formatNamed(f.value(QStringLiteral("format"), QStringLiteral("full")));
    if (!format)
        return bad(QStringLiteral("format"), QStringLiteral("full, international or indian"));
    if (f.contains(QStringLiteral("amount"))) {
        // Amounts given here always use "." as the decimal separator.
        const auto amount =
            RevenueAmount::parse(f.value(QStringLiteral("amount")), *currency, *format, u".");
        if (!amount)
            return bad(QStringLiteral("amount"), QStringLiteral("an amount such as 1.5M"));
        r.revenue = *amount;
    } else if (f.contains(QStringLiteral("currency")) || f.contains(QStringLiteral("format"))) {
        error = QStringLiteral("currency and format need an amount");
        return std::nullopt;
    }
    // A missing caption field becomes an empty string.
    r.caption.first = f.value(QStringLiteral("first"));
    r.caption.second = f.value(QStringLiteral("second"));
    r.caption.name = f.value(QStringLiteral("name"));
    return r;
}

} // namespace jubrix
