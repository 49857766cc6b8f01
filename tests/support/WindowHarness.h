#pragma once

#include "app/DatabaseWaitGuard.h"
#include "app/Messages.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

class QAbstractButton;
class QDialog;

namespace planivo {
class TFPrinc;
}

// Answers the program's message boxes and file dialogs instead of a user, and records
// what was asked.
class ScriptedUser {
public:
    ScriptedUser();
    ~ScriptedUser();

    // Buttons to press on the next boxes, in order; OK (or Yes for a question) otherwise.
    void willAnswer(int button) { m_answers.push_back(button); }
    // What to do in the next file dialogs: a path to confirm, or nothing to cancel.
    void willChooseFile(std::optional<QString> path) { m_files.push_back(std::move(path)); }
    // Runs while a box is open (for example to look at the windows at that moment).
    std::function<void(const planivo::MessageRequest&)> onMessage;

    const std::vector<planivo::MessageRequest>& messages() const { return m_messages; }
    QStringList texts() const;
    int dialogsShown() const { return m_dialogs; }
    const planivo::FileDialogRequest& lastDialog() const { return m_lastDialog; }
    void clear() { m_messages.clear(); }

private:
    std::deque<int> m_answers;
    std::deque<std::optional<QString>> m_files;
    std::vector<planivo::MessageRequest> m_messages;
    planivo::FileDialogRequest m_lastDialog{};
    int m_dialogs = 0;
};

// The three windows against the test server, with a clean executable directory.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Connects through the window's own button, and checks it worked.
    void connectToServer();
    // Puts a text in the query box as a saved-query choice would.
    void setQueryText(const QString& text);
    // Clicks "Exportar" and waits until the export's closing message has been shown.
    void exportAndWait();
    // Runs `inside` while the modal picker shows, after its show handler. The event loop
    // runs while the handler waits for the server, so the timer waits for the handler's
    // database calls to end.
    static void whileShowing(QDialog* picker, QAbstractButton* opener, const std::function<void()>& inside);
    // Points the windows at another port (a fresh set, as at program start).
    void useServerPort(int port);

    static QString executableDir();

    ScriptedUser user;
    // Database calls keep the windows' input off and answer Esc, as in the program.
    planivo::DatabaseWaitGuard guard;
    planivo::TFPrinc* w = nullptr;
};
