// Fuzz harness for the play request parser, as `jubrix play` and the remote control call it.
// Byte 0 picks the form: even, the rest is a command line (arguments split at NUL bytes); odd, a
// field map as the session bus delivers it, each entry a name then a typed value (see `field`).
// A request the parser accepts holds only values a run can take; one it refuses says why.

#include "FuzzCheck.h"
#include "app/PlayRequest.h"

#include <QStringList>
#include <QVariantMap>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace jubrix;
using fuzz::check;

namespace {

const QStringList& names() {
    static const QStringList all{
        QStringLiteral("scene"),  QStringLiteral("duration"), QStringLiteral("number"),
        QStringLiteral("amount"), QStringLiteral("currency"), QStringLiteral("format"),
        QStringLiteral("first"),  QStringLiteral("second"),   QStringLiteral("name"),
        QStringLiteral("speed"),
    };
    return all;
}

QVariant field(fuzz::Reader& in) {
    switch (in.byte() % 8) {
    case 0:
        return in.text();
    case 1:
        return in.raw<double>();
    case 2:
        return in.raw<int>();
    case 3:
        return in.raw<qint64>();
    case 4:
        return in.raw<quint64>();
    case 5:
        return bool(in.byte() & 1);
    case 6:
        return QStringList{in.text()};
    default:
        return QString(int(in.byte()) * 8, u'x'); // long captions
    }
}

void checkRequest(const QVariantMap& fields) {
    QString error;
    const auto request = PlayRequest::fromFields(fields, error);
    if (!request) {
        check(!error.isEmpty(), "a refused request without a reason");
        return;
    }
    check(Scenes::fromRawValue(rawValue(request->scene)).has_value(), "an unknown scene");
    if (request->duration)
        check(std::isfinite(*request->duration) && *request->duration > 0 &&
                  *request->duration <= 86400,
              "duration out of range", QString::number(*request->duration));
    if (request->number)
        check(*request->number >= 1 && *request->number <= 9999, "number out of range",
              QString::number(*request->number));
    check(!request->revenue.digits.isEmpty(), "an amount without digits");
    for (const QString* text :
         {&request->caption.first, &request->caption.second, &request->caption.name})
        check(text->size() <= 1000, "caption longer than a request may carry");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    if (data[0] % 2 == 0) {
        QStringList args;
        for (const QByteArray& part :
             QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)).split('\0'))
            args.append(QString::fromUtf8(part));
        QString error;
        bool mute = false;
        const auto fields = playFieldsFromArguments(args, error, (data[0] & 2) ? &mute : nullptr);
        if (!fields) {
            check(!error.isEmpty(), "refused arguments without a reason");
            return 0;
        }
        checkRequest(*fields);
        return 0;
    }
    fuzz::Reader in{data + 1, data + size};
    QVariantMap fields;
    while (in.more()) {
        const std::uint8_t which = in.byte();
        const QString name = which < 200 ? names()[which % names().size()] : in.text();
        fields.insert(name, field(in));
    }
    checkRequest(fields);
    return 0;
}
