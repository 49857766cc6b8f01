#include "export/ExportTemporaries.h"

#include "foundation/Error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace planivo {

namespace {

// The locks of this process's running exports. A lock that names this process and is not
// among them was left by one of its ended exports: Qt takes it for a live one, since the
// process that wrote it is running. Taking a lock and looking at others happen under the
// mutex, so the two never cross.
QMutex runningMutex;
QSet<QString> running;
QString lockHost;  // this machine as Qt names it in a lock

[[noreturn]] void failToCreate(const QString& targetPath, const QString& reason)
{
    throw Error(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(targetPath, reason));
}

// Why a lock file could not be made: the lock says only that it failed, making and
// writing a file of that name says why.
QString whyNoLock(const QString& path)
{
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return probe.errorString();
    probe.write("?");
    const QString reason = probe.errorString();
    probe.close();
    QFile::remove(path);
    return reason;
}

QString fileNamePrefix(const QString& targetName, const QString& id)
{
    return QLatin1Char('.') + targetName + QLatin1Char('.') + id + QLatin1Char('.');
}

QString lockName(const QString& targetName, const QString& id)
{
    return fileNamePrefix(targetName, id) + QStringLiteral("lock");
}

// The files of the exports in `directory`, by export id, their locks left out: a lock
// goes last, when it is released.
QMap<QString, QStringList> filesByExport(const QDir& directory, const QString& targetName)
{
    const QRegularExpression exportFile(
        QStringLiteral("^\\.%1\\.([0-9a-f]{8})\\.(.+)$").arg(QRegularExpression::escape(targetName)));
    QMap<QString, QStringList> files;
    const QStringList names = directory.entryList({QLatin1Char('.') + targetName + QStringLiteral(".*")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = exportFile.match(name);
        if (!match.hasMatch())
            continue;
        QStringList& ofExport = files[match.captured(1)];
        if (!match.captured(2).startsWith(QStringLiteral("lock")))  // the lock, or Qt's lock for taking it over
            ofExport += name;
    }
    return files;
}

void removeAll(QDir& directory, const QStringList& names)
{
    for (const QString& name : names)
        directory.remove(name);
}

// Takes the lock of an export that has ended: one without a lock file, one that no running
// process holds, or one of this process's own that it could not remove.
bool takeOverEnded(QLockFile& lock)
{
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    qint64 pid = 0;
    QString host;
    if (running.contains(lock.fileName()) || !lock.getLockInfo(&pid, &host, nullptr)
        || pid != QCoreApplication::applicationPid() || host != lockHost)
        return false;
    return lock.removeStaleLockFile() && lock.tryLock(0);
}

void removeLeftovers(QDir& directory, const QString& targetName)
{
    const QMap<QString, QStringList> files = filesByExport(directory, targetName);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QLockFile lock(directory.filePath(lockName(targetName, it.key())));
        if (takeOverEnded(lock))
            removeAll(directory, it.value());
    }
}

} // namespace

ExportTemporaries::ExportTemporaries(const QString& targetPath)
    : m_targetPath(targetPath)
    , m_targetName(QFileInfo(targetPath).fileName())
    , m_directory(QFileInfo(targetPath).absoluteDir())
{
    const QMutexLocker locker(&runningMutex);
    for (int attempt = 0;; ++attempt) {
        m_id = QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        m_lock = std::make_unique<QLockFile>(m_directory.filePath(lockName(m_targetName, m_id)));
        m_lock->setStaleLockTime(0);
        if (m_lock->tryLock(0))
            break;
        if (m_lock->error() != QLockFile::LockFailedError || attempt == 99)
            failToCreate(targetPath, whyNoLock(m_lock->fileName()));
    }
    running.insert(m_lock->fileName());
    m_lock->getLockInfo(nullptr, &lockHost, nullptr);
    removeLeftovers(m_directory, m_targetName);
}

ExportTemporaries::~ExportTemporaries()
{
    removeFiles();
    const QMutexLocker locker(&runningMutex);
    m_lock->unlock();  // a directory that refuses keeps the lock for a later export to remove
    running.remove(m_lock->fileName());
    removeLeftovers(m_directory, m_targetName);
}

QByteArray ExportTemporaries::newName()
{
    return QFile::encodeName(m_directory.filePath(fileNamePrefix(m_targetName, m_id) + QString::number(++m_named)));
}

QByteArray ExportTemporaries::create()
{
    const QByteArray name = newName();
    QFile file(QFile::decodeName(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        failToCreate(m_targetPath, file.errorString());
    return name;
}

void ExportTemporaries::removeFiles() noexcept
{
    removeAll(m_directory, filesByExport(m_directory, m_targetName).value(m_id));
}

} // namespace planivo
