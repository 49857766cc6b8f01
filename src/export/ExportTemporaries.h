#pragma once

#include <QByteArray>
#include <QDir>
#include <QLockFile>
#include <QString>
#include <atomic>
#include <memory>

namespace planivo {

// The temporary files of one export, beside the target so that the final rename stays on
// one file system: ".Exporta_Quorvi.xlsx.<id>.<n>", held by the lock
// ".Exporta_Quorvi.xlsx.<id>.lock" while the export runs. The export removes them when it
// ends, whatever the outcome. What it could not remove (the directory refused, the process
// was killed) goes when an export starts or ends in that directory, in this process or in
// another copy of the program: the files of every export whose lock no running process
// holds (Qt's lock file knows the process and its machine) and of this process's own
// ended exports. The files of an export that is still running, here or in another copy,
// on this machine or another, stay.
class ExportTemporaries {
public:
    // Takes the lock of a new export and removes what ended exports left. Throws
    // planivo::Error, naming `targetPath`, when the directory takes no new file.
    explicit ExportTemporaries(const QString& targetPath);
    // Removes this export's files and its lock, then what ended exports left.
    ~ExportTemporaries();
    ExportTemporaries(const ExportTemporaries&) = delete;
    ExportTemporaries& operator=(const ExportTemporaries&) = delete;

    // A name for a new file of this export, in the system's encoding; nothing is created.
    QByteArray newName();
    // A new empty file of this export, by its name in the system's encoding. Throws
    // planivo::Error when the directory takes no new file.
    QByteArray create();
    // Removes the files of this export that are still there; the lock stays.
    void removeFiles() noexcept;

private:
    QString m_targetPath;
    QString m_targetName;
    QDir m_directory;
    QString m_id;
    std::unique_ptr<QLockFile> m_lock;
    std::atomic<int> m_named{0};
};

} // namespace planivo
