#pragma once

#include <QLockFile>
#include <QString>

namespace planivo {

// An export writes its workbook to a hidden temporary file beside the target
// (".Exporta_Quorvi.xlsx.1a2b3c4d"), which a killed process leaves behind. While an
// export runs it holds a lock beside the target; an export that gets the lock knows that
// no other one is running in that directory and removes what earlier ones left.
class ExportLock {
public:
    explicit ExportLock(const QString& targetPath);
    ExportLock(const ExportLock&) = delete;
    ExportLock& operator=(const ExportLock&) = delete;

private:
    QLockFile m_lock;
};

} // namespace planivo
