/*
 * Harness around the program's windows. ScriptedUser replaces the message and file-dialog
 * handlers, records each request, and answers from queues the test fills. WindowTest creates the
 * windows for a server port, with a busy guard installed, before each test and destroys them
 * after. Its helpers press the main window's buttons and wait on picker dialogs.
 */
#include "support/WindowHarness.h"

#include "app/QueryMemo.h"
#include "app/UPrincipal.h"
#include "app/Windows.h"
#include "foundation/Busy.h"
#include "foundation/Settings.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace planivo;

ScriptedUser::ScriptedUser()
{
    setMessageHandler([this](const MessageRequest& request) {
        m_messages.push_back(request);
        if (onMessage)
            onMessage(request);
        // Queued answers are used first, in order. After that, a kind whose low four bits equal 4
        // gets kButtonYes and every other kind gets kButtonOk.
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return (request.kind & 0x0F) == 4 ? int(kButtonYes) : int(kButtonOk);
    });
    setFileDialogHandler([this](const FileDialogRequest& request) -> std::optional<FileDialogChoice> {
        ++m_dialogs;
        m_lastDialog = request;
        std::optional<QString> path;
        if (!m_files.empty()) {
            path = m_files.front();
            m_files.pop_front();
        }
        // With no queued path the answer is an empty optional, though the request is still counted
        // and kept.
        if (!path)
            return std::nullopt;
        return FileDialogChoice{*path, request.filterIndex};
    });
}

ScriptedUser::~ScriptedUser()
{
    // Clearing both handlers keeps them from calling into a destroyed ScriptedUser.
    setMessageHandler({});
    setFileDialogHandler({});
}

QStringList ScriptedUser::texts() const
{
    QStringList list;
    for (const MessageRequest& m : m_messages)
        list << m.text;
    return list;
}

QString WindowTest::executableDir()
{
    return ObterDiretorioDoExecutavel();
}

void WindowTest::SetUp()
{
    // Removing these files beside the executable means no test starts with what an earlier one
    // left behind.
    QFile::remove(executableDir() + "Config.ini");
    QFile::remove(executableDir() + "Exporta_Quorvi.xlsx");
    BusyIndicator::install(&guard);
    createWindows(testdb::port());
    w = FPrinc;
}

void WindowTest::TearDown()
{
    destroyWindows();
    BusyIndicator::install(nullptr);
    w = nullptr;
}

void WindowTest::connectToServer()
{
    w->edt_ip->setText("127.0.0.1");
    w->bt_conectar->click();
    ASSERT_TRUE(w->FDConnection1.isOpen()) << user.texts().join('|').toStdString();
    ASSERT_FALSE(w->bt_conectar->isEnabled());
    user.clear();
}

void WindowTest::setQueryText(const QString& text)
{
    w->memo_consulta->setText(text);
}

void WindowTest::exportAndWait()
{
    const size_t before = user.messages().size();
    w->bt_exportar->click();
    // Polls every 10 ms for up to 6000 rounds, about a minute, until a message newer than the
    // click arrives.
    for (int i = 0; i < 6000 && user.messages().size() == before; ++i)
        QTest::qWait(10);
    ASSERT_GT(user.messages().size(), before) << "no message after the export";
    QTest::qWait(20); // the worker thread ends
}

void WindowTest::whileShowing(QDialog* picker, QAbstractButton* opener, const std::function<void()>& inside)
{
    bool ran = false;
    QTimer poll;
    // The picker is the slot's context. While a database call is in progress the poll keeps
    // waiting; then it runs inside once and rejects the picker if it is still shown, which ends
    // the showing.
    QObject::connect(&poll, &QTimer::timeout, picker, [&] {
        if (databaseCallInProgress())
            return;
        poll.stop();
        ran = true;
        inside();
        if (picker->isVisible())
            picker->reject();
    });
    // With a 0 ms interval the timer fires on every pass of the event loop, including the passes
    // made while click() shows the picker.
    poll.start(0);
    opener->click();
    EXPECT_TRUE(ran) << "the picker did not open";
}

void WindowTest::useServerPort(int port)
{
    // The windows are built for one port, so changing the port means destroying and creating them
    // again.
    destroyWindows();
    createWindows(port);
    w = FPrinc;
}
