#include "export/ExportLock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace planivo {

namespace {

QString lockPath(const QString& targetPath)
{
    const QFileInfo target(targetPath);
    return target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".lock");
}

} // namespace

ExportLock::ExportLock(const QString& targetPath) : m_lock(lockPath(targetPath))
{
    // Held by a live process only: a lock whose process is gone is taken over at once.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0))
        return; // another export is running here: its file is not debris
    const QFileInfo target(targetPath);
    const QRegularExpression temporary(QStringLiteral("^\\.%1\\.[0-9a-f]{8}$")
                                           .arg(QRegularExpression::escape(target.fileName())));
    QDir directory = target.absoluteDir();
    const QStringList names = directory.entryList({QLatin1Char('.') + target.fileName() + QStringLiteral(".*")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (temporary.match(name).hasMatch())
            directory.remove(name);
}

} // namespace planivo
