/*
 * Locates the resources tree and builds paths to existing files in it. root() returns the setRoot
 * override when one is set, else a default that is searched once and cached; one mutex guards
 * both. path() joins root, folder, name and extension, and returns the result only when it is a
 * file.
 */
#include "services/Resources.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace jubrix::Resources {

namespace {

QMutex rootMutex;
QString overrideRoot;

QString executableDir() {
    // /proc/self/exe works before (and without) a QCoreApplication.
    const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    return exe.absolutePath();
}

QString defaultRoot() {
    const QByteArray env = qgetenv("JUBRIX_RESOURCES");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString dir = executableDir();
    for (const QString& candidate :
         {dir + QStringLiteral("/resources"), dir + QStringLiteral("/../share/jubrix")}) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return dir + QStringLiteral("/resources");
}

} // namespace

QString root() {
    QMutexLocker lock(&rootMutex);
    if (!overrideRoot.isEmpty())
        return overrideRoot;
    // Searched only once, on the first call made without an override; clearing an override later
    // goes back to this cached value.
    static const QString found = defaultRoot();
    return found;
}

void setRoot(const QString& path) {
    QMutexLocker lock(&rootMutex);
    overrideRoot = path;
}

QString path(const QString& name, const QString& extension, const QString& folder) {
    // A slash or a leading dot, as in "../x", gives empty, so a name cannot reach outside its
    // folder.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return {};
    QString p = root();
    if (!folder.isEmpty())
        p += u'/' + folder;
    p += u'/' + name;
    if (!extension.isEmpty())
        p += u'.' + extension;
    return QFileInfo(p).isFile() ? p : QString();
}

} // namespace jubrix::Resources
