// Failures of the settings file's write that only this system can make happen on purpose:
// a directory that takes no new file (for root too) and a write that fails on the way.
#include "foundation/Error.h"
#include "foundation/IniFile.h"
#include "app/UPrincipal.h"
#include "support/FileBytes.h"
#include "support/NoFileWrites.h"
#include "support/QtPrint.h"
#include "support/WindowHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace planivo;

namespace {

// Makes a file or directory take no writes, also for root, which permissions do not stop:
// root marks it immutable, anybody else takes the write permission away.
class Unwritable {
public:
    explicit Unwritable(QString path) : m_path(std::move(path)) { EXPECT_TRUE(set(true)) << m_path.toStdString(); }
    ~Unwritable() { set(false); }
    Unwritable(const Unwritable&) = delete;
    Unwritable& operator=(const Unwritable&) = delete;

private:
    bool set(bool on)
    {
        if (geteuid() != 0) {
            const auto permissions = QFile::permissions(m_path);
            const auto write = QFileDevice::WriteOwner | QFileDevice::WriteUser;
            return QFile::setPermissions(m_path, on ? permissions & ~write : permissions | write);
        }
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }

    QString m_path;
};

} // namespace

// A directory that takes no new file: a writable Config.ini in it is rewritten in place,
// an unwritable one is reported and left as it was.
TEST(SettingsWrite, ADirectoryWithoutRoomForATemporaryFile)
{
    for (const bool fileWritable : {true, false}) {
        SCOPED_TRACE(fileWritable ? "writable file" : "unwritable file");
        // Beside the binary: the temporary directory may be on a file system without attributes.
        QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/sem-escrita-XXXXXX");
        const QString path = dir.filePath("Config.ini");
        put(path, "[Dados]\r\nK=antigo\r\nOutra=1\r\n");
        QString error = "<no error>";
        {
            const Unwritable directory(dir.path());
            std::optional<Unwritable> file;
            if (!fileWritable)
                file.emplace(path);
            try {
                ini::writeValue(path, "Dados", "K", "novo e maior");
            } catch (const Error& e) {
                error = e.message();
            }
        }
        EXPECT_EQ(error, fileWritable ? "<no error>" : "Unable to write to " + path);
        EXPECT_EQ(bytesOf(path), fileWritable ? "[Dados]\r\nK=novo e maior\r\nOutra=1\r\n" : "[Dados]\r\nK=antigo\r\nOutra=1\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.ini"});
    }
}

class SettingsWriteWindow : public WindowTest {};

// A write that fails on the way is reported, the file keeps the address it had, and the
// connection attempt is still made.
TEST_F(SettingsWriteWindow, AWriteThatFailsIsReportedAndTheOldFileStays)
{
    const QByteArray old = "[Dados]\r\nIP_Servidor=127.0.0.1\r\n";
    put(executableDir() + "Config.ini", old);
    w->edt_ip->setText("localhost");
    {
        const NoFileWrites noWrites;
        w->bt_conectar->click();
    }
    ASSERT_EQ(user.messages().size(), 1u) << user.texts().join('|').toStdString();
    EXPECT_EQ(user.messages()[0].text, "Unable to write to " + executableDir() + "Config.ini.");
    EXPECT_EQ(bytesOf(executableDir() + "Config.ini"), old);
    EXPECT_EQ(w->Lon->text(), "Conectado");
    EXPECT_TRUE(w->FDConnection1.isOpen());
}
