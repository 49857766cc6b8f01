// Failures of the settings file's and the workbook's writes that only this system can make
// happen on purpose: a directory that takes no new file (for root too) and a write that
// fails on the way.
#include "app/UPrincipal.h"
#include "export/WorkbookWriter.h"
#include "foundation/Error.h"
#include "foundation/IniFile.h"
#include "support/FileBytes.h"
#include "support/NoFileWrites.h"
#include "support/QtPrint.h"
#include "support/WindowHarness.h"
#include "support/WorkbookReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <iostream>
#include <optional>
#include <string>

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

namespace {

// The hidden files beside the workbook: the temporary files and locks of exports.
QStringList exportFiles(const QString& directory)
{
    return QDir(directory).entryList({".Exporta_Quorvi.xlsx.*"}, QDir::Files | QDir::Hidden | QDir::System);
}

void writeRows(WorkbookWriter& writer, const std::string& text)
{
    for (int i = 0; i < 100; ++i) {
        writer.writeText(0, text);
        writer.endRow();
    }
}

// What the second copy of the program does: it starts an export, says so, and finishes it
// when told to.
void exportAsSecondCopy(const QString& directory)
{
    WorkbookWriter writer(directory + "/Exporta_Quorvi.xlsx", {"copia"});
    writeRows(writer, "segunda");
    std::cout << "exportando" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    writer.finish();
}

constexpr const char* kSecondCopyTest = "ExportLeftovers.GoWhenTheExportEndsButNeverThoseOfARunningCopy";

// Starts the second copy and waits until its export runs: it has a file and its lock.
void startSecondCopy(QProcess& secondCopy, const QString& directory)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PLANIVO_SECOND_COPY", directory);
    secondCopy.setProcessEnvironment(environment);
    secondCopy.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + kSecondCopyTest});
    while (!secondCopy.readAllStandardOutput().contains("exportando"))
        ASSERT_TRUE(secondCopy.waitForReadyRead(60000)) << secondCopy.readAllStandardError().toStdString();
    ASSERT_EQ(exportFiles(directory).size(), 2) << exportFiles(directory).join(' ').toStdString();
}

} // namespace

// An export that fails because the directory turned read-only before the final rename
// leaves nothing behind once the directory allows the removal: at once when it does so
// before the export ends, else at the next export. Another copy of the program exporting
// into the same directory meanwhile keeps its files and finishes its workbook.
TEST(ExportLeftovers, GoWhenTheExportEndsButNeverThoseOfARunningCopy)
{
    if (const QString directory = qEnvironmentVariable("PLANIVO_SECOND_COPY"); !directory.isEmpty()) {
        exportAsSecondCopy(directory);
        return;
    }
    for (const bool writableBeforeTheEnd : {true, false}) {
        SCOPED_TRACE(writableBeforeTheEnd ? "writable again before the export ends" : "read-only when it ends");
        QTemporaryDir dir(QCoreApplication::applicationDirPath() + "/sobras-XXXXXX");
        const QString target = dir.filePath("Exporta_Quorvi.xlsx");

        QProcess secondCopy;
        ASSERT_NO_FATAL_FAILURE(startSecondCopy(secondCopy, dir.path()));
        const QStringList ofTheSecondCopy = exportFiles(dir.path());

        {
            std::optional<Unwritable> readOnly;  // outlives the writer when the directory stays read-only
            WorkbookWriter writer(target, {"n"});
            writeRows(writer, "primeira");
            writer.close();
            readOnly.emplace(dir.path());
            EXPECT_THROW(writer.commit(), Error);
            EXPECT_GT(exportFiles(dir.path()).size(), ofTheSecondCopy.size()) << "nothing can go yet";
            if (writableBeforeTheEnd)
                readOnly.reset();
        }
        if (!writableBeforeTheEnd) {
            EXPECT_GT(exportFiles(dir.path()).size(), ofTheSecondCopy.size()) << "nothing could go";
            WorkbookWriter writer(target, {"n"});
            writeRows(writer, "terceira");
            writer.finish();
        }
        EXPECT_EQ(exportFiles(dir.path()), ofTheSecondCopy);

        secondCopy.write("\n");
        secondCopy.closeWriteChannel();
        ASSERT_TRUE(secondCopy.waitForFinished(60000));
        EXPECT_EQ(secondCopy.exitCode(), 0) << secondCopy.readAllStandardOutput().toStdString();
        EXPECT_EQ(cellOf(readSheets(target).at(0), 1, 0)["value"].toString(), "segunda");
        EXPECT_EQ(exportFiles(dir.path()), QStringList());
    }
}

// A copy killed while it exports leaves its files; the next export anywhere removes them.
TEST(ExportLeftovers, OfACopyThatWasKilledGoAtTheNextExport)
{
    QTemporaryDir dir;
    QProcess secondCopy;
    ASSERT_NO_FATAL_FAILURE(startSecondCopy(secondCopy, dir.path()));
    secondCopy.kill();
    ASSERT_TRUE(secondCopy.waitForFinished(60000));
    const QStringList ofTheKilledCopy = exportFiles(dir.path());
    EXPECT_EQ(ofTheKilledCopy.size(), 2);

    WorkbookWriter writer(dir.filePath("Exporta_Quorvi.xlsx"), {"n"});
    const QStringList now = exportFiles(dir.path());
    EXPECT_EQ(now.size(), 2) << "this export's file and lock";
    for (const QString& name : ofTheKilledCopy)
        EXPECT_FALSE(now.contains(name)) << name.toStdString();
}
